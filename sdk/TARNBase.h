// SDK base: the input-format record shared by the board packages, the
// daemon and the client, the SDK banner, and the SDK frame helpers.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" {
#include <libavcodec/packet.h>
#include <libavutil/frame.h>
}

// 'YV12' packed little-endian: the colour format of a reset record.
constexpr uint32_t TARN_COLORSPACE_YV12 = 0x32315659;

// One detected input format. Crosses the daemon socket inside responses, so
// its layout is fixed: 56 bytes, little-endian, 8-byte aligned, no
// constructor (copied and zeroed as plain bytes).
struct alignas(8) TARNInputFormat {
    int32_t nVideoInput;  // -1 none, 2 HDMI, 6 SDI, 100 TVI
    int32_t nAudioInput;  // -1 none
    uint32_t nColorSpaceType;  // FourCC
    uint32_t nWidth;  // 0: no signal
    uint32_t nHeight;  // 0: no signal
    uint32_t bInterlaced;
    double dFrameRate;
    uint32_t nChannels;
    uint32_t nBitsPerSample;
    uint32_t nSampleRate;
    uint32_t nExtraFlag;
    uint32_t nReserved;

    // Leaves the 4 trailing alignment bytes as they are.
    void Reset();
    // The record in its reset state, the fill value of the boards' format vectors.
    static const TARNInputFormat& GetDefault();
    // Width, height, scan and frame rate (exact) are equal.
    bool CompareVideoFormat(const TARNInputFormat& other) const;
    bool HasVideoInput() const;
};

static_assert(sizeof(TARNInputFormat) == 56, "TARNInputFormat is a 56-byte wire record");
static_assert(alignof(TARNInputFormat) == 8, "TARNInputFormat is 8-byte aligned");
static_assert(offsetof(TARNInputFormat, nColorSpaceType) == 8, "TARNInputFormat layout");
static_assert(offsetof(TARNInputFormat, nWidth) == 12, "TARNInputFormat layout");
static_assert(offsetof(TARNInputFormat, bInterlaced) == 20, "TARNInputFormat layout");
static_assert(offsetof(TARNInputFormat, dFrameRate) == 24, "TARNInputFormat layout");
static_assert(offsetof(TARNInputFormat, nChannels) == 32, "TARNInputFormat layout");
static_assert(offsetof(TARNInputFormat, nSampleRate) == 40, "TARNInputFormat layout");
static_assert(offsetof(TARNInputFormat, nExtraFlag) == 44, "TARNInputFormat layout");
static_assert(offsetof(TARNInputFormat, nReserved) == 48, "TARNInputFormat layout");

// Tags of TARN_AV_FRAME.
constexpr uint32_t TARN_AV_FRAME_TYPE_PICTURE = 0xCAFE0001;
constexpr uint32_t TARN_AV_FRAME_TYPE_AVFRAME = 0xCAFE0003;

// A tagged SDK frame; the payload starts 8 bytes into the record.
struct TARN_AV_FRAME {
    uint32_t type;
    union alignas(8) {
        struct {
            uint32_t nWidth;
            uint32_t nHeight;
        } picture;  // TARN_AV_FRAME_TYPE_PICTURE: a 12-bit-per-pixel picture
        AVFrame frame;  // TARN_AV_FRAME_TYPE_AVFRAME
    };
};

static_assert(offsetof(TARN_AV_FRAME, picture) == 8, "TARN_AV_FRAME payload starts at byte 8");

typedef AVPacket TARN_AV_PACKET;

namespace __tarn_base__ {

extern TARNInputFormat s_default_input_format;

// Default sound cards, heap copies (strdup/free); null when unset.
extern char* g_soundcard_linein_dev_name;
extern char* g_soundcard_mic_dev_name;

// Device and sound-card lists of the SDK's enumeration entry points.
extern std::vector<std::string> g_soundcard_names;
extern std::vector<uint64_t> g_video_dev_names;
extern std::vector<uint64_t> g_video_dev_serials;
extern std::vector<uint64_t> g_video_enc_names;
extern std::vector<uint64_t> g_video_enc_serials;
extern std::vector<uint64_t> g_audio_dev_names;
extern std::vector<uint64_t> g_audio_dev_serials;
extern std::vector<uint64_t> g_audio_enc_names;
extern std::vector<uint64_t> g_audio_enc_serials;

void _init_();
void _uninit_();

void FreeTARNAVFrame(TARN_AV_FRAME* frame);
void FreeTARNAVPacket(TARN_AV_PACKET* packet);
// Bits of a 12-bit-per-pixel picture; 0 for any other frame.
int64_t GetFrameBits(TARN_AV_FRAME* frame);
// FourCC of an SDK encoder format; 0xFFFFFFFF when unknown.
uint32_t EncoderFormatToColorSpaceType(unsigned long nEncoderFormat);

}  // namespace __tarn_base__

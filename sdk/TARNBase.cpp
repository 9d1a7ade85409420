/*
 * Holds the process-wide state behind the SDK entry points (the default input format, the chosen
 * sound cards and the device lists) together with helpers for frames, packets and colour formats.
 * _init_ puts the default record and the card names in their starting state and logs the banner;
 * _uninit_ frees the card names. In between, TARN_SET_DEFAULT_SOUNDCARD replaces the names.
 * Nothing here takes a lock.
 */
#include "TARNBase.h"

#include <cstdlib>

#define ZZ_LOG_TAG "TARNBase"
#include "log_printers.h"

namespace __tarn_base__ {

// Zero-filled until _init_ runs, so its input numbers read 0 rather than -1 before that.
TARNInputFormat s_default_input_format;
char* g_soundcard_linein_dev_name = nullptr;
char* g_soundcard_mic_dev_name = nullptr;

// TARN_SOUNDCARD_ENUMERATION hands out pointers into these strings; changing the vector can leave
// a caller's pointer dangling.
std::vector<std::string> g_soundcard_names;
std::vector<uint64_t> g_video_dev_names;
std::vector<uint64_t> g_video_dev_serials;
std::vector<uint64_t> g_video_enc_names;
std::vector<uint64_t> g_video_enc_serials;
std::vector<uint64_t> g_audio_dev_names;
std::vector<uint64_t> g_audio_dev_serials;
std::vector<uint64_t> g_audio_enc_names;
std::vector<uint64_t> g_audio_enc_serials;

namespace {

// The uint8_t casts keep a negative char from spreading sign bits into the higher bytes.
// 'Y','V','1','2' are 0x59, 0x56, 0x31, 0x32 and pack to 0x32315659.
constexpr uint32_t FourCC(char a, char b, char c, char d) {
    return (uint32_t)(uint8_t)a | (uint32_t)(uint8_t)b << 8 | (uint32_t)(uint8_t)c << 16 | (uint32_t)(uint8_t)d << 24;
}

const struct {
    unsigned long format;
    uint32_t fourcc;
} kEncoderFormats[] = {
    {0, FourCC('H', '2', '6', '4')},  {1, FourCC('M', 'J', 'P', 'G')},  {2, FourCC('H', '2', '6', '4')},
    {3, FourCC('H', '2', '6', '4')},  {5, FourCC('H', '2', '6', '5')},  {20, FourCC('Y', 'U', 'Y', '2')},
    {21, FourCC('U', 'Y', 'V', 'Y')}, {22, FourCC('Y', 'V', '1', '2')}, {23, FourCC('I', '4', '2', '0')},
    {25, FourCC('N', 'V', '1', '2')}, {31, FourCC('P', '2', '1', '0')}, {32, FourCC('P', '0', '1', '0')},
};

static_assert(FourCC('Y', 'V', '1', '2') == TARN_COLORSPACE_YV12, "FourCC packs the first character lowest");

void FreeName(char** name) {
    free(*name);
    *name = nullptr;
}

}  // namespace

// Run before any card name is set: the two pointers are overwritten here without a free.
void _init_() {
    __log_print_debug("TARN SDK v%d.%d.%d (1.%d.0.%d.%d) (build date: %s %s) %s", 2, 47, 0, 1, 192, 9, __DATE__,
                      __TIME__, TARN_SDK_REVISION);
    __log_print_debug("TARN_FLAGS = %s", "hi3531a510;HISIV;MPI;NEON;ZZMP4;NDI_ADV_SDK;VRNQ;FREETYPE;OPENSSL");
    s_default_input_format.Reset();
    g_soundcard_linein_dev_name = nullptr;
    g_soundcard_mic_dev_name = nullptr;
}

void _uninit_() {
    FreeName(&g_soundcard_linein_dev_name);
    FreeName(&g_soundcard_mic_dev_name);
    __log_print_debug("TARN SDK exit");
}

// The tag is checked first because picture and frame share storage: unreferencing a picture would
// read its width and height as AVFrame fields. The record itself stays with the caller.
void FreeTARNAVFrame(TARN_AV_FRAME* frame) {
    if (frame->type != TARN_AV_FRAME_TYPE_AVFRAME) {
        __log_print_error("%s(%d): unexpected value, pAVFrame->type=0x%08X", __FUNCTION__, __LINE__, frame->type);
        return;
    }
    av_frame_unref(&frame->frame);
}

void FreeTARNAVPacket(TARN_AV_PACKET* packet) { av_packet_unref(packet); }

// A 1920x1080 picture gives 1920 * 1080 * 12 = 24883200 bits.
int64_t GetFrameBits(TARN_AV_FRAME* frame) {
    if (frame->type != TARN_AV_FRAME_TYPE_PICTURE) {
        __log_print_error("%s(%d): unexpected value, pAVFrame->type=0x%08X", __FUNCTION__, __LINE__, frame->type);
        return 0;
    }
    // Unsigned product: no overflow trap for absurd sizes.
    return (int64_t)((uint64_t)frame->picture.nWidth * frame->picture.nHeight * 12);
}

// Scans the table for an exact match: 5 gives 'H265', while 4 has no row, so it is logged and
// gives 0xFFFFFFFF.
uint32_t EncoderFormatToColorSpaceType(unsigned long nEncoderFormat) {
    for (const auto& entry : kEncoderFormats)
        if (entry.format == nEncoderFormat) return entry.fourcc;
    __log_print_error("%s(%d): unexpected value, nEncoderFormat=%d", __FUNCTION__, __LINE__, (int)nEncoderFormat);
    return 0xFFFFFFFF;
}

}  // namespace __tarn_base__

void TARNInputFormat::Reset() {
    nVideoInput = -1;
    nAudioInput = -1;
    nColorSpaceType = TARN_COLORSPACE_YV12;
    nWidth = 0;
    nHeight = 0;
    bInterlaced = 0;
    dFrameRate = 0.0;
    nChannels = 0;
    nBitsPerSample = 0;
    nSampleRate = 0;
    nExtraFlag = 0;
    nReserved = 0;
}

const TARNInputFormat& TARNInputFormat::GetDefault() { return __tarn_base__::s_default_input_format; }

// Colour space and input numbers are left out, so two records that differ only there compare
// equal. 59.94 and 60.0 differ.
bool TARNInputFormat::CompareVideoFormat(const TARNInputFormat& other) const {
    return nWidth == other.nWidth && nHeight == other.nHeight && bInterlaced == other.bInterlaced &&
           dFrameRate == other.dFrameRate;
}

bool TARNInputFormat::HasVideoInput() const { return nWidth != 0 && nHeight != 0; }

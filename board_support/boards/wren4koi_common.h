// What the three KOI revisions share: the MCU register file, the revision
// table that tells them apart, and the operations, each taking its
// revision's row. Each revision's namespace names these as its own
// (WREN4KOI.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board_records.h"
#include "mcu_resolution.h"
#include "volume_tables.h"

class HI3531ASOC_MCU;

namespace _wren4koi_common_ {

using _board_detail_::RESOLUTION;
using _board_detail_::SET_MIC_INPUT_IN;
using _board_detail_::SET_VIDEO_PROC_AMP_IN;
using _board_detail_::SET_VOLUME_IN;
typedef _board_detail_::LED<4> LED;

const int kLEDs = 8;
const int kCodecChannels = 2;
const int kMixerSources = 8;
const int kMICInputs = 2;
const int kFPGAChannels = 6;

// Device 0x64, byte for byte.
struct HISILICON_INTERFACE {
    RESOLUTION resolution[4];
    struct {
        uint8_t source;      // not used by these boards
        uint8_t ProcAmp[4];  // in the order of SET_VIDEO_PROC_AMP_IN
    } videosource[4];
    uint8_t led[kLEDs][4];
    uint8_t Volume[kCodecChannels];  // CS42L51 channels, volume-table values
    uint8_t AudioMixer;
    uint8_t VideoOutMode;  // the output rate code, or (V12) the output mode
    uint8_t AudioMixerVolume[kMixerSources];
    uint8_t MICInput[kMICInputs];
    uint8_t FPGA_Detect_Interval;
    uint8_t FPGA_Volume[kFPGAChannels];
    uint8_t FPGA_Volume_Detect[kFPGAChannels][2];
};

static_assert(offsetof(HISILICON_INTERFACE, videosource) == 24, "register map");
static_assert(offsetof(HISILICON_INTERFACE, led) == 44, "register map");
static_assert(offsetof(HISILICON_INTERFACE, Volume) == 76, "register map");
static_assert(offsetof(HISILICON_INTERFACE, AudioMixer) == 78, "register map");
static_assert(offsetof(HISILICON_INTERFACE, VideoOutMode) == 79, "register map");
static_assert(offsetof(HISILICON_INTERFACE, AudioMixerVolume) == 80, "register map");
static_assert(offsetof(HISILICON_INTERFACE, MICInput) == 88, "register map");
static_assert(offsetof(HISILICON_INTERFACE, FPGA_Detect_Interval) == 90, "register map");
static_assert(offsetof(HISILICON_INTERFACE, FPGA_Volume) == 91, "register map");
static_assert(offsetof(HISILICON_INTERFACE, FPGA_Volume_Detect) == 97, "register map");
static_assert(sizeof(HISILICON_INTERFACE) == 109, "register map");

// What register 79 holds on a revision.
enum class VideoOutput {
    Rate,  // SetSDIVOFPS: the four-step rate code, and MCU output lines 0x91.0 and 0x91.1
    Mode,  // SetVideoOutMode: a code for width, height, rate and scan type
};

// What sets one revision apart.
struct Revision {
    const uint8_t* inputRecords;         // input i reads record inputRecords[i]
    _board_detail_::VolumeTable table0;  // CS42L51 channel 0 (channel 1: table C on all)
    bool micInput;                       // registers 88 and 89 are served
    const uint8_t* fpgaSlot;             // FPGA channel c in slot fpgaSlot[c]
    VideoOutput output;
    bool startFPGAVolume;                // Run sets every FPGA volume
    const unsigned char** volumeTable0;  // the revision's table pointers
    const unsigned char** volumeTable1;
};

// Operations alike on every revision.
void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format);
void SetLED(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_LED_VALUE& value);
bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led);
bool SetVideoProcAmp(HI3531ASOC_MCU& mcu, const SET_VIDEO_PROC_AMP_IN& in);
bool GetFPGADetectInterval(HI3531ASOC_MCU& mcu, int* interval);
bool SetFPGADetectInterval(HI3531ASOC_MCU& mcu, int interval);
bool SetSDIVOFPS(HI3531ASOC_MCU& mcu, int fps);
bool SetVideoOutMode(HI3531ASOC_MCU& mcu, int width, int height, int fps, int scantype);

// Operations that read their revision's row.
void Run(const Revision& r, HI3531ASOC_MCU& mcu);
void Stop(const Revision& r);
bool OnGetAllFormats(const Revision& r, HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
bool SetVolume(const Revision& r, HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in);
bool SetAudioMixerSourceVolume(const Revision& r, HI3531ASOC_MCU& mcu, int source, int volume);
bool SetAudioMixerSourceVolume(const Revision& r, HI3531ASOC_MCU& mcu,
                               const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE& in);
bool SetMICInput(const Revision& r, HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in);
bool SetFPGAVolume(const Revision& r, HI3531ASOC_MCU& mcu, int channel, int volume);
bool GetFPGAVolumeDetect(const Revision& r, HI3531ASOC_MCU& mcu, int channel, int* out);

}  // namespace _wren4koi_common_

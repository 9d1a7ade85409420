// What the WREN4HDMI V12, V13 and V14 boards share: the register file of
// their MCU (each revision uses a prefix of it; V14 has two layouts of its
// tail) and the operations that the three revisions do alike. Each revision's
// namespace names these operations as its own (WREN4HDMI.h).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "board_records.h"
#include "mcu_resolution.h"

class HI3531ASOC_MCU;

namespace _wren4hdmi_common_ {

using _board_detail_::RESOLUTION;
using _board_detail_::SET_VIDEO_PROC_AMP_IN;
using _board_detail_::SET_VOLUME_IN;
using _board_detail_::SET_MIC_INPUT_IN;
typedef _board_detail_::LED<8> LED;

// Device 0x64, byte for byte.
struct HISILICON_INTERFACE {
    RESOLUTION resolution[4];  // record k: MCU input k
    struct {
        uint8_t source;      // not used by these boards
        uint8_t ProcAmp[4];  // in the order of SET_VIDEO_PROC_AMP_IN
    } videosource[4];
    uint8_t led[13][8];
    uint8_t Volume[5];  // codec channels, volume-table values
    uint8_t AudioMixer;
    uint8_t VideoOutMode;  // the SDI output rate code, or the video output mode
    uint8_t AudioMixerVolume[8];
    uint8_t MICInput[4];
    uint8_t reserved;
    union {
        struct {
            uint8_t FPGA_Detect_Interval;
            uint8_t FPGA_Volume[9];
            uint8_t FPGA_Volume_Detect[9][2];
            uint8_t NoiseGate[5];
        } fpga;                // firmware with FPGA registers
        uint8_t NoiseGate[5];  // firmware without them (V14 with g_SkipFPGA)
    } tail;
};

static_assert(offsetof(HISILICON_INTERFACE, videosource) == 24, "register map");
static_assert(offsetof(HISILICON_INTERFACE, led) == 44, "register map");
static_assert(offsetof(HISILICON_INTERFACE, Volume) == 148, "register map");
static_assert(offsetof(HISILICON_INTERFACE, AudioMixer) == 153, "register map");
static_assert(offsetof(HISILICON_INTERFACE, VideoOutMode) == 154, "register map");
static_assert(offsetof(HISILICON_INTERFACE, AudioMixerVolume) == 155, "register map");
static_assert(offsetof(HISILICON_INTERFACE, MICInput) == 163, "register map");
static_assert(offsetof(HISILICON_INTERFACE, tail.fpga.FPGA_Detect_Interval) == 168, "register map");
static_assert(offsetof(HISILICON_INTERFACE, tail.fpga.FPGA_Volume) == 169, "register map");
static_assert(offsetof(HISILICON_INTERFACE, tail.fpga.FPGA_Volume_Detect) == 178, "register map");
static_assert(offsetof(HISILICON_INTERFACE, tail.fpga.NoiseGate) == 196, "register map");
static_assert(offsetof(HISILICON_INTERFACE, tail.NoiseGate) == 168, "register map");
static_assert(sizeof(HISILICON_INTERFACE) == 201, "register map");

// Input i is MCU input 3 - i, HDMI; the first generation reads its inputs alike.
extern const _board_detail_::FormatLayout kFormats;

// The resolution block into the four inputs through a revision's parser.
bool ReadFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats, _board_detail_::ResolutionParser parse);

// The operations that the revisions share (V12 and V13 also read their
// formats alike: size list R1, no status flag).
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format);
bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in);
bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led);
bool SetAudioMixerMask(HI3531ASOC_MCU& mcu, int mask);
bool SetAudioMixerMask(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN& in);
bool SetSDIVOFPS(HI3531ASOC_MCU& mcu, int fps);
bool SetVideoProcAmp(HI3531ASOC_MCU& mcu, const SET_VIDEO_PROC_AMP_IN& in);
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, int source, int volume);
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE& in);

// Pieces of the revisions' own operations.

// The table byte of a volume at codec channel 0-4; with log, the DEBUG line first.
bool WriteVolume(HI3531ASOC_MCU& mcu, int channel, const unsigned char* table, uint8_t volume, bool log,
                 const char* where);
// Channel % 5: channels 0-3 through table0, 4 through table1.
bool WriteFoldedVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in, const unsigned char* table0,
                       const unsigned char* table1, bool log, const char* where);
// The microphone input byte of slot 0-3, after its DEBUG line.
bool WriteMICInput(HI3531ASOC_MCU& mcu, int slot, uint8_t value, const char* where);

// Start-up steps 2-5 of the three revisions: HDCP off, LEDs off, every
// input's ProcAmp 0x80, the mixer takes every source.
void ResetBoard(HI3531ASOC_MCU& mcu);
// Start-up steps 6-9 of V13 and V14: every mixer source volume 128, the
// volume tables (B for codec channels 0-3, C for channel 4), every microphone
// input 1 and the start-up volumes of the first codecChannels channels.
void ResetAudio(HI3531ASOC_MCU& mcu, const unsigned char*& table0, const unsigned char*& table1,
                bool (*setMICInput)(HI3531ASOC_MCU&, const SET_MIC_INPUT_IN&),
                bool (*setVolume)(HI3531ASOC_MCU&, const SET_VOLUME_IN&), int codecChannels);

}  // namespace _wren4hdmi_common_

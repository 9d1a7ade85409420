// WREN4AIO_V10: four SDI and four HDMI inputs, a five-channel codec, a
// four-source mixer, a nine-channel FPGA audio path, four audio-input
// selectors, thirteen backlit buttons whose LEDs the daemon's tick writes
// (the LED state cache), and an SDI output. With the WREN4SHOAL_V20 sub-board
// the codec and FPGA volume channels trade places in pairs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TARNBase.h"
#include "board_records.h"
#include "mcu_resolution.h"

class HI3531ASOC_MCU;

namespace _wren4aio_v10_detail_ {

using _board_detail_::RESOLUTION;
using _board_detail_::SET_VIDEO_PROC_AMP_IN;
using ::TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE;
using ::TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN;

// Device 0x64, byte for byte.
struct HISILICON_INTERFACE {
    RESOLUTION resolution[8];  // records 0-3 the HDMI inputs, 4-7 the SDI inputs
    struct {
        uint8_t source;
        uint8_t ProcAmp[4];  // in the order of SET_VIDEO_PROC_AMP_IN
    } videosource[4];
    uint8_t led[13][8];
    uint8_t Volume[5];  // codec channels, volume-table values
    uint8_t SDIVOFPS;   // 1: 30 frames per second or fewer
    uint8_t AudioMixerVolume[4];
    uint8_t AudioMixer;
    uint8_t reserved;
    uint8_t FPGA_Volume[9];
    uint8_t FPGA_Volume_Detect[9][2];
    uint8_t AudioInput[4];
};

static_assert(offsetof(HISILICON_INTERFACE, videosource) == 48, "register map");
static_assert(offsetof(HISILICON_INTERFACE, led) == 68, "register map");
static_assert(offsetof(HISILICON_INTERFACE, Volume) == 172, "register map");
static_assert(offsetof(HISILICON_INTERFACE, SDIVOFPS) == 177, "register map");
static_assert(offsetof(HISILICON_INTERFACE, AudioMixerVolume) == 178, "register map");
static_assert(offsetof(HISILICON_INTERFACE, AudioMixer) == 182, "register map");
static_assert(offsetof(HISILICON_INTERFACE, FPGA_Volume) == 184, "register map");
static_assert(offsetof(HISILICON_INTERFACE, FPGA_Volume_Detect) == 193, "register map");
static_assert(offsetof(HISILICON_INTERFACE, AudioInput) == 211, "register map");
static_assert(sizeof(HISILICON_INTERFACE) == 215, "register map");

// The LED state cache, in MCU slot order: wanted, and last sent.
extern uint8_t s_NextLEDStates[104];
extern uint8_t s_LEDStates[104];
extern const unsigned char* g_CS42L51VolumeTable0;  // table A, from Run to Stop

void Run(HI3531ASOC_MCU& mcu);
void Stop();
// Writes the LED cache when it changed since the last write.
void Idle();
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format);
// Into the LED cache only; the next Idle writes it.
bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in);
void UpdateLEDStates();
bool SetVideoInput(HI3531ASOC_MCU& mcu, int index, int vidsrc);  // index 0-3
bool SetVideoProcAmp(HI3531ASOC_MCU& mcu, const SET_VIDEO_PROC_AMP_IN& in);  // input & 3
bool SetSDIVOFPS(HI3531ASOC_MCU& mcu, int fps);
bool SetAudioMixerMask(HI3531ASOC_MCU& mcu, int mask);
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, int source, int volume);  // source % 4
// The first four volumes, written and read back.
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE& v);
bool SetVolume(HI3531ASOC_MCU& mcu, int channel, int volume);          // channel % 5, volume 0-255
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume);      // channel % 9
bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, int channel, int* out);  // channel % 9, never swapped
bool SetAudioInput(HI3531ASOC_MCU& mcu, int index, int value);         // index % 4

}  // namespace _wren4aio_v10_detail_

// WREN1PEBBLE2: two inputs with a video slot each, front-panel keys, four
// 5-byte LEDs cached for the daemon's tick, two codec volumes (ADCX through
// table F, DACX through table G), a microphone input selection and an FPGA
// audio path.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TARNBase.h"
#include "board_records.h"
#include "dune_family.h"

class HI3531ASOC_MCU;

namespace _wren1pebble2_v10_detail_ {

using _board_detail_::RESOLUTION;
using _board_detail_::SET_VIDEO_PROC_AMP_IN;
using ::TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN;
typedef _board_detail_::LED<5> LED;

// The noise gates this board is given: one per input.
const int kNoiseGates = 2;

// Device 0x64, byte for byte.
struct HISILICON_INTERFACE {
    RESOLUTION resolution[2];  // record 0 HDMI, record 1 SDI
    uint8_t KeyStatus[8];
    _dune_family_::VIDEO_SLOT video[2];
    uint8_t Volume[2];   // channel 0 ADCX (table F), channel 1 DACX (table G)
    uint8_t AudioInput;  // the microphone input selection
    uint8_t reserved0;
    uint8_t LED[4][5];
    uint8_t reserved1;
    uint8_t FPGA_Volume[9];            // per FPGA slot
    uint8_t FPGA_Volume_Detect[9][2];  // per FPGA slot
    uint8_t NoiseGate[kNoiseGates];
};
static_assert(offsetof(HISILICON_INTERFACE, KeyStatus) == 12, "register map");
static_assert(offsetof(HISILICON_INTERFACE, video) == 20, "register map");
static_assert(offsetof(HISILICON_INTERFACE, Volume) == 30, "register map");
static_assert(offsetof(HISILICON_INTERFACE, AudioInput) == 32, "register map");
static_assert(offsetof(HISILICON_INTERFACE, LED) == 34, "register map");
static_assert(offsetof(HISILICON_INTERFACE, FPGA_Volume) == 55, "register map");
static_assert(offsetof(HISILICON_INTERFACE, FPGA_Volume_Detect) == 64, "register map");
static_assert(offsetof(HISILICON_INTERFACE, NoiseGate) == 82, "register map");

extern uint8_t s_NextLEDStates[20];  // the LED block the LEDs are to show
extern uint8_t s_LEDStates[20];      // the LED block last sent
extern const unsigned char* g_ADCXMixerVolumeTable;  // table F, set by Run
extern const unsigned char* g_DACXMixerVolumeTable;  // table G, set by Run

void Run(HI3531ASOC_MCU& mcu);
void Stop();
void Idle();
void UpdateLEDStates();
using _dune_family_::OnGetAllFormats;
using _dune_family_::ParseMCUResolution;
bool SetVideoInput(HI3531ASOC_MCU& mcu, int index, int source);  // index 0-1
bool SetVideoProcAmp(HI3531ASOC_MCU& mcu, const SET_VIDEO_PROC_AMP_IN& in);  // slot index & 1
bool GetKeyStatus(HI3531ASOC_MCU& mcu, uint8_t* keys);
bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in);  // cache only
bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led);  // cache only; index % 4
bool SetVolume(HI3531ASOC_MCU& mcu, int channel, int volume);  // channel % 2
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume);  // channel 0-8
bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, int channel, int* meter);
bool SetAudioInput(HI3531ASOC_MCU& mcu, int index, int value);  // one selection
bool SetNoiseGate(HI3531ASOC_MCU& mcu, int channel, int level, int mode);  // channel 0-1

}  // namespace _wren1pebble2_v10_detail_

// WREN1DUNE (V10 and V20) and WREN2MINI: two inputs, front-panel keys, eight
// LED slots, one codec volume and an FPGA audio path on one register map.
// DUNE caches its LEDs for the daemon's tick and sets the analog video
// shifts; MINI writes its LEDs at once and has no codec volume table.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TARNBase.h"
#include "board_records.h"
#include "dune_family.h"

class HI3531ASOC_MCU;

namespace _wren1dune_v10_detail_ {

using _board_detail_::RESOLUTION;
using _board_detail_::SET_VIDEO_PROC_AMP_IN;
using ::TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN;
typedef _board_detail_::LED<8> LED;

// Device 0x64, byte for byte.
struct HISILICON_INTERFACE {
    RESOLUTION resolution[2];  // record 0 HDMI, record 1 SDI
    uint8_t KeyStatus[8];
    _dune_family_::VIDEO_SLOT video[1];
    uint8_t LED[8][8];  // MCU LED slots
    uint8_t Volume[1];  // codec volume, a table E value (MINI: the volume itself)
    uint8_t reserved[4];
    uint8_t FPGA_Volume[9];            // per FPGA slot
    uint8_t FPGA_Volume_Detect[9][2];  // per FPGA slot
    uint8_t AudioInput;
    uint8_t NoiseGate[1];
    uint8_t VideoHPosition;
    uint8_t VGAHShift;
    uint8_t VGAVShift;
    uint8_t YUVHShift;
    uint8_t YUVVShift;
};
static_assert(offsetof(HISILICON_INTERFACE, KeyStatus) == 12, "register map");
static_assert(offsetof(HISILICON_INTERFACE, video) == 20, "register map");
static_assert(offsetof(HISILICON_INTERFACE, LED) == 25, "register map");
static_assert(offsetof(HISILICON_INTERFACE, Volume) == 89, "register map");
static_assert(offsetof(HISILICON_INTERFACE, FPGA_Volume) == 94, "register map");
static_assert(offsetof(HISILICON_INTERFACE, FPGA_Volume_Detect) == 103, "register map");
static_assert(offsetof(HISILICON_INTERFACE, AudioInput) == 121, "register map");
static_assert(offsetof(HISILICON_INTERFACE, NoiseGate) == 122, "register map");
static_assert(offsetof(HISILICON_INTERFACE, VideoHPosition) == 123, "register map");
static_assert(offsetof(HISILICON_INTERFACE, YUVVShift) == 127, "register map");
static_assert(sizeof(HISILICON_INTERFACE) == 128, "register map");

extern uint8_t s_NextLEDStates[64];  // the LED block the LEDs are to show, in MCU slot order
extern uint8_t s_LEDStates[64];      // the LED block last sent
extern const unsigned char* g_ADCXMixerVolumeTable;  // table E, set by Run

void Run(HI3531ASOC_MCU& mcu);
void Stop();
void Idle();
void UpdateLEDStates();
using _dune_family_::OnGetAllFormats;
using _dune_family_::ParseMCUResolution;
bool SetVideoInput(HI3531ASOC_MCU& mcu, int index, int source);  // index 0
bool SetVideoProcAmp(HI3531ASOC_MCU& mcu, const SET_VIDEO_PROC_AMP_IN& in);  // the one slot, whatever the index
bool GetKeyStatus(HI3531ASOC_MCU& mcu, uint8_t* keys);
bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in);  // cache only
bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led);  // cache only; index % 8
bool SetVolume(HI3531ASOC_MCU& mcu, int channel, int volume);  // one codec volume
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume);  // channel 0-8
bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, int channel, int* meter);
bool SetAudioInput(HI3531ASOC_MCU& mcu, int index, int value);  // one selection
bool SetNoiseGate(HI3531ASOC_MCU& mcu, int channel, int level, int mode);  // channel 0
// Type 0 the VGA shifts, 1 the YUV shifts, 2 the horizontal position (h
// only); any other type writes nothing.
bool SetAnalogVideoShift(HI3531ASOC_MCU& mcu, uint8_t type, int h, int v);

}  // namespace _wren1dune_v10_detail_

// WREN2MINI: seven LEDs written at once, no LED cache, no tick work.
namespace _wren2mini_v10_detail_ {

using _board_detail_::RESOLUTION;
using _board_detail_::SET_VIDEO_PROC_AMP_IN;
using ::TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN;
using _wren1dune_v10_detail_::HISILICON_INTERFACE;
using _wren1dune_v10_detail_::LED;

void Run(HI3531ASOC_MCU& mcu);
void Stop();
using _wren1dune_v10_detail_::OnGetAllFormats;
using _wren1dune_v10_detail_::ParseMCUResolution;
using _wren1dune_v10_detail_::SetVideoInput;  // no command calls it on this board
using _wren1dune_v10_detail_::SetVideoProcAmp;
using _wren1dune_v10_detail_::GetKeyStatus;
bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in);
bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led);  // index % 8; the write's result
bool SetVolume(HI3531ASOC_MCU& mcu, int channel, int volume);  // the volume's low byte, no table
using _wren1dune_v10_detail_::SetFPGAVolume;
using _wren1dune_v10_detail_::GetFPGAVolumeDetect;
using _wren1dune_v10_detail_::SetAudioInput;

}  // namespace _wren2mini_v10_detail_

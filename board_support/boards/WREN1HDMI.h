// The single-input HDMI boards of the WREN1 line: WREN1HDMI only reports its
// input's format; WREN1HDMI2_V20 also has LEDs, keys, two codec volumes and
// microphone inputs.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TARNBase.h"
#include "board_records.h"
#include "mcu_resolution.h"

class HI3531ASOC_MCU;

// WREN1HDMI.
namespace _wren1hdmi_detail_ {

// Registers 2 to 21, read as one block; only the signal's four fields are used.
struct __attribute__((packed)) RESOLUTION {
    uint8_t reserved0[4];
    _board_detail_::RESOLUTION signal;  // registers 6 to 11: height, width, fps, flags
    uint8_t reserved1[10];
};
static_assert(sizeof(RESOLUTION) == 20 && offsetof(RESOLUTION, signal) == 4, "registers 2 to 21");

void Run(HI3531ASOC_MCU& mcu);
void Stop();
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format);

}  // namespace _wren1hdmi_detail_

// WREN1HDMI2_V20.
namespace _wren1hdmi2_v20_detail_ {

using _board_detail_::RESOLUTION;
using _board_detail_::SET_MIC_INPUT_IN;
using _board_detail_::SET_VOLUME_IN;
typedef _board_detail_::LED<6> LED;

// Device 0x64, byte for byte.
struct HISILICON_INTERFACE {
    RESOLUTION resolution;
    uint8_t reserved[6];
    uint8_t led[6][6];
    uint8_t KeyStatus[8];
    uint8_t Volume[2];    // codec channels, volume-table values
    uint8_t MICInput[4];
};
static_assert(offsetof(HISILICON_INTERFACE, led) == 12, "register map");
static_assert(offsetof(HISILICON_INTERFACE, KeyStatus) == 48, "register map");
static_assert(offsetof(HISILICON_INTERFACE, Volume) == 56, "register map");
static_assert(offsetof(HISILICON_INTERFACE, MICInput) == 58, "register map");
static_assert(sizeof(HISILICON_INTERFACE) == 62, "register map");

extern const unsigned char* g_ADCXMixerVolumeTable0;  // table B: channel 0
extern const unsigned char* g_ADCXMixerVolumeTable1;  // table C: channel 1

void Run(HI3531ASOC_MCU& mcu);
void Stop();  // the volume tables stay for the process's life
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
// Lines as reported, even interlaced; the status bit sets nExtraFlag.
void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format);
bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led);     // index 0-5
bool GetKeyStatus(HI3531ASOC_MCU& mcu, unsigned char* keys);     // the 8 key bytes
bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in);    // channel % 2
bool SetMICInput(HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in);  // channel % 4

}  // namespace _wren1hdmi2_v20_detail_

// The small boards with front-panel keys and eight backlit LEDs: BASALTA
// (one HDMI input), BASALTB (HDMI and SDI, FPGA audio volume and meter) and
// CORALNDIPOES (BASALTB without the FPGA). Their LED writes only change the
// wanted LED states, which Idle sends on the daemon's tick.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TARNBase.h"
#include "board_records.h"
#include "mcu_resolution.h"

class HI3531ASOC_MCU;

// What the three boards share: one register file, and the operations that
// keep no state of a board's own.
namespace _basalt_common_ {

using _board_detail_::RESOLUTION;
using _board_detail_::SET_VIDEO_INPUT_IN;
using _board_detail_::SET_VIDEO_PROC_AMP_IN;
typedef _board_detail_::LED<5> LED;
using ::TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN;

// Device 0x64, byte for byte.
struct HISILICON_INTERFACE {
    RESOLUTION resolution[2];  // record 0 the HDMI input, record 1 the SDI input
    uint8_t KeyStatus[8];
    struct {
        uint8_t source;
        uint8_t ProcAmp[4];
    } videosource[2];
    uint8_t led[8][5];  // in MCU slot order
    uint8_t reserved;
    uint8_t FPGA_Volume[9];            // BASALTB
    uint8_t FPGA_Volume_Detect[9][2];  // BASALTB
};
static_assert(offsetof(HISILICON_INTERFACE, KeyStatus) == 12, "register map");
static_assert(offsetof(HISILICON_INTERFACE, videosource) == 20, "register map");
static_assert(offsetof(HISILICON_INTERFACE, led) == 30, "register map");
static_assert(offsetof(HISILICON_INTERFACE, FPGA_Volume) == 71, "register map");
static_assert(offsetof(HISILICON_INTERFACE, FPGA_Volume_Detect) == 80, "register map");

const size_t kLEDStates = 40;  // eight LEDs of 5 bytes

// A board: its data and its LED state cache.
struct Board {
    const _board_detail_::FormatLayout* formats;
    const uint8_t* ledSlot;  // LED k sits in MCU slot ledSlot[k]
    int procAmpInputs;       // the inputs that Run resets
    bool resetKeys;          // Run sets the key bytes to 0xFF
    uint8_t* nextLEDStates;  // s_NextLEDStates
    uint8_t* LEDStates;      // s_LEDStates
};

void Run(HI3531ASOC_MCU& mcu, const Board& board);
void Stop();
void Idle(const Board& board);
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, const Board& board, std::vector<TARNInputFormat>& formats);
void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format);
bool SetVideoInput(HI3531ASOC_MCU& mcu, const SET_VIDEO_INPUT_IN& in);  // input 0 or 1
bool SetVideoProcAmp(HI3531ASOC_MCU& mcu, const SET_VIDEO_PROC_AMP_IN& in);  // input & 1
bool GetKeyStatus(HI3531ASOC_MCU& mcu, unsigned char* keys);  // 8 bytes
// Blocks 0 to 7, bytes 0, 2, 3, 4 and 5 of each, into the wanted states.
bool SetLEDStatus(const Board& board, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in);
bool SetLED(const Board& board, int index, const LED& led);  // LED index % 8
void UpdateLEDStates(const Board& board);

}  // namespace _basalt_common_

namespace _basalta_v10_detail_ {

using _basalt_common_::LED;
using _basalt_common_::RESOLUTION;
using _basalt_common_::SET_VIDEO_INPUT_IN;
using _basalt_common_::SET_VIDEO_PROC_AMP_IN;
using ::TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN;

extern uint8_t s_NextLEDStates[40];
extern uint8_t s_LEDStates[40];

void Run(HI3531ASOC_MCU& mcu);
using _basalt_common_::Stop;
void Idle();
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
using _basalt_common_::ParseMCUResolution;
using _basalt_common_::SetVideoInput;
using _basalt_common_::SetVideoProcAmp;
using _basalt_common_::GetKeyStatus;
bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in);
bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led);
void UpdateLEDStates();

}  // namespace _basalta_v10_detail_

namespace _basaltb_v11_detail_ {

using _basalt_common_::LED;
using _basalt_common_::RESOLUTION;
using _basalt_common_::SET_VIDEO_INPUT_IN;
using _basalt_common_::SET_VIDEO_PROC_AMP_IN;
using ::TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN;

extern uint8_t s_NextLEDStates[40];
extern uint8_t s_LEDStates[40];

void Run(HI3531ASOC_MCU& mcu);
using _basalt_common_::Stop;
void Idle();
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
using _basalt_common_::ParseMCUResolution;
using _basalt_common_::SetVideoInput;
using _basalt_common_::SetVideoProcAmp;
using _basalt_common_::GetKeyStatus;
bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in);
bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led);
void UpdateLEDStates();
// FPGA channels 0 to 8 through the board's slot map.
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume);
bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, int channel, int* meter);  // two meter bytes

}  // namespace _basaltb_v11_detail_

// BASALTB without the FPGA; no command reaches its keys or LEDs.
namespace _coralndipoes_v11_detail_ {

using _basalt_common_::LED;
using _basalt_common_::RESOLUTION;
using _basalt_common_::SET_VIDEO_INPUT_IN;
using _basalt_common_::SET_VIDEO_PROC_AMP_IN;
using ::TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN;

extern uint8_t s_NextLEDStates[40];
extern uint8_t s_LEDStates[40];

void Run(HI3531ASOC_MCU& mcu);
using _basalt_common_::Stop;
void Idle();
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
using _basalt_common_::ParseMCUResolution;
using _basalt_common_::SetVideoInput;
using _basalt_common_::SetVideoProcAmp;
using _basalt_common_::GetKeyStatus;
bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in);
bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led);
void UpdateLEDStates();

}  // namespace _coralndipoes_v11_detail_

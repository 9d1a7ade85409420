// The five-input LYNX and OTTER boards: inputs 0 to 3 HDMI, input 4 SDI.
// LYNX40 and LYNX40_V14 share a register file and behave alike; LYNX45 and
// OTTER50 have larger ones with an FPGA volume block, and OTTER50 an OLED
// panel. Each package keeps its own globals (lynx_common.h).
#pragma once
#include <cstdint>
#include <vector>

#include "TARNBase.h"
#include "board_records.h"
#include "gpio_helpers.h"
#include "lynx_common.h"

class HI3531ASOC_MCU;

// LYNX40: five LEDs, a SATA activity LED and a lock pin.
namespace _lynx40_detail_ {

using _lynx_common_::LED;
using _lynx_common_::RESOLUTION;
using _lynx_common_::SET_VIDEO_INPUT_IN;
using _lynx_common_::SET_VIDEO_PROC_AMP_IN;
using _lynx_common_::SET_VOLUME_IN;
using ::TARN_PROPERTY_WREN4SDI_LED_IN;

extern int g_vidsrc0;  // source last set for video-source slot 3
extern const unsigned char* g_ADCXMixerVolumeTable0;  // table B
extern _helper_detail_::GPIO* g_led;
extern _helper_detail_::GPIO* g_lock;

void Run(HI3531ASOC_MCU& mcu);
void Stop();
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format);
bool SetVideoInput(HI3531ASOC_MCU& mcu, const SET_VIDEO_INPUT_IN& in);
using _lynx_common_::SetVideoProcAmp;
bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in);
using _lynx_common_::SetLEDStatus;
bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led);
bool GetKeyStatus(HI3531ASOC_MCU& mcu, unsigned char* keys);

}  // namespace _lynx40_detail_

// LYNX40_V14: the LYNX40 board in a later revision; one of the two runs in a
// process, so they share the package and its state.
namespace _lynx40_v14_detail_ {

using _lynx40_detail_::LED;
using _lynx40_detail_::RESOLUTION;
using _lynx40_detail_::SET_VIDEO_INPUT_IN;
using _lynx40_detail_::SET_VIDEO_PROC_AMP_IN;
using _lynx40_detail_::SET_VOLUME_IN;
using ::TARN_PROPERTY_WREN4SDI_LED_IN;

using _lynx40_detail_::g_vidsrc0;
using _lynx40_detail_::g_ADCXMixerVolumeTable0;
using _lynx40_detail_::g_led;
using _lynx40_detail_::g_lock;

using _lynx40_detail_::Run;
using _lynx40_detail_::Stop;
using _lynx40_detail_::OnGetAllFormats;
using _lynx40_detail_::ParseMCUResolution;
using _lynx40_detail_::SetVideoInput;
using _lynx40_detail_::SetVideoProcAmp;
using _lynx40_detail_::SetVolume;
using _lynx40_detail_::SetLEDStatus;
using _lynx40_detail_::SetLED;
using _lynx40_detail_::GetKeyStatus;

}  // namespace _lynx40_v14_detail_

// LYNX45_V10: 24 LEDs and 18 FPGA volume registers.
namespace _lynx45_v10_detail_ {

using _lynx_common_::LED;
using _lynx_common_::RESOLUTION;
using _lynx_common_::SET_VIDEO_INPUT_IN;
using _lynx_common_::SET_VIDEO_PROC_AMP_IN;
using _lynx_common_::SET_VOLUME_IN;

extern int g_vidsrc0;  // source last set for video-source slot 3
extern const unsigned char* g_ADCXMixerVolumeTable0;  // table B
extern uint8_t s_NextLEDStates[120];  // 24 LEDs of 5 bytes
extern uint8_t s_LEDStates[120];

void Run(HI3531ASOC_MCU& mcu);
void Stop();
void Idle();
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format);
bool SetVideoInput(HI3531ASOC_MCU& mcu, const SET_VIDEO_INPUT_IN& in);
using _lynx_common_::SetVideoProcAmp;
bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in);
bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led);
bool GetKeyStatus(HI3531ASOC_MCU& mcu, unsigned char* keys);
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume);

}  // namespace _lynx45_v10_detail_

// OTTER50_V10 and OTTER50_V12: nine LEDs, nine FPGA volume registers and the
// OLED panel controller (device 0x62).
namespace _otter50_v10_detail_ {

using _lynx_common_::LED;
using _lynx_common_::RESOLUTION;
using _lynx_common_::SET_VIDEO_INPUT_IN;
using _lynx_common_::SET_VIDEO_PROC_AMP_IN;
using _lynx_common_::SET_VOLUME_IN;

extern int g_vidsrc0;  // source last set for video-source slot 0
extern const unsigned char* g_ADCXMixerVolumeTable0;  // table B
extern uint8_t s_NextLEDStates[240];  // 48 entries of 5 bytes
extern uint8_t s_LEDStates[240];

void Run(HI3531ASOC_MCU& mcu);
void Stop();
void Idle();
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format);
bool SetVideoInput(HI3531ASOC_MCU& mcu, const SET_VIDEO_INPUT_IN& in);
using _lynx_common_::SetVideoProcAmp;
bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in);
bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led);
bool GetKeyStatus(HI3531ASOC_MCU& mcu, unsigned char* keys);
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume);

// Property packets at offset 0 of the panel: a set carries 0 to 61 data
// bytes; a get request is answered by a read of 0 to 64 bytes, then closed.
bool SetOledProperty(HI3531ASOC_MCU& mcu, int index, int channel, int size, uint8_t* data);
bool GetOledProperty(HI3531ASOC_MCU& mcu, int index, int channel, int size, uint8_t* data);

}  // namespace _otter50_v10_detail_

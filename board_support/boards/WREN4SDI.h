// The four-input SDI capture boards of the WREN4SDI line, one package per
// hardware revision. Each revision adds registers and operations to the one
// before; the revisions share their register file, state and operations
// (wren4sdi_common.h), which each names here as its own.
#pragma once
#include <vector>

#include "TARNBase.h"
#include "board_records.h"
#include "wren4sdi_common.h"

class HI3531ASOC_MCU;

// WREN4SDI and WREN4SDIQL: the first generation, resolution block and five LEDs.
namespace _wren4sdi_detail_ {

using _wren4sdi_common_::_mcu_info_t;
using _wren4sdi_common_::_mcu_resolution_t;
using ::TARN_PROPERTY_WREN4SDI_LED_IN;

void Run(HI3531ASOC_MCU& mcu);
void Stop();
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
using _wren4sdi_common_::ParseMCUResolution;
// Five 5-byte LEDs at 24; a failure is only logged.
void WriteLEDReq(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_LED_IN& in);

}  // namespace _wren4sdi_detail_

// WREN4SDI_V11: the resolution block and the thirteen LEDs (registers 0 to 127).
namespace _wren4sdi_v11_detail_ {

using _wren4sdi_common_::_mcu_info_t;
using _wren4sdi_common_::_mcu_resolution_t;
using _wren4sdi_common_::g_button0;
using _wren4sdi_common_::g_button1;
using _wren4sdi_common_::g_button2;
using _wren4sdi_common_::g_button3;
using ::TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN;

void Run(HI3531ASOC_MCU& mcu);
void Stop();
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
using _wren4sdi_common_::ParseMCUResolution;
bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in);

}  // namespace _wren4sdi_v11_detail_

// WREN4SDI_V12: registers 0 to 134.
namespace _wren4sdi_v12_detail_ {

using _board_detail_::RESOLUTION;
using _wren4sdi_common_::LED;
using _wren4sdi_common_::SET_VOLUME_IN;
using _wren4sdi_common_::g_ADCXMixerVolumeTable0;
using _wren4sdi_common_::g_button0;
using _wren4sdi_common_::g_button1;
using _wren4sdi_common_::g_button2;
using _wren4sdi_common_::g_button3;
using ::TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN;
using ::TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN;

void Run(HI3531ASOC_MCU& mcu);
using _wren4sdi_common_::OnGetAllFormats;
using _wren4sdi_common_::ParseMCUResolution;
using _wren4sdi_common_::SetAudioMixerMask;  // int and property overloads
using _wren4sdi_common_::SetLED;
using _wren4sdi_common_::SetLEDStatus;
using _wren4sdi_common_::SetSDIVOFPS;
using _wren4sdi_common_::SetVolume;
using _wren4sdi_common_::Stop;

}  // namespace _wren4sdi_v12_detail_

// WREN4SDI_V13: registers 0 to 142.
namespace _wren4sdi_v13_detail_ {

using namespace _wren4sdi_v12_detail_;
using ::TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE;

void Run(HI3531ASOC_MCU& mcu);
using _wren4sdi_common_::SetAudioMixerSourceVolume;  // (source, volume) and property overloads

}  // namespace _wren4sdi_v13_detail_

// WREN4SDI_V14: the whole register file; its microphone inputs share one MCU pin.
namespace _wren4sdi_v14_detail_ {

using namespace _wren4sdi_v13_detail_;
using _wren4sdi_common_::SET_MIC_INPUT_IN;

void Run(HI3531ASOC_MCU& mcu);
using _wren4sdi_common_::SetVideoOutMode;
bool SetMICInput(HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in);  // channel 0-4, MCU pin 0x91.4

}  // namespace _wren4sdi_v14_detail_

// WREN4SDI_V14B: V14 with a microphone pin each (one of them a SoC GPIO pin),
// and 1440-pixel lines reported as 720.
namespace _wren4sdi_v14b_detail_ {

using namespace _wren4sdi_v13_detail_;
using _wren4sdi_common_::SET_MIC_INPUT_IN;
using _wren4sdi_common_::g_gpio12_2;

void Run(HI3531ASOC_MCU& mcu);
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format);
using _wren4sdi_common_::SetVideoOutMode;
bool SetMICInput(HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in);  // channel 0-4

}  // namespace _wren4sdi_v14b_detail_

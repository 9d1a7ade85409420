// The four-input HDMI capture boards of the WREN4HDMI line, one package per
// hardware revision. Each revision adds registers and operations to the one
// before; V12 to V14 share their register file and most operations
// (wren4hdmi_common.h), which each names here as its own.
#pragma once
#include <cstdint>
#include <vector>

#include "TARNBase.h"
#include "board_records.h"
#include "gpio_helpers.h"
#include "mcu_resolution.h"
#include "wren4hdmi_common.h"

class HI3531ASOC_MCU;

// WREN4HDMI and WREN4HDMIQL: the first generation, resolution block and five LEDs.
namespace _wren4hdmi_detail_ {

typedef _board_detail_::RESOLUTION _mcu_resolution_t;
using ::TARN_PROPERTY_WREN4SDI_LED_IN;

// Registers 0 to 43; only the resolution records are ever read.
struct _mcu_info_t {
    _mcu_info_t();  // resolutions 0, sources 0, ProcAmp bytes 0x80
    _mcu_resolution_t resolution[4];
    struct {
        uint8_t source;
        uint8_t ProcAmp[4];
    } input[4];
};
static_assert(sizeof(_mcu_info_t) == 44, "registers 0 to 43");

void Run(HI3531ASOC_MCU& mcu);
void Stop();
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
void ParseMCUResolution(int input, const _mcu_resolution_t& record, TARNInputFormat& format);
bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_LED_IN& in);

}  // namespace _wren4hdmi_detail_

// WREN4HDMI_V12: registers 0 to 154.
namespace _wren4hdmi_v12_detail_ {

using _board_detail_::RESOLUTION;
using _wren4hdmi_common_::LED;
using _wren4hdmi_common_::SET_VIDEO_PROC_AMP_IN;
using _wren4hdmi_common_::SET_VOLUME_IN;
using ::TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN;
using ::TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN;

extern _helper_detail_::GPIOButton* g_button0;
extern _helper_detail_::GPIOButton* g_button1;
extern _helper_detail_::GPIOButton* g_button2;
extern _helper_detail_::GPIOButton* g_button3;
extern const unsigned char* g_ADCXMixerVolumeTable0;  // table A

void Run(HI3531ASOC_MCU& mcu);
void Stop();
using _wren4hdmi_common_::OnGetAllFormats;
using _wren4hdmi_common_::ParseMCUResolution;
using _wren4hdmi_common_::SetAudioMixerMask;  // int and property overloads
using _wren4hdmi_common_::SetLED;
using _wren4hdmi_common_::SetLEDStatus;
using _wren4hdmi_common_::SetSDIVOFPS;
using _wren4hdmi_common_::SetVideoProcAmp;
bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in);  // channel 0-4 unreduced

}  // namespace _wren4hdmi_v12_detail_

// WREN4HDMI_V13: registers 0 to 166.
namespace _wren4hdmi_v13_detail_ {

using _board_detail_::RESOLUTION;
using _wren4hdmi_common_::LED;
using _wren4hdmi_common_::SET_MIC_INPUT_IN;
using _wren4hdmi_common_::SET_VIDEO_PROC_AMP_IN;
using _wren4hdmi_common_::SET_VOLUME_IN;
using ::TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE;
using ::TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN;
using ::TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN;

extern _helper_detail_::GPIOButton* g_button0;
extern _helper_detail_::GPIOButton* g_button1;
extern _helper_detail_::GPIOButton* g_button2;
extern _helper_detail_::GPIOButton* g_button3;
extern const unsigned char* g_ADCXMixerVolumeTable0;  // table B: channels 0-3
extern const unsigned char* g_ADCXMixerVolumeTable1;  // table C: channel 4

void Run(HI3531ASOC_MCU& mcu);
void Stop();
using _wren4hdmi_common_::OnGetAllFormats;
using _wren4hdmi_common_::ParseMCUResolution;
using _wren4hdmi_common_::SetAudioMixerMask;          // int and property overloads
using _wren4hdmi_common_::SetAudioMixerSourceVolume;  // (source, volume) and property overloads
using _wren4hdmi_common_::SetLED;
using _wren4hdmi_common_::SetLEDStatus;
using _wren4hdmi_common_::SetSDIVOFPS;
using _wren4hdmi_common_::SetVideoProcAmp;
bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in);       // channel % 5
bool SetMICInput(HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in);  // channel % 4

}  // namespace _wren4hdmi_v13_detail_

// WREN4HDMI_V14: the whole register file, in the layout that the MCU
// firmware's version selects (g_SkipFPGA: the firmware without FPGA registers).
namespace _wren4hdmi_v14_detail_ {

using _board_detail_::RESOLUTION;
using _wren4hdmi_common_::LED;
using _wren4hdmi_common_::SET_MIC_INPUT_IN;
using _wren4hdmi_common_::SET_VIDEO_PROC_AMP_IN;
using _wren4hdmi_common_::SET_VOLUME_IN;
using ::TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE;
using ::TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN;
using ::TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN;

extern _helper_detail_::GPIOButton* g_button0;
extern _helper_detail_::GPIOButton* g_button1;
extern _helper_detail_::GPIOButton* g_button2;
extern _helper_detail_::GPIOButton* g_button3;
extern const unsigned char* g_ADCXMixerVolumeTable0;  // table B: channels 0-3
extern const unsigned char* g_ADCXMixerVolumeTable1;  // table C: channel 4
extern bool g_SkipFPGA;  // set by Run: the firmware's third version number is above 100

void Run(HI3531ASOC_MCU& mcu);
void Stop();
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format);
using _wren4hdmi_common_::SetAudioMixerMask;          // int and property overloads
using _wren4hdmi_common_::SetAudioMixerSourceVolume;  // (source, volume) and property overloads
using _wren4hdmi_common_::SetLED;
using _wren4hdmi_common_::SetLEDStatus;
using _wren4hdmi_common_::SetSDIVOFPS;
using _wren4hdmi_common_::SetVideoProcAmp;
bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in);       // channel % 5
bool SetMICInput(HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in);  // channel % 4, pins and slots reversed
bool SetVideoOutMode(HI3531ASOC_MCU& mcu, int mode);
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume);  // channel % 9
bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, int channel, int* out);
bool GetFPGADetectInterval(HI3531ASOC_MCU& mcu, int* out);
bool SetFPGADetectInterval(HI3531ASOC_MCU& mcu, int value);
bool SetNoiseGate(HI3531ASOC_MCU& mcu, int channel, int level, int mode);  // channel % 5

}  // namespace _wren4hdmi_v14_detail_

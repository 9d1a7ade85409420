// The four-input HDMI capture boards of the KOI line (CS42L51 codec, audio
// mixer, FPGA audio path, one video output), one package per revision. The
// revisions share their register file and operations (wren4koi_common.h) and
// differ in the rows of one revision table: input order, the volume table of
// codec channel 0, what register 79 holds, the microphone inputs, the FPGA
// slot map and the start-up steps.
#pragma once
#include <vector>

#include "TARNBase.h"
#include "board_records.h"
#include "wren4koi_common.h"

class HI3531ASOC_MCU;

// WREN4KOI: the output rate code in register 79.
namespace _wren4koi_detail_ {

using _wren4koi_common_::LED;
using _wren4koi_common_::RESOLUTION;
using _wren4koi_common_::SET_MIC_INPUT_IN;
using _wren4koi_common_::SET_VIDEO_PROC_AMP_IN;
using _wren4koi_common_::SET_VOLUME_IN;
using ::TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE;
using ::TARN_PROPERTY_LED_VALUE;

extern const unsigned char* g_ADCXMixerVolumeTable0;  // table D: CS42L51 channel 0
extern const unsigned char* g_ADCXMixerVolumeTable1;  // table C: channel 1

void Run(HI3531ASOC_MCU& mcu);
void Stop();
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);  // input i: record i
using _wren4koi_common_::GetFPGADetectInterval;
using _wren4koi_common_::ParseMCUResolution;
using _wren4koi_common_::SetFPGADetectInterval;
using _wren4koi_common_::SetLED;  // property (Run) and (index, LED) overloads
using _wren4koi_common_::SetSDIVOFPS;
using _wren4koi_common_::SetVideoProcAmp;
bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in);       // channel % 2
bool SetMICInput(HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in);  // not supported
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, int source, int volume);
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE& in);
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume);  // channel % 6
bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, int channel, int* out);

}  // namespace _wren4koi_detail_

// WREN4KOI_V12 and WREN4KOI_V11: the video output mode in register 79, the
// FPGA volumes set at start-up.
namespace _wren4koi_v12_detail_ {

using _wren4koi_common_::LED;
using _wren4koi_common_::RESOLUTION;
using _wren4koi_common_::SET_MIC_INPUT_IN;
using _wren4koi_common_::SET_VIDEO_PROC_AMP_IN;
using _wren4koi_common_::SET_VOLUME_IN;
using ::TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE;
using ::TARN_PROPERTY_LED_VALUE;

extern const unsigned char* g_ADCXMixerVolumeTable0;  // table D
extern const unsigned char* g_ADCXMixerVolumeTable1;  // table C

void Run(HI3531ASOC_MCU& mcu);
void Stop();
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);  // input i: record i
using _wren4koi_common_::GetFPGADetectInterval;
using _wren4koi_common_::ParseMCUResolution;
using _wren4koi_common_::SetFPGADetectInterval;
using _wren4koi_common_::SetLED;
using _wren4koi_common_::SetVideoOutMode;  // width, height, rate, scan type
using _wren4koi_common_::SetVideoProcAmp;
bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in);
bool SetMICInput(HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in);  // not supported
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, int source, int volume);
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE& in);
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume);
bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, int channel, int* out);

}  // namespace _wren4koi_v12_detail_

// WREN4KOI_V20: inputs from records 3, 2, 0, 1, volume table A on codec
// channel 0, two microphone inputs and the FPGA channels in slots 3, 2, 0, 1, 4, 5.
namespace _wren4koi_v20_detail_ {

using _wren4koi_common_::LED;
using _wren4koi_common_::RESOLUTION;
using _wren4koi_common_::SET_MIC_INPUT_IN;
using _wren4koi_common_::SET_VIDEO_PROC_AMP_IN;
using _wren4koi_common_::SET_VOLUME_IN;
using ::TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE;
using ::TARN_PROPERTY_LED_VALUE;

extern const unsigned char* g_ADCXMixerVolumeTable0;  // table A
extern const unsigned char* g_ADCXMixerVolumeTable1;  // table C

void Run(HI3531ASOC_MCU& mcu);
void Stop();
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
using _wren4koi_common_::GetFPGADetectInterval;
using _wren4koi_common_::ParseMCUResolution;
using _wren4koi_common_::SetFPGADetectInterval;
using _wren4koi_common_::SetLED;
using _wren4koi_common_::SetSDIVOFPS;
using _wren4koi_common_::SetVideoProcAmp;
bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in);
bool SetMICInput(HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in);  // channel % 2
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, int source, int volume);
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE& in);
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume);
bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, int channel, int* out);

}  // namespace _wren4koi_v20_detail_

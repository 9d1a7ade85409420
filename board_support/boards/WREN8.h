// The SDI capture boards of the WREN8 line: twelve (V11: ten) SDI inputs and
// video receivers selected by index, MST3367 at 0 and 1 and, on the
// twelve-input boards, TW9910 at 2 and 3. WREN8 and WREN8_V11 only read
// formats and select receivers; WREN8_V12 adds picture adjustment, five codec
// volumes, a twelve-source audio mixer and the SDI output rate.
#pragma once
#include <cstdint>
#include <vector>

#include "TARNBase.h"
#include "board_records.h"
#include "mcu_resolution.h"

class HI3531ASOC_MCU;

namespace _wren8_detail_ {

typedef _board_detail_::RESOLUTION _mcu_resolution_t;
using _board_detail_::SET_VIDEO_INPUT_IN;

void Run(HI3531ASOC_MCU& mcu);
void Stop();
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
void ParseMCUResolution(int input, const _mcu_resolution_t& record, TARNInputFormat& format);
// Receivers 0 to 3: the source byte, and the receiver's picture bytes back to 0x80.
bool SetVideoInput(HI3531ASOC_MCU& mcu, const SET_VIDEO_INPUT_IN& in);

}  // namespace _wren8_detail_

namespace _wren8_v11_detail_ {

using _board_detail_::RESOLUTION;
using _board_detail_::SET_VIDEO_INPUT_IN;

void Run(HI3531ASOC_MCU& mcu);
void Stop();
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format);
// Receivers 0 and 1, as on WREN8.
bool SetVideoInput(HI3531ASOC_MCU& mcu, const SET_VIDEO_INPUT_IN& in);

}  // namespace _wren8_v11_detail_

namespace _wren8_v12_detail_ {

using ::TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE;
using _board_detail_::RESOLUTION;
using _board_detail_::SET_VIDEO_INPUT_IN;
using _board_detail_::SET_VIDEO_PROC_AMP_IN;
using _board_detail_::SET_VOLUME_IN;

extern const unsigned char* g_ADCXMixerVolumeTable0;  // table B: codec channels 0-3
extern const unsigned char* g_ADCXMixerVolumeTable1;  // table C: channel 4

void Run(HI3531ASOC_MCU& mcu);
void Stop();
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
// Input 9 reports a width of 1440 as 720.
void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format);
// Receivers 0 to 3: the source byte alone.
bool SetVideoInput(HI3531ASOC_MCU& mcu, const SET_VIDEO_INPUT_IN& in);
bool SetVideoProcAmp(HI3531ASOC_MCU& mcu, const SET_VIDEO_PROC_AMP_IN& in);   // input & 3
void SetSDIVOFPS(HI3531ASOC_MCU& mcu, int fps);                               // start-up only
bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in);                 // channel % 5
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, int source, int volume);  // unsigned source % 12
bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE& in);

}  // namespace _wren8_v12_detail_

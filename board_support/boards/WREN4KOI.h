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

// Declares, inside a revision's namespace, its records, its volume tables and
// its operations: those alike on every revision, and those that read the
// revision's row (defined by WREN4KOI_REVISION_OPERATIONS in WREN4KOI.cpp).
#define WREN4KOI_PACKAGE()                                                                                        \
    using _wren4koi_common_::LED;                                                                                 \
    using _wren4koi_common_::RESOLUTION;                                                                          \
    using _wren4koi_common_::SET_MIC_INPUT_IN;                                                                    \
    using _wren4koi_common_::SET_VIDEO_PROC_AMP_IN;                                                               \
    using _wren4koi_common_::SET_VOLUME_IN;                                                                       \
    using ::TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE;                                                        \
    using ::TARN_PROPERTY_LED_VALUE;                                                                              \
    extern const unsigned char* g_ADCXMixerVolumeTable0; /* CS42L51 channel 0 */                                  \
    extern const unsigned char* g_ADCXMixerVolumeTable1; /* channel 1: table C */                                 \
    using _wren4koi_common_::GetFPGADetectInterval;                                                               \
    using _wren4koi_common_::ParseMCUResolution;                                                                  \
    using _wren4koi_common_::SetFPGADetectInterval;                                                               \
    using _wren4koi_common_::SetLED; /* property (Run) and (index, LED) overloads */                              \
    using _wren4koi_common_::SetVideoProcAmp;                                                                     \
    void Run(HI3531ASOC_MCU& mcu);                                                                                \
    void Stop();                                                                                                  \
    bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);                             \
    bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in); /* channel % 2 */                               \
    bool SetMICInput(HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in);                                            \
    bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, int source, int volume);                                  \
    bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE& in); \
    bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume); /* channel % 6 */                           \
    bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, int channel, int* out);

// WREN4KOI: inputs from records 0 to 3, volume table D, the output rate code
// in register 79, no microphone inputs.
namespace _wren4koi_detail_ {
WREN4KOI_PACKAGE()
using _wren4koi_common_::SetSDIVOFPS;
}  // namespace _wren4koi_detail_

// WREN4KOI_V12 and WREN4KOI_V11: as WREN4KOI, but the video output mode in
// register 79 and the FPGA volumes set at start-up.
namespace _wren4koi_v12_detail_ {
WREN4KOI_PACKAGE()
using _wren4koi_common_::SetVideoOutMode;  // width, height, rate, scan type
}  // namespace _wren4koi_v12_detail_

// WREN4KOI_V20: inputs from records 3, 2, 0, 1, volume table A, two
// microphone inputs and the FPGA channels in slots 3, 2, 0, 1, 4, 5.
namespace _wren4koi_v20_detail_ {
WREN4KOI_PACKAGE()
using _wren4koi_common_::SetSDIVOFPS;
}  // namespace _wren4koi_v20_detail_

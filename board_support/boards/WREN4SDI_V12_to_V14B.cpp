// WREN4SDI_V12 to V14B: their start-up steps, and the microphone inputs of V14
// and V14B, which switch pins of their own.
#include "HI3531ASOC_MCU.h"
#include "WREN4SDI.h"
#include "register_file.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace {

using namespace _wren4sdi_common_;

const Step kV12Steps[] = {Step::ResetLED, Step::ResetAudioMixer, Step::InitializeADCXMixerVolumeTable,
                          Step::ResetVolume, Step::SetupGPIOButtons};
const Step kV13Steps[] = {Step::ResetLED,    Step::ResetAudioMixer,  Step::ResetAudioMixerSourceVolume,
                          Step::InitializeADCXMixerVolumeTable, Step::ResetVolume, Step::SetupGPIOButtons};
const Step kV14Steps[] = {Step::ResetLED,    Step::ResetAudioMixer,   Step::ResetAudioMixerSourceVolume,
                          Step::InitializeADCXMixerVolumeTable, Step::ResetVolume, Step::ResetMICInput,
                          Step::SetupGPIOButtons};
const Step kV14BSteps[] = {Step::ResetLED,    Step::ResetAudioMixer,   Step::ResetAudioMixerSourceVolume,
                           Step::InitializeADCXMixerVolumeTable, Step::ResetVolume, Step::ConfigureGPIO12_2,
                           Step::ResetMICInput, Step::SetupGPIOButtons};

const Revision kV12 = MakeRevision(kV12Steps, SetLEDStatus, nullptr, "Run");
const Revision kV13 = MakeRevision(kV13Steps, SetLEDStatus, nullptr, "Run");
const Revision kV14 = MakeRevision(kV14Steps, SetLEDStatus, _wren4sdi_v14_detail_::SetMICInput, "Run");
const Revision kV14B = MakeRevision(kV14BSteps, SetLEDStatus, _wren4sdi_v14b_detail_::SetMICInput, "Run");

// The microphone inputs are switched through MCU output pins of this port.
const unsigned kMICPort = 0x91;
const int kMICInputs = 5;

// A microphone pin is driven high while its input is 0.
unsigned PinLevel(uint8_t value) { return value == 0 ? 1 : 0; }

}  // namespace

void _wren4sdi_v12_detail_::Run(HI3531ASOC_MCU& mcu) { _wren4sdi_common_::Run(mcu, kV12); }
void _wren4sdi_v13_detail_::Run(HI3531ASOC_MCU& mcu) { _wren4sdi_common_::Run(mcu, kV13); }
void _wren4sdi_v14_detail_::Run(HI3531ASOC_MCU& mcu) { _wren4sdi_common_::Run(mcu, kV14); }
void _wren4sdi_v14b_detail_::Run(HI3531ASOC_MCU& mcu) { _wren4sdi_common_::Run(mcu, kV14B); }

// Pin 4 follows whichever input was set last, before its register.
bool _wren4sdi_v14_detail_::SetMICInput(HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in) {
    if (!_board_detail_::InField(in.channel, kMICInputs, "channel", __FUNCTION__)) return false;
    const unsigned pin = 4;
    const unsigned level = PinLevel(in.value);
    __log_print_debug("HW-BUG!!! GPIO OUTPUT: port=0x%X pin=0x%X value=0x%X", kMICPort, pin, level);
    mcu.GPIOOutput(kMICPort, pin, level);
    return WriteMICInput(mcu, in.channel, in.value, __FUNCTION__);
}

// Inputs 0-2 on MCU pins 2-4, input 3 on SoC pin GPIO12_2, input 4 without a
// pin; the pin follows only a register that took the value.
bool _wren4sdi_v14b_detail_::SetMICInput(HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in) {
    if (!_board_detail_::InField(in.channel, kMICInputs, "channel", __FUNCTION__)) return false;
    if (in.channel == 3 && !g_gpio12_2) {
        __log_print_error("%s(%d): unexpected value, g_gpio12_2 = NULL", __FUNCTION__, __LINE__);
        return false;
    }
    if (!WriteMICInput(mcu, in.channel, in.value, __FUNCTION__)) return false;
    if (in.channel < 3)
        mcu.GPIOOutput(kMICPort, 2 + in.channel, PinLevel(in.value));
    else if (in.channel == 3)
        g_gpio12_2->Write(in.value == 0 ? 255 : 0);
    return true;
}

namespace _wren4sdi_v14b_detail_ {

namespace {

// 1440 pixels reach this board as 720; the size list knows the record's width.
const _board_detail_::ResolutionRules kRules = {&_board_detail_::kSizesR6, true, false};
const unsigned kHalvedWidth = 1440;

}  // namespace

bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    _wren4sdi_common_::HISILICON_INTERFACE image;
    return _wren4sdi_common_::ReadFormats(mcu, formats, image.resolution, __FUNCTION__, ParseMCUResolution);
}

void ParseMCUResolution(int, const RESOLUTION& record, TARNInputFormat& format) {
    _board_detail_::ParseResolution(record, kRules, format);
    if (record.width == kHalvedWidth) format.nWidth = kHalvedWidth / 2;
}

}  // namespace _wren4sdi_v14b_detail_

// WREN4HDMI_V13.
#include "WREN4HDMI.h"
#include "board_steps.h"
#include "register_file.h"

namespace _wren4hdmi_v13_detail_ {

using namespace _board_detail_;

// Starts and stops a board with two volume tables and switchable microphone inputs. Run resets the
// board first, then hands the shared audio reset both table pointers and the two setters defined
// below, and sets up the buttons last. Stop releases the buttons and nulls both tables.
_helper_detail_::GPIOButton* g_button0 = nullptr;
_helper_detail_::GPIOButton* g_button1 = nullptr;
_helper_detail_::GPIOButton* g_button2 = nullptr;
_helper_detail_::GPIOButton* g_button3 = nullptr;
const unsigned char* g_ADCXMixerVolumeTable0 = nullptr;
const unsigned char* g_ADCXMixerVolumeTable1 = nullptr;

void Run(HI3531ASOC_MCU& mcu) {
    _wren4hdmi_common_::ResetBoard(mcu);
    _wren4hdmi_common_::ResetAudio(mcu, g_ADCXMixerVolumeTable0, g_ADCXMixerVolumeTable1, SetMICInput, SetVolume, 5);
    SetupGPIOButtons(g_button0, g_button1, g_button2, g_button3, __FUNCTION__);
}

void Stop() {
    ReleaseGPIOButtons(g_button0, g_button1, g_button2, g_button3);
    g_ADCXMixerVolumeTable0 = nullptr;
    g_ADCXMixerVolumeTable1 = nullptr;
}

bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in) {
    return _wren4hdmi_common_::WriteFoldedVolume(mcu, in, g_ADCXMixerVolumeTable0, g_ADCXMixerVolumeTable1, false,
                                                 __FUNCTION__);
}

bool SetMICInput(HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in) {
    // This check comes before the remainder because % keeps the sign in C++: -1 % 4 is -1, not 3.
    if (!NotNegative(in.channel, "channel", __FUNCTION__)) return false;
    // Channels wrap onto four inputs, so channel 5 sets input 1.
    return _wren4hdmi_common_::WriteMICInput(mcu, in.channel % 4, in.value, __FUNCTION__);
}

}  // namespace _wren4hdmi_v13_detail_

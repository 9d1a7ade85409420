// WREN4HDMI_V12.
#include "WREN4HDMI.h"
#include "board_steps.h"
#include "volume_tables.h"

namespace _wren4hdmi_v12_detail_ {

using namespace _board_detail_;

// Starts and stops a board and writes its channel volumes. Run loads the volume table before it
// writes 128 to channels 0 to 4, because SetVolume passes that table to the shared register write.
// Stop nulls the pointer, so a later SetVolume passes a null table until Run loads it again.
_helper_detail_::GPIOButton* g_button0 = nullptr;
_helper_detail_::GPIOButton* g_button1 = nullptr;
_helper_detail_::GPIOButton* g_button2 = nullptr;
_helper_detail_::GPIOButton* g_button3 = nullptr;
const unsigned char* g_ADCXMixerVolumeTable0 = nullptr;

void Run(HI3531ASOC_MCU& mcu) {
    _wren4hdmi_common_::ResetBoard(mcu);
    AnnounceStep(Step::InitializeADCXMixerVolumeTable);
    g_ADCXMixerVolumeTable0 = GetVolumeTable(VolumeTable::A);
    AnnounceStep(Step::ResetVolume);
    // The results are not checked, so a failed write does not keep the remaining channels from
    // being tried.
    for (int channel = 0; channel < 5; ++channel) SetVolume(mcu, SET_VOLUME_IN{channel, 128});
    SetupGPIOButtons(g_button0, g_button1, g_button2, g_button3, __FUNCTION__);
}

void Stop() {
    ReleaseGPIOButtons(g_button0, g_button1, g_button2, g_button3);
    g_ADCXMixerVolumeTable0 = nullptr;
}

bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in) {
    return _wren4hdmi_common_::WriteVolume(mcu, in.channel, g_ADCXMixerVolumeTable0, in.volume, false, __FUNCTION__);
}

}  // namespace _wren4hdmi_v12_detail_

// WREN1PEBBLE2: the LEDs go through a cache that the daemon's tick sends;
// codec channel 0 goes through table F, channel 1 through table G.
#include <cstring>

#include "HI3531ASOC_MCU.h"
#include "PEBBLE.h"
#include "register_file.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _wren1pebble2_v10_detail_ {

using namespace _board_detail_;
typedef HISILICON_INTERFACE Image;

// SetLED and SetLEDStatus change this wanted state only. The second array goes along with it to
// the shared code in Idle and UpdateLEDStates.
uint8_t s_NextLEDStates[20] = {};
uint8_t s_LEDStates[20] = {};
const unsigned char* g_ADCXMixerVolumeTable = nullptr;
const unsigned char* g_DACXMixerVolumeTable = nullptr;

namespace {

// LED k sits in MCU LED slot kLEDSlot[k].
const uint8_t kLEDSlot[4] = {0, 1, 2, 3};
// Channels 3 and 8 share slot 8; no channel reaches slot 6.
const _dune_family_::FPGASlotMap kFPGASlot = {0, 1, 7, 8, 2, 3, 4, 5, 8};
static_assert(sizeof s_NextLEDStates == sizeof(Image::LED), "the cache is the LED block");

// Clears the wanted state and calls UpdateLEDStates at once, without waiting for the next Idle.
void ClearLEDStates() {
    memset(s_NextLEDStates, 0, sizeof s_NextLEDStates);
    UpdateLEDStates();
}

// Start-up data for the shared Run: four LEDs, each codec table paired with the address of the
// pointer that SetVolume reads, and this board's own operations. The LED callback goes through
// SetLED, which ignores the MCU and changes just the cache, so ClearLEDStates is supplied as well
// to bring about the update.
const _dune_family_::StartUp kStartUp = {
    4, [](HI3531ASOC_MCU& mcu, int index) { return SetLED(mcu, index, LED{}); },
    {&g_ADCXMixerVolumeTable, VolumeTable::F}, {&g_DACXMixerVolumeTable, VolumeTable::G},
    SetFPGAVolume, SetVolume, ClearLEDStates,
};

}  // namespace

void Run(HI3531ASOC_MCU& mcu) { _dune_family_::Run<Image>(mcu, kStartUp); }

void Stop() {}

void Idle() { _dune_family_::IdleLEDs<Image>(s_NextLEDStates, s_LEDStates); }

void UpdateLEDStates() { _dune_family_::UpdateLEDs<Image>(s_NextLEDStates, s_LEDStates); }

bool SetVideoInput(HI3531ASOC_MCU& mcu, int index, int source) {
    return _dune_family_::SetVideoInput<Image>(mcu, index, source);
}

bool SetVideoProcAmp(HI3531ASOC_MCU& mcu, const SET_VIDEO_PROC_AMP_IN& in) {
    // The mask keeps the block at 0 or 1 for any input: 2 selects block 0 and 3 selects block 1.
    return _dune_family_::SetVideoProcAmp<Image>(mcu, in.input & 1, in);
}

bool GetKeyStatus(HI3531ASOC_MCU& mcu, uint8_t* keys) { return _dune_family_::GetKeyStatus<Image>(mcu, keys); }

// True means that the request was cached, not that the LEDs have been written; the MCU argument is
// unused.
bool SetLEDStatus(HI3531ASOC_MCU&, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in) {
    _dune_family_::CacheBacklight<Image>(s_NextLEDStates, kLEDSlot, in);
    return true;
}

bool SetLED(HI3531ASOC_MCU&, int index, const LED& led) {
    return _dune_family_::CacheLED<Image>(s_NextLEDStates, kLEDSlot, index, led.value);
}

bool SetVolume(HI3531ASOC_MCU& mcu, int channel, int volume) {
    if (!NotNegative(channel, "channel", __FUNCTION__)) return false;
    // Channel 3 becomes 1 and uses table G. The sign check comes first because -1 % 2 is -1, which
    // would pick table G with a negative channel.
    const int c = channel % 2;
    return _dune_family_::SetCodecVolume<Image>(mcu, c, c == 0 ? g_ADCXMixerVolumeTable : g_DACXMixerVolumeTable,
                                                volume);
}

// Uses the same slot map as GetFPGAVolumeDetect, so a channel's volume and meter stay matched:
// channel 2 maps to slot 7 in both.
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume) {
    return _dune_family_::SetFPGAVolume<Image>(mcu, kFPGASlot, channel, volume);
}

bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, int channel, int* meter) {
    return _dune_family_::GetFPGAVolumeDetect<Image>(mcu, kFPGASlot, channel, meter);
}

// The channel is ignored, so calls for different channels all hand the same request to the shared
// code and the last value wins.
bool SetAudioInput(HI3531ASOC_MCU& mcu, int, int value) {
    return _dune_family_::SetAudioInput<Image>(mcu, value, "MICInput");
}

bool SetNoiseGate(HI3531ASOC_MCU& mcu, int channel, int level, int mode) {
    return _dune_family_::SetNoiseGate<Image>(mcu, channel, level, mode);
}

}  // namespace _wren1pebble2_v10_detail_

/*
 * Drives the board MCU through its register map: a setter fills one field of a local
 * HISILICON_INTERFACE, passes image and field to WriteField and returns the result. Run walks a
 * revision's step list and calls these setters, or the revision's own functions for LEDs and
 * microphone inputs. The volume table, the GPIO12_2 pin and the buttons live in globals that Run
 * fills and Stop clears. A step list must load the volume table before it resets the volumes.
 */
#include "wren4sdi_common.h"

#include <cstring>

#include "ZzUtils.h"
#include "board_steps.h"
#include "led_slots.h"
#include "register_file.h"
#include "register_values.h"
#include "volume_tables.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _wren4sdi_common_ {

using namespace _board_detail_;

_helper_detail_::GPIOButton* g_button0 = nullptr;
_helper_detail_::GPIOButton* g_button1 = nullptr;
_helper_detail_::GPIOButton* g_button2 = nullptr;
_helper_detail_::GPIOButton* g_button3 = nullptr;
// Null until InitializeADCXMixerVolumeTable has run and again after Stop; SetVolume treats null as
// not ready and sends nothing.
const unsigned char* g_ADCXMixerVolumeTable0 = nullptr;
Pinpoke* g_gpio12_2 = nullptr;

namespace {

const InputSource kInputs[] = {{3, kSDI}, {2, kSDI}, {1, kSDI}, {0, kSDI}};
const FormatLayout kFormats = {4, kInputs, 4, false};
const ResolutionRules kRules = {&kSizesR1, true, false};

const int kCodecChannels = 5;
const int kMICInputs = 5;

// The pin-mux register of SoC pin GPIO12_2: 1 gives the pin its GPIO function.
const int kGPIO12_2Mux = 0x120F00E4;
const unsigned kGPIO12_2Function = 1;
const uint32_t kGPIO12_2Group = 12;
const uint32_t kGPIO12_2Mask = 1u << 2;

void ConfigureGPIO12_2(const char* where) {
    __log_print_debug("Configure GPIO12_2");
    ZzUtils::writel(kGPIO12_2Mux, kGPIO12_2Function);
    // Frees the pin of an earlier Run; on the first one the pointer is null and delete does
    // nothing.
    delete g_gpio12_2;
    g_gpio12_2 = new Pinpoke;
    g_gpio12_2->mGroup = kGPIO12_2Group;
    g_gpio12_2->mMask = kGPIO12_2Mask;
    if (!g_gpio12_2->Create()) __log_print_error("%s(%d): g_gpio12_2->Create failed", where, __LINE__);
    g_gpio12_2->SetOutput();
}

}  // namespace

_mcu_info_t::_mcu_info_t() { memset(resolution, 0, sizeof resolution); }

// A revision with its own record decoder passes it as parse and still gets the input order of
// kFormats.
bool ReadFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats, RESOLUTION* block, const char* where,
                 ResolutionParser parse) {
    return GetAllFormats(mcu, formats, kFormats, block, parse, where);
}

// The input number is ignored because one rule set serves all four inputs; the parameter is there
// to fit ResolutionParser.
void ParseMCUResolution(int, const RESOLUTION& record, TARNInputFormat& format) {
    ParseResolution(record, kRules, format);
}

bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    HISILICON_INTERFACE image;
    return ReadFormats(mcu, formats, image.resolution, __FUNCTION__);
}

bool WriteLEDs(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in, const char* where) {
    HISILICON_INTERFACE image;
    ArrangeLEDs(in, image.led);
    return WriteField(mcu, image, image.led, where);
}

bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in) {
    return WriteLEDs(mcu, in, __FUNCTION__);
}

bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led) {
    HISILICON_INTERFACE image;
    return SendLEDSlot(mcu, image, image.led, index, led.value, __FUNCTION__);
}

// The cast keeps the low eight bits, so a mask of 0x1FF goes out as 0xFF.
bool SetAudioMixerMask(HI3531ASOC_MCU& mcu, int mask) {
    HISILICON_INTERFACE image;
    image.AudioMixer = static_cast<uint8_t>(mask);
    return WriteField(mcu, image, image.AudioMixer, __FUNCTION__);
}

bool SetAudioMixerMask(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN& in) {
    __log_print_debug("Audio Mixer Mask = %08x", in.mask);
    HISILICON_INTERFACE image;
    image.AudioMixer = in.mask;
    return WriteField(mcu, image, image.AudioMixer, __FUNCTION__);
}

bool SetSDIVOFPS(HI3531ASOC_MCU& mcu, int fps) {
    HISILICON_INTERFACE image;
    image.VideoOutMode = SDIVOFPSByte(SDIRate::LowRate, fps);
    return WriteField(mcu, image, image.VideoOutMode, __FUNCTION__);
}

// Shares register 134 with SetSDIVOFPS, so a later call to either replaces what the other wrote.
bool SetVideoOutMode(HI3531ASOC_MCU& mcu, int mode) {
    __log_print_debug("VideoOutMode = %d", mode);
    HISILICON_INTERFACE image;
    image.VideoOutMode = static_cast<uint8_t>(mode);
    return WriteField(mcu, image, image.VideoOutMode, __FUNCTION__);
}

bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in) {
    HISILICON_INTERFACE image;
    if (!InField(in.channel, kCodecChannels, "channel", __FUNCTION__)) return false;
    if (!g_ADCXMixerVolumeTable0) {
        __log_print_error("%s(%d): unexpected value, volume table = NULL", __FUNCTION__, __LINE__);
        return false;
    }
    // The volume is an index from 0 to 255 into the table, and the byte found there is what goes
    // out: channel 2 uses register 128 + 2 = 130.
    image.Volume[in.channel] = g_ADCXMixerVolumeTable0[in.volume];
    return WriteField(mcu, image, image.Volume[in.channel], __FUNCTION__);
}

bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, int source, int volume) {
    HISILICON_INTERFACE image;
    // Masking wraps the source instead of rejecting it: 9 lands in slot 1. The reference makes the
    // byte handed to WriteField the one inside image.
    uint8_t& slot = image.AudioMixerVolume[source & 7];
    slot = static_cast<uint8_t>(volume);
    return WriteField(mcu, image, slot, __FUNCTION__);
}

bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE& in) {
    HISILICON_INTERFACE image;
    // The size is the destination's 8 bytes, so volumes 8 to 15 of the property are ignored;
    // copying all 16 would run over MICInput and past the image.
    memcpy(image.AudioMixerVolume, in.volume, sizeof image.AudioMixerVolume);
    return WriteField(mcu, image, image.AudioMixerVolume, __FUNCTION__);
}

// The caller must keep channel within 0 to 4, as it indexes MICInput directly; channel 4 is
// register 147, the last of the map.
bool WriteMICInput(HI3531ASOC_MCU& mcu, int channel, uint8_t value, const char* where) {
    HISILICON_INTERFACE image;
    image.MICInput[channel] = value;
    return WriteField(mcu, image, image.MICInput[channel], where);
}

void Run(HI3531ASOC_MCU& mcu, const Revision& revision) {
    for (size_t i = 0; i < revision.count; ++i) {
        switch (revision.steps[i]) {
        case Step::ResetLED:
            // Step is qualified because this namespace has its own enum of that name with
            // different values, and AnnounceStep takes the shared one.
            AnnounceStep(_board_detail_::Step::ResetLED);
            revision.setLEDStatus(mcu, TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN());
            break;
        case Step::ResetAudioMixer:
            AnnounceStep(_board_detail_::Step::ResetAudioMixer);
            SetAudioMixerMask(mcu, TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN{0xFF});
            break;
        case Step::ResetAudioMixerSourceVolume: {
            AnnounceStep(_board_detail_::Step::ResetAudioMixerSourceVolume);
            TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE volumes = {};
            memset(volumes.volume, 128, 8);
            SetAudioMixerSourceVolume(mcu, volumes);
            break;
        }
        case Step::InitializeADCXMixerVolumeTable:
            AnnounceStep(_board_detail_::Step::InitializeADCXMixerVolumeTable);
            g_ADCXMixerVolumeTable0 = GetVolumeTable(VolumeTable::A);
            break;
        case Step::ResetVolume:
            AnnounceStep(_board_detail_::Step::ResetVolume);
            for (int channel = 0; channel < kCodecChannels; ++channel) SetVolume(mcu, SET_VOLUME_IN{channel, 128});
            break;
        case Step::ConfigureGPIO12_2:
            // Logs its own text, as the shared Step enum has no entry for this pin.
            ConfigureGPIO12_2(revision.where);
            break;
        case Step::ResetMICInput:
            AnnounceStep(_board_detail_::Step::ResetMICInput);
            for (int channel = 0; channel < kMICInputs; ++channel)
                revision.setMICInput(mcu, SET_MIC_INPUT_IN{channel, 1});
            break;
        case Step::SetupGPIOButtons:
            SetupGPIOButtons(g_button0, g_button1, g_button2, g_button3, revision.where);
            break;
        }
    }
}

// Works after any step list, and twice in a row: null buttons are skipped, deleting a null pin
// does nothing, and the pointers end up null.
void Stop() {
    ReleaseGPIOButtons(g_button0, g_button1, g_button2, g_button3);
    delete g_gpio12_2;  // its destructor gives the mappings back
    g_gpio12_2 = nullptr;
    g_ADCXMixerVolumeTable0 = nullptr;
}

}  // namespace _wren4sdi_common_

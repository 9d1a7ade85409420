/*
 * Turns each operation of the four-input boards into a write of one field of the MCU's register
 * file. A method declares a scratch HISILICON_INTERFACE, fills the one field it needs and passes
 * both to a write helper, so the struct's layout supplies the register offsets. The scratch image
 * starts uninitialised and is not a copy of the MCU's state. No state is kept here: the volume
 * tables belong to the callers, and ResetAudio fills them before it calls back into the revision's
 * own setters.
 */
#include "wren4hdmi_common.h"

#include <cstring>

#include "board_steps.h"
#include "led_slots.h"
#include "register_file.h"
#include "register_values.h"
#include "volume_tables.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _wren4hdmi_common_ {

using namespace _board_detail_;

namespace {

const InputSource kInputs[] = {{3, kHDMI}, {2, kHDMI}, {1, kHDMI}, {0, kHDMI}};
const ResolutionRules kRules = {&kSizesR1, true, false};

// Mixer source s sits in slot kMixerSlot[s].
const uint8_t kMixerSlot[8] = {0, 1, 2, 3, 7, 6, 5, 4};

// The mixer property's high nibble reaches the MCU reversed: bits 4-7 of the
// register are bits 7-4 of the mask.
uint8_t MixerRegister(uint8_t mask) {
    // Mask 0x31 becomes 0xC1: bit 5 moves to bit 6, bit 4 to bit 7, and the low nibble stays. This
    // matches kMixerSlot, where sources 4 to 7 sit in slots 7 to 4.
    return (mask & 0x0F) | (mask & 0x80) >> 3 | (mask & 0x40) >> 1 | (mask & 0x20) << 1 | (mask & 0x10) << 3;
}

}  // namespace

// The extern declaration in the header gives this const external linkage; without it the name
// would be local to this source.
const FormatLayout kFormats = {4, kInputs, 4, false};

bool ReadFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats, ResolutionParser parse) {
    // Serves only as the buffer for the resolution block.
    HISILICON_INTERFACE image;
    return GetAllFormats(mcu, formats, kFormats, image.resolution, parse, "OnGetAllFormats");
}

bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    return ReadFormats(mcu, formats, ParseMCUResolution);
}

// The input number is ignored because all four inputs are parsed by the same rules.
void ParseMCUResolution(int, const RESOLUTION& record, TARNInputFormat& format) {
    ParseResolution(record, kRules, format);
}

// Sends the whole block of 13 slots of 8 bytes, so it replaces the state of all LEDs at once;
// SetLED handles a single slot.
bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in) {
    HISILICON_INTERFACE image;
    ArrangeLEDs(in, image.led);
    return WriteField(mcu, image, image.led, __FUNCTION__);
}

bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led) {
    HISILICON_INTERFACE image;
    return SendLEDSlot(mcu, image, image.led, index, led.value, __FUNCTION__);
}

// Takes the mask already in register order: 0x10 sets register bit 4 here, while the property
// overload below turns the same mask into 0x80.
bool SetAudioMixerMask(HI3531ASOC_MCU& mcu, int mask) {
    HISILICON_INTERFACE image;
    image.AudioMixer = static_cast<uint8_t>(mask);
    return WriteField(mcu, image, image.AudioMixer, __FUNCTION__);
}

bool SetAudioMixerMask(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN& in) {
    // Logs the mask as the property gave it, before the high nibble is reversed.
    __log_print_debug("Audio Mixer Mask = %08x", in.mask);
    HISILICON_INTERFACE image;
    image.AudioMixer = MixerRegister(in.mask);
    return WriteField(mcu, image, image.AudioMixer, __FUNCTION__);
}

bool SetSDIVOFPS(HI3531ASOC_MCU& mcu, int fps) {
    HISILICON_INTERFACE image;
    image.VideoOutMode = SDIVOFPSByte(SDIRate::FourStep, fps);
    return WriteField(mcu, image, image.VideoOutMode, __FUNCTION__);
}

bool SetVideoProcAmp(HI3531ASOC_MCU& mcu, const SET_VIDEO_PROC_AMP_IN& in) {
    HISILICON_INTERFACE image;
    // The input wraps at four, so 5 addresses slot 1. The reference covers just the four ProcAmp
    // bytes and leaves out the source byte before them.
    auto& procAmp = image.videosource[in.input & 3].ProcAmp;
    memcpy(procAmp, in.value, sizeof procAmp);
    return WriteField(mcu, image, procAmp, __FUNCTION__);
}

bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, int source, int volume) {
    HISILICON_INTERFACE image;
    // Source wraps at eight and is then mapped: 5 goes to slot 6, and so does 13.
    uint8_t& slot = image.AudioMixerVolume[kMixerSlot[source & 7]];
    slot = static_cast<uint8_t>(volume);
    return WriteField(mcu, image, slot, __FUNCTION__);
}

bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE& in) {
    HISILICON_INTERFACE image;
    // kMixerSlot holds each slot number once, so the loop fills all eight bytes before the block
    // is sent.
    for (int k = 0; k < 8; ++k) image.AudioMixerVolume[kMixerSlot[k]] = in.volume[k];
    return WriteField(mcu, image, image.AudioMixerVolume, __FUNCTION__);
}

// The volume is an index, not the value sent: the register receives table[volume]. As volume can
// be 0 to 255, the table must have 256 entries.
bool WriteVolume(HI3531ASOC_MCU& mcu, int channel, const unsigned char* table, uint8_t volume, bool log,
                 const char* where) {
    HISILICON_INTERFACE image;
    if (!InField(channel, 5, "channel", where)) return false;
    if (!table) {
        __log_print_error("%s(%d): unexpected value, volume table = NULL", where, __LINE__);
        return false;
    }
    // A reference into the image, because the register offset comes from the field's position:
    // channel 2 is at 148 + 2 = 150.
    uint8_t& reg = image.Volume[channel];
    reg = table[volume];
    if (log)
        __log_print_debug("SetVolume(%d) = %d (Volume=0x%X offset=%d)", channel, volume, reg,
                          FieldOffset(image, reg));
    return WriteField(mcu, image, reg, where);
}

bool WriteFoldedVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in, const unsigned char* table0,
                       const unsigned char* table1, bool log, const char* where) {
    // Must precede the remainder, since C++ keeps the sign: -1 % 5 is -1. Channel 7 folds to 2 and
    // uses table0; channel 9 folds to 4 and uses table1.
    if (!NotNegative(in.channel, "channel", where)) return false;
    const int channel = in.channel % 5;
    return WriteVolume(mcu, channel, channel == 4 ? table1 : table0, in.volume, log, where);
}

// The slot is not checked here; callers must reduce it to 0-3 first.
bool WriteMICInput(HI3531ASOC_MCU& mcu, int slot, uint8_t value, const char* where) {
    __log_print_debug("SetMICInput(%d) = %d", slot, value);
    HISILICON_INTERFACE image;
    image.MICInput[slot] = value;
    return WriteField(mcu, image, image.MICInput[slot], where);
}

void ResetBoard(HI3531ASOC_MCU& mcu) {
    SetHDCPSwitch(mcu, "Run");
    AnnounceStep(Step::ResetLED);
    SetLEDStatus(mcu, TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN());
    AnnounceStep(Step::ResetVideoProcAmp);
    for (int i = 0; i < 4; ++i) SetVideoProcAmp(mcu, SET_VIDEO_PROC_AMP_IN{i, {0x80, 0x80, 0x80, 0x80}});
    AnnounceStep(Step::ResetAudioMixer);
    // All bits set reads the same after the nibble reversal.
    SetAudioMixerMask(mcu, TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN{0xFF});
}

// The two table references must be the variables that setVolume reads, because they are filled
// here just before it is called. Results of the individual steps are not examined.
void ResetAudio(HI3531ASOC_MCU& mcu, const unsigned char*& table0, const unsigned char*& table1,
                bool (*setMICInput)(HI3531ASOC_MCU&, const SET_MIC_INPUT_IN&),
                bool (*setVolume)(HI3531ASOC_MCU&, const SET_VOLUME_IN&), int codecChannels) {
    AnnounceStep(Step::ResetAudioMixerSourceVolume);
    TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE volumes = {};
    memset(volumes.volume, 128, 8);
    SetAudioMixerSourceVolume(mcu, volumes);
    AnnounceStep(Step::InitializeADCXMixerVolumeTable);
    table0 = GetVolumeTable(VolumeTable::B);
    table1 = GetVolumeTable(VolumeTable::C);
    AnnounceStep(Step::ResetMICInput);
    // Passes channels 0 to 4 although the register file has four MICInput bytes, so the callback
    // has to map the channel to a slot itself.
    for (int channel = 0; channel < 5; ++channel) setMICInput(mcu, SET_MIC_INPUT_IN{channel, 1});
    AnnounceStep(Step::ResetCS42L51Volume);
    for (int channel = 0; channel < codecChannels; ++channel)
        setVolume(mcu, SET_VOLUME_IN{channel, static_cast<uint8_t>(CS42L51StartVolume(channel))});
}

}  // namespace _wren4hdmi_common_

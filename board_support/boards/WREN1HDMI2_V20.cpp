// WREN1HDMI2_V20.
#include <cstring>

#include "HI3531ASOC_MCU.h"
#include "WREN1HDMI.h"
#include "board_steps.h"
#include "register_file.h"
#include "volume_tables.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _wren1hdmi2_v20_detail_ {

using namespace _board_detail_;

// Both are null until Run loads them, and SetVolume refuses to write while the one it needs is
// null.
const unsigned char* g_ADCXMixerVolumeTable0 = nullptr;
const unsigned char* g_ADCXMixerVolumeTable1 = nullptr;

namespace {

// This package's messages name its header.
const char* const kWhere = "board_support/WREN1HDMI2_V20";

const InputSource kInput[] = {{0, kHDMI}};
const FormatLayout kFormats = {1, kInput, 1, false};
const ResolutionRules kRules = {&kSizesR5, false, true};

const int kCodecChannels = 2;
const int kMICInputs = 4;

}  // namespace

void Run(HI3531ASOC_MCU& mcu) {
    AnnounceStep(Step::InitializeADCXMixerVolumeTable);
    g_ADCXMixerVolumeTable0 = GetVolumeTable(VolumeTable::B);
    g_ADCXMixerVolumeTable1 = GetVolumeTable(VolumeTable::C);
    AnnounceStep(Step::ResetCS42L51Volume);
    // The tables have to be loaded before this loop, since SetVolume looks each value up in them.
    // Its result is not checked, so a failed channel does not keep the other from being tried.
    for (int channel = 0; channel < kCodecChannels; ++channel)
        SetVolume(mcu, SET_VOLUME_IN{channel, static_cast<uint8_t>(CS42L51StartVolume(channel))});
}

void Stop() {}

bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    HISILICON_INTERFACE image;
    return GetAllFormats(mcu, formats, kFormats, &image.resolution, ParseMCUResolution, kWhere);
}

void ParseMCUResolution(int, const RESOLUTION& record, TARNInputFormat& format) {
    ParseResolution(record, kRules, format);
}

bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led) {
    HISILICON_INTERFACE image;
    return SendLEDSlot(mcu, image, image.led, index, led.value, __FUNCTION__);
}

// Nothing is stored unless the whole read succeeded.
bool GetKeyStatus(HI3531ASOC_MCU& mcu, unsigned char* keys) {
    // The keys arrive in a local image first, so a failed read leaves the caller's buffer alone.
    // On success 8 bytes are copied, and keys must have room for them.
    HISILICON_INTERFACE image;
    if (!mcu.Read(kRegisterFile, FieldOffset(image, image.KeyStatus), image.KeyStatus, sizeof image.KeyStatus))
        return false;
    memcpy(keys, image.KeyStatus, sizeof image.KeyStatus);
    return true;
}

bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in) {
    // Negative channels are refused before the reduction because % keeps the sign: -1 % 2 is -1,
    // which would index in front of Volume.
    if (!NotNegative(in.channel, "channel", __FUNCTION__)) return false;
    // Channel 3 becomes 1, which picks table C and register 57.
    const int channel = in.channel % kCodecChannels;
    const unsigned char* table = channel == 0 ? g_ADCXMixerVolumeTable0 : g_ADCXMixerVolumeTable1;
    if (!table) {
        __log_print_error("%s(%d): unexpected value, volume table = NULL", __FUNCTION__, __LINE__);
        return false;
    }
    HISILICON_INTERFACE image;
    // This has to be a reference into the image, because the register number is worked out from
    // the field's position there. A plain local copy would have no such position.
    uint8_t& reg = image.Volume[channel];
    reg = table[in.volume];
    __log_print_debug("SetVolume(%d) = %d (Volume=0x%X offset=%d)", channel, in.volume, reg, FieldOffset(image, reg));
    return WriteField(mcu, image, reg, __FUNCTION__);
}

bool SetMICInput(HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in) {
    if (!NotNegative(in.channel, "channel", __FUNCTION__)) return false;
    const int slot = in.channel % kMICInputs;
    __log_print_debug("SetMICInput(%d) = %d", slot, in.value);
    HISILICON_INTERFACE image;
    // One byte of the image is set and that same byte is passed on, so the rest can stay
    // uninitialised. Channel 6 gives slot 2, register 60.
    image.MICInput[slot] = in.value;
    return WriteField(mcu, image, image.MICInput[slot], __FUNCTION__);
}

}  // namespace _wren1hdmi2_v20_detail_

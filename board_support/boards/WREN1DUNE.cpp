// WREN1DUNE: the LEDs go through a cache that the daemon's tick sends; the
// codec volume goes through table E.
#include <cstring>

#include "DUNE.h"
#include "HI3531ASOC_MCU.h"
#include "register_file.h"

// Supplies this board's data to the shared _dune_family_ templates: its register image, LED and
// FPGA slot maps, volume table and start-up record. LED calls change s_NextLEDStates alone, and
// Idle and UpdateLEDStates hand that array and s_LEDStates to the shared code. The other setters
// go to the MCU at once, and the analog shifts are written here field by field.
#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _wren1dune_v10_detail_ {

using namespace _board_detail_;
typedef HISILICON_INTERFACE Image;

uint8_t s_NextLEDStates[64] = {};
uint8_t s_LEDStates[64] = {};
const unsigned char* g_ADCXMixerVolumeTable = nullptr;

namespace {

// LED k sits in MCU LED slot kLEDSlot[k].
const uint8_t kLEDSlot[8] = {0, 1, 2, 3, 7, 6, 5, 4};
// The entries are a permutation of 0 to 8, so no two channels share a slot. Volume and meter calls
// use this same map, which keeps a channel's meter and volume on one slot.
const _dune_family_::FPGASlotMap kFPGASlot = {2, 3, 4, 0, 1, 5, 6, 7, 8};
static_assert(sizeof s_NextLEDStates == sizeof(Image::LED), "the cache is the LED block");

enum ShiftType : uint8_t { kVGA = 0, kYUV = 1, kHorizontalPosition = 2 };

void ClearLEDStates() {
    memset(s_NextLEDStates, 0, sizeof s_NextLEDStates);
    UpdateLEDStates();
}

// The table pointer goes in by address so that Run can set it, and the empty braces leave the
// second codec table unused. LED{} is all zeros, and SetLED puts it in the cache only.
const _dune_family_::StartUp kStartUp = {
    8, [](HI3531ASOC_MCU& mcu, int index) { return SetLED(mcu, index, LED{}); },
    {&g_ADCXMixerVolumeTable, VolumeTable::E}, {},
    SetFPGAVolume, SetVolume, ClearLEDStates,
};

// The horizontal shift, then the vertical one; a failure ends it.
bool WriteShifts(HI3531ASOC_MCU& mcu, Image& image, uint8_t& h, uint8_t& v) {
    // h and v are references to members of image, so the field is passed in place and not as a
    // local copy. If the second write fails, the horizontal shift stays written.
    return WriteField(mcu, image, h, "SetAnalogVideoShift") && WriteField(mcu, image, v, "SetAnalogVideoShift");
}

}  // namespace

void Run(HI3531ASOC_MCU& mcu) { _dune_family_::Run<Image>(mcu, kStartUp); }

void Stop() {}

void Idle() { _dune_family_::IdleLEDs<Image>(s_NextLEDStates, s_LEDStates); }

void UpdateLEDStates() { _dune_family_::UpdateLEDs<Image>(s_NextLEDStates, s_LEDStates); }

bool SetVideoInput(HI3531ASOC_MCU& mcu, int index, int source) {
    return _dune_family_::SetVideoInput<Image>(mcu, index, source);
}

bool SetVideoProcAmp(HI3531ASOC_MCU& mcu, const SET_VIDEO_PROC_AMP_IN& in) {
    // The slot is fixed at 0 because video has one element; slot 1 would start at register 25, the
    // LED block.
    return _dune_family_::SetVideoProcAmp<Image>(mcu, 0, in);
}

bool GetKeyStatus(HI3531ASOC_MCU& mcu, uint8_t* keys) { return _dune_family_::GetKeyStatus<Image>(mcu, keys); }

bool SetLEDStatus(HI3531ASOC_MCU&, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in) {
    _dune_family_::CacheBacklight<Image>(s_NextLEDStates, kLEDSlot, in);
    return true;
}

bool SetLED(HI3531ASOC_MCU&, int index, const LED& led) {
    // Index 12 wraps to LED 4, which sits in slot 7, bytes 56 to 63 of the cache.
    return _dune_family_::CacheLED<Image>(s_NextLEDStates, kLEDSlot, index, led.value);
}

bool SetVolume(HI3531ASOC_MCU& mcu, int, int volume) {
    return _dune_family_::SetCodecVolume<Image>(mcu, 0, g_ADCXMixerVolumeTable, volume);
}

bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume) {
    return _dune_family_::SetFPGAVolume<Image>(mcu, kFPGASlot, channel, volume);
}

bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, int channel, int* meter) {
    return _dune_family_::GetFPGAVolumeDetect<Image>(mcu, kFPGASlot, channel, meter);
}

bool SetAudioInput(HI3531ASOC_MCU& mcu, int, int value) {
    return _dune_family_::SetAudioInput<Image>(mcu, value, "SelAudioInput");
}

bool SetNoiseGate(HI3531ASOC_MCU& mcu, int channel, int level, int mode) {
    return _dune_family_::SetNoiseGate<Image>(mcu, channel, level, mode);
}

bool SetAnalogVideoShift(HI3531ASOC_MCU& mcu, uint8_t type, int h, int v) {
    // The image is not initialised, so only the fields assigned below may be sent.
    Image image;
    // Only the low byte is kept: -1 becomes 0xFF and 300 becomes 0x2C.
    const uint8_t hb = static_cast<uint8_t>(h);
    const uint8_t vb = static_cast<uint8_t>(v);
    switch (type) {
    case kVGA:
        __log_print_debug("VGAHShift = 0x%X; VGAVShift = 0x%X", hb, vb);
        image.VGAHShift = hb;
        image.VGAVShift = vb;
        return WriteShifts(mcu, image, image.VGAHShift, image.VGAVShift);
    case kYUV:
        __log_print_debug("YUVHShift = 0x%X; YUVVShift = 0x%X", hb, vb);
        image.YUVHShift = hb;
        image.YUVVShift = vb;
        return WriteShifts(mcu, image, image.YUVHShift, image.YUVVShift);
    case kHorizontalPosition:
        image.VideoHPosition = hb;
        return WriteField(mcu, image, image.VideoHPosition, __FUNCTION__);
    default:
        // An unknown type also reports success, so the result does not tell the caller that
        // nothing was written.
        return true;
    }
}

}  // namespace _wren1dune_v10_detail_

// WREN2MINI: DUNE's register map; seven LEDs written at once, the codec
// volume as given.
#include <cstring>

#include "DUNE.h"
#include "HI3531ASOC_MCU.h"
#include "register_file.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _wren2mini_v10_detail_ {

using namespace _board_detail_;
typedef HISILICON_INTERFACE Image;

namespace {

// LED k sits in MCU LED slot kLEDSlot[k]; there is no LED 7, and index 7
// lands where LED 6 does. Slot 7 has no LED.
const uint8_t kLEDSlot[8] = {4, 5, 6, 3, 2, 1, 0, 0};
const int kLEDs = 7;

// Index 7 too: slot 0 is written twice. No volume table, no LED cache.
const _dune_family_::StartUp kStartUp = {
    8, [](HI3531ASOC_MCU& mcu, int index) { return SetLED(mcu, index, LED{}); }, {}, {}, SetFPGAVolume, SetVolume,
    nullptr,
};

}  // namespace

void Run(HI3531ASOC_MCU& mcu) { _dune_family_::Run<Image>(mcu, kStartUp); }

void Stop() {}

bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in) {
    Image image;
    memset(image.LED, 0, sizeof image.LED);
    _dune_family_::PlaceLEDs(in, kLEDSlot, kLEDs, image.LED[0], sizeof image.LED[0]);
    return WriteField(mcu, image, image.LED, __FUNCTION__);
}

bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led) {
    if (!NotNegative(index, "index", __FUNCTION__)) return false;
    const uint8_t* b = led.value;
    __log_print_debug("%s: idx=%d, {%d, %d, %d, %d, %d, %d, %d, %d }", __FUNCTION__, index, b[0], b[1], b[2], b[3],
                      b[4], b[5], b[6], b[7]);
    Image image;
    uint8_t(&slot)[8] = image.LED[kLEDSlot[index % 8]];
    memcpy(slot, led.value, sizeof slot);
    return SendField(mcu, image, slot);
}

bool SetVolume(HI3531ASOC_MCU& mcu, int, int volume) {
    Image image;
    uint8_t& reg = image.Volume[0];
    reg = static_cast<uint8_t>(volume);
    __log_print_debug("%s(%d, %d)", __FUNCTION__, 0, reg);
    return WriteField(mcu, image, reg, __FUNCTION__);
}

}  // namespace _wren2mini_v10_detail_

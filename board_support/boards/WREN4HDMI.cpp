// WREN4HDMI and WREN4HDMIQL, the first generation.
#include <cstddef>
#include <cstring>

#include "WREN4HDMI.h"
#include "board_steps.h"
#include "led_slots.h"
#include "register_file.h"

namespace _wren4hdmi_detail_ {

using namespace _board_detail_;

namespace {

// This package's messages name its header.
const char* const kWhere = "board_support/WREN4HDMI";

const ResolutionRules kRules = {&kSizesR2, true, false};

// The 44 bytes of info are there to place led at register 44. SetLEDStatus passes on only led, so
// the defaults that info's constructor sets are not sent.
struct HISILICON_INTERFACE {
    _mcu_info_t info;
    uint8_t led[5][5];
};
static_assert(offsetof(HISILICON_INTERFACE, led) == 44, "register map");

}  // namespace

// Gives the records defined contents before a read fills them.
_mcu_info_t::_mcu_info_t() {
    memset(resolution, 0, sizeof resolution);
    for (auto& group : input) {
        group.source = 0;
        memset(group.ProcAmp, 0x80, sizeof group.ProcAmp);
    }
}

void Run(HI3531ASOC_MCU& mcu) {
    SetHDCPSwitch(mcu, kWhere);
    AnnounceStep(Step::ResetLED);
    // Resets the LEDs with a default-constructed request through the same path as later changes; a
    // failure is ignored.
    SetLEDStatus(mcu, TARN_PROPERTY_WREN4SDI_LED_IN());
}

void Stop() {}

bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    // Only its resolution records are handed over to be filled; the input groups just complete the
    // register layout.
    _mcu_info_t info;
    return GetAllFormats(mcu, formats, _wren4hdmi_common_::kFormats, info.resolution, ParseMCUResolution, kWhere);
}

void ParseMCUResolution(int, const _mcu_resolution_t& record, TARNInputFormat& format) {
    ParseResolution(record, kRules, format);
}

bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_LED_IN& in) {
    HISILICON_INTERFACE image;
    // Fills the whole five-by-five block, which then goes out in one write.
    ArrangeLEDs(in, image.led);
    return WriteField(mcu, image, image.led, kWhere);
}

}  // namespace _wren4hdmi_detail_

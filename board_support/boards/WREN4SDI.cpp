// WREN4SDI and WREN4SDIQL, the first generation.
#include <cstddef>

#include "WREN4SDI.h"
#include "board_steps.h"
#include "led_slots.h"
#include "register_file.h"

namespace _wren4sdi_detail_ {

using namespace _board_detail_;

namespace {

// This package's messages name its header.
const char* const kWhere = "board_support/WREN4SDI";

// Reads a board's input formats and writes its LED registers. Run sends a default-built LED value
// through WriteLEDReq, which arranges it in a local register image and writes that field. No state
// is kept between calls, so Stop is empty.
struct HISILICON_INTERFACE {
    _mcu_info_t info;
    uint8_t led[5][5];
};
// If _mcu_info_t changes size, the build stops here instead of the LEDs moving to other registers.
static_assert(offsetof(HISILICON_INTERFACE, led) == 24, "register map");

}  // namespace

void Run(HI3531ASOC_MCU& mcu) {
    AnnounceStep(Step::ResetLED);
    WriteLEDReq(mcu, TARN_PROPERTY_WREN4SDI_LED_IN());
}

void Stop() {}

bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    _mcu_info_t info;
    return _wren4sdi_common_::ReadFormats(mcu, formats, info.resolution, kWhere);
}

void WriteLEDReq(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_LED_IN& in) {
    HISILICON_INTERFACE image;
    ArrangeLEDs(in, image.led);
    WriteField(mcu, image, image.led, kWhere);
}

}  // namespace _wren4sdi_detail_

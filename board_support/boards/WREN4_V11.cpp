// WREN4_V11.
#include "WREN4_V11.h"

#include <cstddef>
#include <cstring>

#include "board_steps.h"
#include "register_file.h"

namespace _wren4_v11_detail_ {

using namespace _board_detail_;

namespace {

// This package's messages name its header.
const char* const kWhere = "board_support/WREN4_V11";

// Reads the input formats of a board and writes its LED bytes. Run sets the HDCP switch, then
// sends a default-built LED value through SetLEDStatus. Formats are read through the resolution
// part of a local info block and parsed by ParseMCUResolution under kRules.
const InputSource kInputs[] = {{2, kHDMI}, {0, kHDMI}, {1, kHDMI}, {3, kHDMI}};
const FormatLayout kFormats = {4, kInputs, 4, false};
const ResolutionRules kRules = {&kSizesR2, true, false};

struct HISILICON_INTERFACE {
    _mcu_info_t info;
    uint8_t led[25];
};
// The info block fills registers 0 to 43, so the LEDs must start at 44; a change in its size stops
// the build.
static_assert(offsetof(HISILICON_INTERFACE, led) == 44, "register map");

}  // namespace

void Run(HI3531ASOC_MCU& mcu) {
    SetHDCPSwitch(mcu, kWhere);
    AnnounceStep(Step::ResetLED);
    SetLEDStatus(mcu, TARN_PROPERTY_WREN4_LED_VALUE());
}

void Stop() {}

bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    _mcu_info_t info;
    return GetAllFormats(mcu, formats, kFormats, info.resolution, ParseMCUResolution, kWhere);
}

void ParseMCUResolution(int, const _mcu_resolution_t& record, TARNInputFormat& format) {
    ParseResolution(record, kRules, format);
}

bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4_LED_VALUE& in) {
    HISILICON_INTERFACE image;
    // The length comes from the destination, so in.value must hold at least 25 bytes.
    memcpy(image.led, in.value, sizeof image.led);
    return WriteField(mcu, image, image.led, kWhere);
}

}  // namespace _wren4_v11_detail_

// WREN2_V10.
#include "WREN2.h"

#include <cstddef>

#include "register_file.h"
#include "register_values.h"

namespace _wren2_v10_detail_ {

using namespace _board_detail_;

namespace {

// Two six-byte records come first, which puts the flag at register 12.
struct HISILICON_INTERFACE {
    RESOLUTION resolution[2];
    uint8_t SDIVOFPS;  // the low-rate flag
};
static_assert(offsetof(HISILICON_INTERFACE, SDIVOFPS) == 12, "register map");

const InputSource kInputs[] = {{0, kSDI}, {1, kSDI}};
const FormatLayout kFormats = {2, kInputs, 2, false};
const ResolutionRules kRules = {&kSizesR1, true, false};

}  // namespace

// 60 is above the 30 frames per second limit, so start-up writes 0 to the flag.
void Run(HI3531ASOC_MCU& mcu) { SetSDIVOFPS(mcu, 60); }

void Stop() {}

bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    // Needs no initial values: it is the buffer for the records, and its layout supplies their
    // register offsets.
    HISILICON_INTERFACE image;
    return GetAllFormats(mcu, formats, kFormats, image.resolution, ParseMCUResolution, __FUNCTION__);
}

void ParseMCUResolution(int, const RESOLUTION& record, TARNInputFormat& format) {
    ParseResolution(record, kRules, format);
}

bool SetSDIVOFPS(HI3531ASOC_MCU& mcu, int fps) {
    HISILICON_INTERFACE image;
    // Only this byte is set and passed on, so the uninitialised records are never sent.
    image.SDIVOFPS = SDIVOFPSByte(SDIRate::LowRate, fps);
    return WriteField(mcu, image, image.SDIVOFPS, __FUNCTION__);
}

}  // namespace _wren2_v10_detail_

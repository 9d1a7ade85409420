// WREN4SDI_V11.
#include "WREN4SDI.h"

namespace _wren4sdi_v11_detail_ {

using namespace _wren4sdi_common_;

namespace {

// This package's messages name its header.
const char* const kWhere = "board_support/WREN4SDI_V11";

// Describes a board as a list of start-up steps plus its LED setter, and leaves the work to the
// shared code.
const Step kSteps[] = {Step::ResetLED, Step::SetupGPIOButtons};
// The null stands where V14 passes its SetMICInput; no step here resets microphone inputs.
const Revision kRevision = MakeRevision(kSteps, SetLEDStatus, nullptr, kWhere);

}  // namespace

void Run(HI3531ASOC_MCU& mcu) { _wren4sdi_common_::Run(mcu, kRevision); }

// Qualified because a plain Stop() would call itself.
void Stop() { _wren4sdi_common_::Stop(); }

bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    _mcu_info_t info;
    return ReadFormats(mcu, formats, info.resolution, kWhere);
}

bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in) {
    return WriteLEDs(mcu, in, kWhere);
}

}  // namespace _wren4sdi_v11_detail_

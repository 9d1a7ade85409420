// WREN1HDMI.
#include "WREN1HDMI.h"
#include "register_file.h"

namespace _wren1hdmi_detail_ {

using namespace _board_detail_;

namespace {

// This package's messages name its header.
const char* const kWhere = "board_support/WREN1HDMI";

// The block is read from register 2, so the signal at its offset 4 lands on register 6.
const int kBlockRegister = 2;

const InputSource kInput[] = {{0, kHDMI}};
const FormatLayout kFormats = {1, kInput, 1, false};
const ResolutionRules kRules = {&kSizesR5, true, false};

// Shared by OnGetAllFormats and ParseMCUResolution, so both apply the same rules. The input index
// is ignored because there is one input.
void ParseSignal(int, const _board_detail_::RESOLUTION& signal, TARNInputFormat& format) {
    ParseResolution(signal, kRules, format);
}

}  // namespace

void Run(HI3531ASOC_MCU&) {}

void Stop() {}

bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    RESOLUTION block;
    // A failed read returns before formats is touched, so the caller keeps whatever it passed in.
    if (!ReadRegisters(mcu, kRegisterFile, kBlockRegister, reinterpret_cast<uint8_t*>(&block), sizeof block, kWhere))
        return false;
    FillFormats(formats, kFormats, &block.signal, ParseSignal);
    return true;
}

void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format) {
    ParseSignal(input, record.signal, format);
}

}  // namespace _wren1hdmi_detail_

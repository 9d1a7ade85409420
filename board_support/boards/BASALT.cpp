// The key-and-LED boards: their shared operations, their data and globals,
// and BASALTB's FPGA audio path.
#include "BASALT.h"

#include <cstring>

#include "HI3531ASOC_MCU.h"
#include "board_steps.h"
#include "led_cache.h"
#include "register_file.h"

// Must stay above the include of log_printers.h, or the header would be read without the tag.
#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _basalt_common_ {

using namespace _board_detail_;

namespace {

const ResolutionRules kRules = {&kSizesR3, true, false};
const int kLEDs = 8;
// Eight LEDs of five bytes make the 40 bytes of each board's state arrays.
const int kLEDSize = 5;

// Finds an LED's five bytes through the board's slot table. On BASALTA LED 0 has slot 2, so its
// entry starts at byte 10, and LED 3 has slot 0 and starts at byte 0. The index must be 0 to 7,
// which both callers ensure.
uint8_t* LEDEntry(const Board& board, int led) { return board.nextLEDStates + kLEDSize * board.ledSlot[led]; }

}  // namespace

void Run(HI3531ASOC_MCU& mcu, const Board& board) {
    AnnounceStep(Step::ResetVideoProcAmp);
    // Puts the four values of each input at 0x80. The count comes from the board: one input for
    // BASALTA, two for the other boards.
    for (int i = 0; i < board.procAmpInputs; ++i)
        SetVideoProcAmp(mcu, SET_VIDEO_PROC_AMP_IN{i, {0x80, 0x80, 0x80, 0x80}});
    if (board.resetKeys) {
        __log_print_debug("Reset Keys");
        HISILICON_INTERFACE image;
        memset(image.KeyStatus, 0xFF, sizeof image.KeyStatus);
        SendField(mcu, image, image.KeyStatus);  // its result does not matter
    }
    AnnounceStep(Step::ResetLEDs);
    // The wanted states are cleared and flushed directly, not left to Idle. Both arrays are zero
    // when the program starts, so a comparison alone would find no change to send.
    memset(board.nextLEDStates, 0, kLEDStates);
    UpdateLEDStates(board);
}

void Stop() {}

// The LED setters only change nextLEDStates; this is the step that passes their changes on.
// Several changes between two calls go out in one update, and without a call to Idle they stay in
// memory.
void Idle(const Board& board) {
    if (LEDStatesChanged(board.nextLEDStates, board.LEDStates, kLEDStates, kLEDSize)) UpdateLEDStates(board);
}

// The image is there to name the field to be read, and ParseMCUResolution is handed over as the
// function that turns a record into a format.
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, const Board& board, std::vector<TARNInputFormat>& formats) {
    HISILICON_INTERFACE image;
    return GetAllFormats(mcu, formats, *board.formats, image.resolution, ParseMCUResolution, __FUNCTION__);
}

// The input number is ignored: one set of rules holds for each input and board here. The parameter
// stays so that the function can be passed to GetAllFormats.
void ParseMCUResolution(int, const RESOLUTION& record, TARNInputFormat& format) {
    ParseResolution(record, kRules, format);
}

bool SetVideoInput(HI3531ASOC_MCU& mcu, const SET_VIDEO_INPUT_IN& in) {
    HISILICON_INTERFACE image;
    // Checked before the index is used, since there are only two video sources. Unlike
    // SetVideoProcAmp, this refuses a wrong input instead of wrapping it.
    if (!InField(in.input, 2, "input", __FUNCTION__)) return false;
    uint8_t& source = image.videosource[in.input].source;
    source = in.source;
    return WriteField(mcu, image, source, __FUNCTION__);
}

bool SetVideoProcAmp(HI3531ASOC_MCU& mcu, const SET_VIDEO_PROC_AMP_IN& in) {
    __log_print_debug("VideoPropAmp[%d]: %d, %d, %d, %d", in.input, in.value[0], in.value[1], in.value[3],
                      in.value[2]);
    HISILICON_INTERFACE image;
    // The mask keeps the index at 0 or 1, so input 2 lands on input 0 and input 3 on input 1. The
    // reference keeps the field's full type, so that sizeof below gives the size of the whole
    // field.
    auto& procAmp = image.videosource[in.input & 1].ProcAmp;
    memcpy(procAmp, in.value, sizeof procAmp);
    return WriteField(mcu, image, procAmp, __FUNCTION__);
}

bool GetKeyStatus(HI3531ASOC_MCU& mcu, unsigned char* keys) {
    HISILICON_INTERFACE image;
    // Reads straight into the caller's buffer, which must have room for the whole KeyStatus field.
    return mcu.Read(kRegisterFile, FieldOffset(image, image.KeyStatus), keys, sizeof image.KeyStatus);
}

bool SetLEDStatus(const Board& board, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in) {
    for (int k = 0; k < kLEDs; ++k) {
        const uint8_t* block = in.led[k].value;
        // Five of the block's first six bytes are kept; byte 1 is left out. Nothing is sent here,
        // so the result is always true, and the change goes out with the next update.
        const uint8_t entry[kLEDSize] = {block[0], block[2], block[3], block[4], block[5]};
        memcpy(LEDEntry(board, k), entry, kLEDSize);
    }
    return true;
}

// A negative index would have a negative remainder: refused.
bool SetLED(const Board& board, int index, const LED& led) {
    if (!NotNegative(index, "index", __FUNCTION__)) return false;
    // Indexes past 7 wrap round: index 9 is LED 1, which on BASALTB has slot 2 and starts at byte
    // 10.
    memcpy(LEDEntry(board, index % kLEDs), led.value, kLEDSize);
    return true;
}

void UpdateLEDStates(const Board& board) {
    HISILICON_INTERFACE image;
    FlushLEDStates(board.nextLEDStates, board.LEDStates, kLEDStates, FieldOffset(image, image.led), __FUNCTION__);
}

}  // namespace _basalt_common_

namespace {

using _board_detail_::InputSource;
using _board_detail_::kHDMI;
using _board_detail_::kSDI;

// Both layouts below share this list and differ only in their third value, 1 against 2.
const InputSource kInputs[] = {{0, kHDMI}, {1, kSDI}};
const _board_detail_::FormatLayout kHDMIOnly = {2, kInputs, 1, false};  // reads both records
const _board_detail_::FormatLayout kHDMIAndSDI = {2, kInputs, 2, false};

// Each slot from 0 to 7 must appear exactly once in these tables, or two LEDs would overwrite each
// other's entry.
const uint8_t kBasaltALEDSlots[8] = {2, 3, 4, 0, 5, 6, 7, 1};
const uint8_t kBasaltBLEDSlots[8] = {1, 2, 3, 4, 0, 5, 6, 7};

}  // namespace

namespace _basalta_v10_detail_ {

// The states wanted and the states they are compared with. Their addresses go into kBoard, which
// is how the shared operations reach this board's own pair.
uint8_t s_NextLEDStates[40];
uint8_t s_LEDStates[40];

namespace {
// One video input to reset and no key reset at start-up, unlike the two boards below.
const _basalt_common_::Board kBoard = {&kHDMIOnly, kBasaltALEDSlots, 1, false, s_NextLEDStates, s_LEDStates};
}

void Run(HI3531ASOC_MCU& mcu) { _basalt_common_::Run(mcu, kBoard); }
void Idle() { _basalt_common_::Idle(kBoard); }
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    return _basalt_common_::OnGetAllFormats(mcu, kBoard, formats);
}
// The controller is not used, because setting an LED only changes memory.
bool SetLEDStatus(HI3531ASOC_MCU&, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in) {
    return _basalt_common_::SetLEDStatus(kBoard, in);
}
bool SetLED(HI3531ASOC_MCU&, int index, const LED& led) { return _basalt_common_::SetLED(kBoard, index, led); }
void UpdateLEDStates() { _basalt_common_::UpdateLEDStates(kBoard); }

}  // namespace _basalta_v10_detail_

namespace _basaltb_v11_detail_ {

uint8_t s_NextLEDStates[40];
uint8_t s_LEDStates[40];

namespace {

const _basalt_common_::Board kBoard = {&kHDMIAndSDI, kBasaltBLEDSlots, 2, true, s_NextLEDStates, s_LEDStates};

// FPGA channel c sets slot kFPGASlot[c]; channels 3 and 8 share slot 8, none has slot 6.
const uint8_t kFPGASlot[9] = {0, 1, 7, 8, 2, 3, 4, 5, 8};
// Must equal the length of kFPGASlot, as it is the bound checked before the table is indexed.
const int kFPGAChannels = 9;

}  // namespace

void Run(HI3531ASOC_MCU& mcu) { _basalt_common_::Run(mcu, kBoard); }
void Idle() { _basalt_common_::Idle(kBoard); }
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    return _basalt_common_::OnGetAllFormats(mcu, kBoard, formats);
}
bool SetLEDStatus(HI3531ASOC_MCU&, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in) {
    return _basalt_common_::SetLEDStatus(kBoard, in);
}
bool SetLED(HI3531ASOC_MCU&, int index, const LED& led) { return _basalt_common_::SetLED(kBoard, index, led); }
void UpdateLEDStates() { _basalt_common_::UpdateLEDStates(kBoard); }

bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume) {
    if (!_board_detail_::InField(channel, kFPGAChannels, "channel", __FUNCTION__)) return false;
    const int slot = kFPGASlot[channel];
    __log_print_debug("FPGA_Volume[%d] = %d", slot, volume % 256);
    _basalt_common_::HISILICON_INTERFACE image;
    uint8_t& reg = image.FPGA_Volume[slot];
    // Only the low byte is kept, so a volume of 300 is written as 44.
    reg = static_cast<uint8_t>(volume);
    return _board_detail_::WriteField(mcu, image, reg, __FUNCTION__);
}

bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, int channel, int* meter) {
    if (!_board_detail_::InField(channel, kFPGAChannels, "channel", __FUNCTION__)) return false;
    const int slot = kFPGASlot[channel];
    _basalt_common_::HISILICON_INTERFACE image;
    // A reference to the two-byte array keeps its length, so ReadField gets both bytes as one
    // field. For channel 2 this is slot 7.
    uint8_t(&bytes)[2] = image.FPGA_Volume_Detect[slot];
    if (!_board_detail_::ReadField(mcu, image, bytes, __FUNCTION__)) return false;
    // The caller must provide two ints. They are written only after a successful read and keep
    // their old values otherwise.
    meter[0] = bytes[0];
    meter[1] = bytes[1];
    __log_print_debug("FPGA_Volume_Detect[%d] = (%d,%d)", slot, meter[0], meter[1]);
    return true;
}

}  // namespace _basaltb_v11_detail_

namespace _coralndipoes_v11_detail_ {

uint8_t s_NextLEDStates[40];
uint8_t s_LEDStates[40];

namespace {
// The same settings as BASALTB, but with arrays of its own, so the two boards never share LED
// state.
const _basalt_common_::Board kBoard = {&kHDMIAndSDI, kBasaltBLEDSlots, 2, true, s_NextLEDStates, s_LEDStates};
}

void Run(HI3531ASOC_MCU& mcu) { _basalt_common_::Run(mcu, kBoard); }
void Idle() { _basalt_common_::Idle(kBoard); }
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    return _basalt_common_::OnGetAllFormats(mcu, kBoard, formats);
}
bool SetLEDStatus(HI3531ASOC_MCU&, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& in) {
    return _basalt_common_::SetLEDStatus(kBoard, in);
}
bool SetLED(HI3531ASOC_MCU&, int index, const LED& led) { return _basalt_common_::SetLED(kBoard, index, led); }
void UpdateLEDStates() { _basalt_common_::UpdateLEDStates(kBoard); }

}  // namespace _coralndipoes_v11_detail_

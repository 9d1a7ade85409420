/*
 * Drives the MCU of the five-input boards by writing short byte runs at offsets looked up in a
 * layout table. Most operations take their offsets from the Board passed in; the ProcAmp and
 * LED-block writes use the LYNX40 layout directly. A Run function must come before SetVolume,
 * because it sets the volume table that SetVolume reads and the matching Stop clears.
 * SetVideoInput and ParseMCUResolution are linked through vidsrc0: the source recorded by the
 * first decides how the second reports input 4.
 */
#include "lynx_common.h"

#include <cstring>
#include <string>

#include "HI3531ASOC_MCU.h"
#include "board_steps.h"
#include "led_cache.h"
#include "led_slots.h"
#include "register_file.h"
#include "volume_tables.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _lynx_common_ {

using namespace _board_detail_;

namespace {

const ResolutionRules kRules = {&kSizesR4, true, false};

const InputSource kInputs[] = {{3, kHDMI}, {2, kHDMI}, {1, kHDMI}, {0, kHDMI}, {4, kSDI}};
const int kSDIInput = 4;

const int kSlotSize = 5;     // a video-source slot: source, then four ProcAmp bytes; an LED
const int kInputSlots = 4;   // video-source slots
const int kFPGAChannels = 4;  // channel c sets FPGA slot 3 - c

// The SATA activity LED and lock pins of LYNX40: GPIO group 15.
const uint32_t kSataBank = 0x12240000;
// In both pins below dataOffset is four times mask: mask 2 goes with 8, mask 1 with 4. A new pin
// on this bank needs both values changed together.
struct SataPin {
    uint32_t mask;
    uint32_t dataOffset;
    const char* name;
};
const SataPin kSataLed = {2, 8, "g_led"};
const SataPin kSataLock = {1, 4, "g_lock"};

// The index is not checked. The FieldIndex constants fit every layout because all begin with those
// fields, but fpgaVolume may be -1 and must be a real index before it gets here.
const Field& FieldOf(const Board& board, int index) { return board.layout->fields[index]; }

void LogLayout(const Layout& layout, const char* heading, const char* ending) {
    std::string text = heading;
    char line[64];
    for (int i = 0; i < layout.count; ++i) {
        // snprintf cuts a line that exceeds the buffer, so a long field name shortens the log and
        // cannot overrun it.
        snprintf(line, sizeof line, "\n\t%s=%d, %d bytes", layout.fields[i].name, layout.fields[i].offset,
                 layout.fields[i].size);
        text += line;
    }
    __log_print_debug("%s%s", text.c_str(), ending);
}

// The steps after the LEDs: every input's ProcAmp 0x80, the volume table,
// channel 0's volume 128.
void ResetInputsAndVolume(HI3531ASOC_MCU& mcu, const Board& board) {
    AnnounceStep(Step::ResetVideoProcAmp);
    for (int i = 0; i < kInputSlots; ++i) SetVideoProcAmp(mcu, SET_VIDEO_PROC_AMP_IN{i, {0x80, 0x80, 0x80, 0x80}});
    AnnounceStep(Step::InitializeADCXMixerVolumeTable);
    // Has to come before SetVolume, which refuses to write while the table is null.
    board.volumeTable = GetVolumeTable(VolumeTable::B);
    AnnounceStep(Step::ResetVolume);
    SetVolume(mcu, board, SET_VOLUME_IN{0, 128});
}

// A failed Create is only logged, so the caller gets an object either way and owns it until
// ReleasePin.
_helper_detail_::GPIO* CreatePin(const SataPin& pin) {
    _helper_detail_::GPIO* gpio = new _helper_detail_::GPIO;
    gpio->mBase = kSataBank;
    gpio->mMask = pin.mask;
    gpio->mDataOffset = pin.dataOffset;
    if (!gpio->Create()) __log_print_error("%s(%d): %s->Create failed", "Run", __LINE__, pin.name);
    return gpio;
}

// Takes the pointer by reference so that the board's global itself becomes null; a second call
// then returns at the first test.
void ReleasePin(_helper_detail_::GPIO*& gpio) {
    if (!gpio) return;
    gpio->Destroy();
    delete gpio;
    gpio = nullptr;
}

}  // namespace

// Results of the register writes are not examined, so one failed step does not stop the rest of
// start-up. StopLynx40 must run before this is called again, since CreatePin's new objects replace
// the stored pointers.
void RunLynx40(HI3531ASOC_MCU& mcu, const Board& board) {
    LogLayout(*board.layout, "HISILICON_INTERFACE offsets:", "");
    SetHDCPSwitch(mcu, "Run");
    AnnounceStep(Step::ResetLED);
    SetLEDStatus(mcu, TARN_PROPERTY_WREN4SDI_LED_IN());
    ResetInputsAndVolume(mcu, board);
    __log_print_debug("Setup SATA LED/LOCK");
    _helper_detail_::GPIO* led = *board.sataLed = CreatePin(kSataLed);
    led->SetOutput();
    led->Write(0);
    (*board.sataLock = CreatePin(kSataLock))->SetInput();  // nothing reads it
}

// Frees the pins in the reverse order of their creation. With the table null, SetVolume fails
// until the next Run.
void StopLynx40(const Board& board) {
    ReleasePin(*board.sataLock);
    ReleasePin(*board.sataLed);
    board.volumeTable = nullptr;
}

void RunCached(HI3531ASOC_MCU& mcu, const Board& board) {
    __log_print_debug("%s %s...", board.runName, "Run");
    LogLayout(*board.layout, "=> HISILICON_INTERFACE offsets:", "\n\t");
    AnnounceStep(Step::ResetLEDs);
    // Clears only the array of next states; no LED register is written here, and LEDStates keeps
    // its contents for Idle to compare with.
    memset(board.nextLEDStates, 0, board.ledStates);
    ResetInputsAndVolume(mcu, board);
}

void StopCached(const Board& board) {
    __log_print_debug("%s %s...", board.stopName, "Stop");
    board.volumeTable = nullptr;
}

void Idle(const Board& board) {
    LEDStatesChanged(board.nextLEDStates, board.LEDStates, board.ledStates, kSlotSize);
}

bool ReadFormats(HI3531ASOC_MCU& mcu, const Board& board, std::vector<TARNInputFormat>& formats,
                 ResolutionParser parse) {
    const FormatLayout layout = {5, kInputs, 5, board.zeroFill};
    // Raw records live only for this call; what the parser makes of them goes into formats.
    RESOLUTION block[5];
    return GetAllFormats(mcu, formats, layout, block, parse, "OnGetAllFormats");
}

void ParseMCUResolution(const Board& board, int input, const RESOLUTION& record, TARNInputFormat& format) {
    ParseResolution(record, kRules, format);
    // Both corrections test the raw record, so setting nWidth to 720 does not disturb the
    // frame-rate test. An interlaced 1440 x 240 record with fps 60 becomes 60000 / 1001, about
    // 59.94, whatever vidsrc0 holds.
    if (input != kSDIInput || record.width != 1440) return;
    if (board.vidsrc0 == 1) format.nWidth = 720;
    if (record.height == 240 && format.bInterlaced) format.dFrameRate = record.fps * 1000.0 / 1001.0;
}

bool SetVideoInput(HI3531ASOC_MCU& mcu, const Board& board, const SET_VIDEO_INPUT_IN& in) {
    if (!InField(in.input, kInputSlots, "input", __FUNCTION__)) return false;
    if (in.input == board.trackedSlot) board.vidsrc0 = in.source;  // also when the write fails
    // The middle number is the tracked slot's source, which differs from the last one when another
    // slot is being set.
    if (board.logVideoInput)
        __log_print_info("rigman - SetVideoInput %d %d %d", in.input, board.vidsrc0, in.source);
    // One byte goes out, at the start of the slot: input 2 writes at offset + 10 and leaves the
    // four ProcAmp bytes after it alone.
    uint8_t source = in.source;
    return WriteRegisters(mcu, kRegisterFile, FieldOf(board, kVideoSource).offset + kSlotSize * in.input, &source,
                          1, __FUNCTION__);
}

bool SetVolume(HI3531ASOC_MCU& mcu, const Board& board, const SET_VOLUME_IN& in) {
    const Field& volume = FieldOf(board, kVolume);
    // The limit is the size of the layout's Volume field, one byte per channel, so it follows the
    // board.
    if (!InField(in.channel, volume.size, "index", __FUNCTION__)) return false;
    if (!board.volumeTable) {
        __log_print_error("%s(%d): unexpected value, volume table = NULL", __FUNCTION__, __LINE__);
        return false;
    }
    uint8_t code = board.volumeTable[in.volume];
    __log_print_debug("SetVolume %d %d => %d", in.channel, in.volume, code);
    return WriteRegisters(mcu, kRegisterFile, volume.offset + in.channel, &code, 1, __FUNCTION__);
}

bool SetLED(HI3531ASOC_MCU& mcu, const Board& board, int index, const LED& led) {
    const Field& leds = FieldOf(board, kLed);
    // The field size in whole slots is the limit: a field of 25 bytes takes index 0 to 4.
    if (!InField(index, leds.size / kSlotSize, "index", __FUNCTION__)) return false;
    uint8_t bytes[kSlotSize];
    memcpy(bytes, led.value, sizeof bytes);
    return WriteQuietly(mcu, leds.offset + kSlotSize * index, bytes, kSlotSize);
}

// The caller's buffer must hold the full size of the layout's key-status field; nothing here
// checks it.
bool GetKeyStatus(HI3531ASOC_MCU& mcu, const Board& board, unsigned char* keys) {
    const Field& status = FieldOf(board, kKeyStatus);
    return mcu.Read(kRegisterFile, status.offset, keys, status.size);
}

// Needs a layout that has an FPGA_Volume field. Channel 0 lands in slot 3 and channel 3 in slot 0;
// only the low eight bits of the volume are sent, so 300 is logged and written as 44.
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, const Board& board, int channel, int volume) {
    if (!InField(channel, kFPGAChannels, "channel", __FUNCTION__)) return false;
    const int slot = kFPGAChannels - 1 - channel;
    __log_print_debug("FPGA_Volume[%d] = %d", slot, volume % 256);
    uint8_t value = static_cast<uint8_t>(volume);
    return WriteRegisters(mcu, kRegisterFile, FieldOf(board, board.layout->fpgaVolume).offset + slot, &value, 1,
                          __FUNCTION__);
}

// Folds the input instead of refusing it: 5 addresses slot 1. The + 1 skips the slot's source
// byte, so the selected source survives.
bool SetVideoProcAmp(HI3531ASOC_MCU& mcu, const SET_VIDEO_PROC_AMP_IN& in) {
    const int slot = kLynx40Layout.fields[kVideoSource].offset + kSlotSize * (in.input & 3);  // in every layout
    uint8_t values[4];
    memcpy(values, in.value, sizeof values);
    return WriteRegisters(mcu, kRegisterFile, slot + 1, values, sizeof values, __FUNCTION__);
}

bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4SDI_LED_IN& in) {
    // Five slots of five bytes, sent as one 25-byte write, so the array must stay contiguous and
    // in MCU slot order.
    uint8_t slots[5][5];
    ArrangeLEDs(in, slots);
    return WriteRegisters(mcu, kRegisterFile, kLynx40Layout.fields[kLed].offset, &slots[0][0], sizeof slots,
                          __FUNCTION__);
}

}  // namespace _lynx_common_

// The LYNX and OTTER packages: their register files, their boards' data and
// globals, and OTTER50's OLED panel.
#include "LYNX.h"

#include <cstring>

#include "register_file.h"

// Binds three board packages to one set of shared routines. Each namespace owns its globals and a
// constant Board record, and most of its public functions only forward their arguments to
// _lynx_common_ with that record added. The record points at a Layout, the table of the board's
// register fields, so the boards differ mainly in data. LYNX40 has its own start and stop routines
// and two GPIO pins, while LYNX45 and OTTER50 use the cached pair, Idle and two LED state arrays.
// The OLED functions bypass the Board record and exchange packets with their device directly.
#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _lynx_common_ {

namespace {

// Each entry gives a name, a first register and a length. The offsets are written by hand and
// adjoin: led starts at 50 and takes 25 registers, so KeyStatus starts at 75. A changed length
// moves every offset after it.
const Field kLynx40Fields[] = {
    {"resolution", 0, 30}, {"videosource", 30, 20}, {"led", 50, 25},
    {"KeyStatus", 75, 8},  {"Volume", 83, 2},       {"Registers", 85, 20},  // not accessed
};

// The led length is 24 LEDs of 5 bytes, the same 120 as the package's two LED state arrays, so
// these sizes have to change together.
const Field kLynx45Fields[] = {
    {"resolution", 0, 30},   {"videosource", 30, 20},      {"led", 50, 120},
    {"KeyStatus", 170, 8},   {"Volume", 178, 3},           {"AudioMixer", 181, 1},
    {"AudioMixerVolume", 182, 8}, {"VideoOutMode", 190, 1}, {"FPGA_Detect_Interval", 191, 1},
    {"FPGA_Volume", 192, 18}, {"GV7601_REG6C", 210, 1},
};

// Registers 129 to 146 have no name.
const Field kOtter50Fields[] = {
    {"resolution", 0, 30},   {"videosource", 30, 20},      {"led", 50, 48},
    {"KeyStatus", 98, 8},    {"Volume", 106, 3},           {"AudioMixer", 109, 1},
    {"AudioMixerVolume", 110, 8}, {"VideoOutMode", 118, 1}, {"FPGA_Detect_Interval", 119, 1},
    {"FPGA_Volume", 120, 9}, {"GV7601_REG6C", 147, 1},
};

// This is an index into the field table, not a register number. FPGA_Volume is entry 9, counted
// from 0, in both tables, so an entry added or removed ahead of it in either one breaks the shared
// constant.
const int kFPGAVolume = 9;  // in the LYNX45 and OTTER50 fields

}  // namespace

// The middle number is the count of table entries, kept by hand. The -1 takes the place of the
// FPGA volume index, as this table has no such field.
const Layout kLynx40Layout = {kLynx40Fields, 6, -1};
const Layout kLynx45Layout = {kLynx45Fields, 11, kFPGAVolume};
const Layout kOtter50Layout = {kOtter50Fields, 11, kFPGAVolume};

}  // namespace _lynx_common_

namespace _lynx40_detail_ {

int g_vidsrc0 = 0;
const unsigned char* g_ADCXMixerVolumeTable0 = nullptr;
_helper_detail_::GPIO* g_led = nullptr;
_helper_detail_::GPIO* g_lock = nullptr;

namespace {
// The values go by position, so their order must follow Board's members. The LED cache pointers
// are null and the cache size is 0 here, while the two GPIO pointers are passed by address, which
// lets the shared code store into them.
const _lynx_common_::Board kBoard = {&_lynx_common_::kLynx40Layout, nullptr, nullptr, 3, false, false, 0,
                                     g_vidsrc0, g_ADCXMixerVolumeTable0, nullptr, nullptr, &g_led, &g_lock};
}

void Run(HI3531ASOC_MCU& mcu) { _lynx_common_::RunLynx40(mcu, kBoard); }
void Stop() { _lynx_common_::StopLynx40(kBoard); }
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    // ParseMCUResolution is handed over as a callback that takes no Board; the wrapper below puts
    // kBoard back in.
    return _lynx_common_::ReadFormats(mcu, kBoard, formats, ParseMCUResolution);
}
void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format) {
    _lynx_common_::ParseMCUResolution(kBoard, input, record, format);
}
bool SetVideoInput(HI3531ASOC_MCU& mcu, const SET_VIDEO_INPUT_IN& in) {
    return _lynx_common_::SetVideoInput(mcu, kBoard, in);
}
bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in) { return _lynx_common_::SetVolume(mcu, kBoard, in); }
bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led) { return _lynx_common_::SetLED(mcu, kBoard, index, led); }
bool GetKeyStatus(HI3531ASOC_MCU& mcu, unsigned char* keys) { return _lynx_common_::GetKeyStatus(mcu, kBoard, keys); }

}  // namespace _lynx40_detail_

namespace _lynx45_v10_detail_ {

int g_vidsrc0 = 0;
const unsigned char* g_ADCXMixerVolumeTable0 = nullptr;
uint8_t s_NextLEDStates[120];
uint8_t s_LEDStates[120];

namespace {
// sizeof yields 120 bytes here because the name is still an array; taken from a pointer it would
// give the pointer's size.
const _lynx_common_::Board kBoard = {&_lynx_common_::kLynx45Layout, "LYNX45 V10", "LYNX45_V10", 3, true, true,
                                     sizeof s_NextLEDStates, g_vidsrc0, g_ADCXMixerVolumeTable0, s_NextLEDStates,
                                     s_LEDStates, nullptr, nullptr};
}

void Run(HI3531ASOC_MCU& mcu) { _lynx_common_::RunCached(mcu, kBoard); }
void Stop() { _lynx_common_::StopCached(kBoard); }
void Idle() { _lynx_common_::Idle(kBoard); }
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    return _lynx_common_::ReadFormats(mcu, kBoard, formats, ParseMCUResolution);
}
void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format) {
    _lynx_common_::ParseMCUResolution(kBoard, input, record, format);
}
bool SetVideoInput(HI3531ASOC_MCU& mcu, const SET_VIDEO_INPUT_IN& in) {
    return _lynx_common_::SetVideoInput(mcu, kBoard, in);
}
bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in) { return _lynx_common_::SetVolume(mcu, kBoard, in); }
bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led) { return _lynx_common_::SetLED(mcu, kBoard, index, led); }
bool GetKeyStatus(HI3531ASOC_MCU& mcu, unsigned char* keys) { return _lynx_common_::GetKeyStatus(mcu, kBoard, keys); }
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume) {
    return _lynx_common_::SetFPGAVolume(mcu, kBoard, channel, volume);
}

}  // namespace _lynx45_v10_detail_

namespace _otter50_v10_detail_ {

int g_vidsrc0 = 0;
const unsigned char* g_ADCXMixerVolumeTable0 = nullptr;
uint8_t s_NextLEDStates[240];
uint8_t s_LEDStates[240];

namespace {

// The 0, where the LYNX boards have 3, agrees with the video-source slot that the header names for
// g_vidsrc0.
const _lynx_common_::Board kBoard = {&_lynx_common_::kOtter50Layout, "OTTER50", "OTTER50", 0, true, true,
                                     sizeof s_NextLEDStates, g_vidsrc0, g_ADCXMixerVolumeTable0, s_NextLEDStates,
                                     s_LEDStates, nullptr, nullptr};

const int kOledChannel = 0x62;
const int kPacketSize = 64;
const int kHeaderSize = 3;  // operation, index, channel
const uint8_t kGet = 0;
const uint8_t kSet = 1;

}  // namespace

void Run(HI3531ASOC_MCU& mcu) { _lynx_common_::RunCached(mcu, kBoard); }
void Stop() { _lynx_common_::StopCached(kBoard); }
void Idle() { _lynx_common_::Idle(kBoard); }
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    return _lynx_common_::ReadFormats(mcu, kBoard, formats, ParseMCUResolution);
}
void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format) {
    _lynx_common_::ParseMCUResolution(kBoard, input, record, format);
}
bool SetVideoInput(HI3531ASOC_MCU& mcu, const SET_VIDEO_INPUT_IN& in) {
    return _lynx_common_::SetVideoInput(mcu, kBoard, in);
}
bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in) { return _lynx_common_::SetVolume(mcu, kBoard, in); }
bool SetLED(HI3531ASOC_MCU& mcu, int index, const LED& led) { return _lynx_common_::SetLED(mcu, kBoard, index, led); }
bool GetKeyStatus(HI3531ASOC_MCU& mcu, unsigned char* keys) { return _lynx_common_::GetKeyStatus(mcu, kBoard, keys); }
bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume) {
    return _lynx_common_::SetFPGAVolume(mcu, kBoard, channel, volume);
}

bool SetOledProperty(HI3531ASOC_MCU& mcu, int index, int channel, int size, uint8_t* data) {
    __log_print_info("[%s] index %d, channel %d, size %d", __FUNCTION__, index, channel, size);
    // The limit passed is 64 - 3 + 1 = 62, one more than the largest payload: 61 data bytes and
    // the 3-byte header just fill the packet. The check must come before the memcpy, where a
    // negative size would turn into a huge size_t.
    if (!_board_detail_::InField(size, kPacketSize - kHeaderSize + 1, "size", __FUNCTION__)) return false;
    // Only the low bytes of index and channel are sent, so 0x101 goes out as 1.
    uint8_t packet[kPacketSize] = {kSet, static_cast<uint8_t>(index), static_cast<uint8_t>(channel)};
    memcpy(packet + kHeaderSize, data, static_cast<size_t>(size));
    // The length covers the header and the data in use, not the whole buffer; with size 0 only the
    // 3 header bytes are sent.
    return _board_detail_::WriteRegisters(mcu, kOledChannel, 0, packet, kHeaderSize + size, __FUNCTION__);
}

// Each step only after the one before succeeded.
bool GetOledProperty(HI3531ASOC_MCU& mcu, int index, int channel, int size, uint8_t* data) {
    __log_print_info("[%s] index %d, channel %d, size %d", __FUNCTION__, index, channel, size);
    // The answer is read without a header, so a full 64 bytes are allowed here, and data must have
    // room for size bytes.
    if (!_board_detail_::InField(size, kPacketSize + 1, "size", __FUNCTION__)) return false;
    uint8_t request[kHeaderSize] = {kGet, static_cast<uint8_t>(index), static_cast<uint8_t>(channel)};
    // The closing packet has the form of a set for index 0, channel 0 with a single zero data
    // byte.
    uint8_t closing[4] = {kSet, 0, 0, 0};
    // If the request fails, no read is tried. If only the closing write fails, the result is false
    // although data has already been filled.
    return _board_detail_::WriteRegisters(mcu, kOledChannel, 0, request, sizeof request, __FUNCTION__) &&
           _board_detail_::ReadRegisters(mcu, kOledChannel, 0, data, size, __FUNCTION__) &&
           _board_detail_::WriteRegisters(mcu, kOledChannel, 0, closing, sizeof closing, __FUNCTION__);
}

}  // namespace _otter50_v10_detail_

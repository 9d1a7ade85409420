// WREN4HDMI_V14: V13 with the video output mode, the FPGA audio path and the
// noise gate. MCU firmware whose third version number is above 100 has no
// FPGA registers: the FPGA operations refuse and the noise gate moves down.
#include "HI3531ASOC_MCU.h"
#include "WREN4HDMI.h"
#include "board_steps.h"
#include "register_file.h"
#include "register_values.h"

// Drives a board whose register layout depends on the MCU firmware. Run settles g_SkipFPGA first,
// then resets board, audio and FPGA volumes, and sets up the buttons. An operation on a single
// register takes a reference to its field in a local register image, which WriteField sends or
// ReadField fills. Nothing of the image is kept between calls.
#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _wren4hdmi_v14_detail_ {

using namespace _board_detail_;
using _wren4hdmi_common_::HISILICON_INTERFACE;

_helper_detail_::GPIOButton* g_button0 = nullptr;
_helper_detail_::GPIOButton* g_button1 = nullptr;
_helper_detail_::GPIOButton* g_button2 = nullptr;
_helper_detail_::GPIOButton* g_button3 = nullptr;
const unsigned char* g_ADCXMixerVolumeTable0 = nullptr;
const unsigned char* g_ADCXMixerVolumeTable1 = nullptr;
// Set by Run and left alone by Stop. Before the first Run it is false, so the FPGA registers count
// as present.
bool g_SkipFPGA = false;

namespace {

const ResolutionRules kRules = {&kSizesR1, true, true};

// Microphone input i: MCU pin kMICPort.(3 - i) and slot 3 - i.
const unsigned kMICPort = 0x91;

// Noise-gate channel c sits in slot kNoiseGateSlot[c].
const int kNoiseGateSlot[5] = {3, 2, 1, 0, 4};

// The start-up loop and the wrapping of channel numbers share this count, so channel 9 lands on
// slot 0.
const int kFPGAChannels = 9;

// The firmware without FPGA registers refuses the FPGA operations.
bool SkipFPGA(const char* what, const char* where) {
    // The caller passes its own name in where, since __FUNCTION__ would give SkipFPGA here; the
    // logged line number is this one whichever operation refused.
    if (g_SkipFPGA) __log_print_error("%s(%d): skip fpga %s", where, __LINE__, what);
    return g_SkipFPGA;
}

}  // namespace

void Run(HI3531ASOC_MCU& mcu) {
    // Version 100 still has the registers, 101 does not. The flag must be set before the FPGA loop
    // below, whose calls read it.
    g_SkipFPGA = mcu.mAPROMVersion[2] > 100;
    _wren4hdmi_common_::ResetBoard(mcu);
    _wren4hdmi_common_::ResetAudio(mcu, g_ADCXMixerVolumeTable0, g_ADCXMixerVolumeTable1, SetMICInput, SetVolume, 4);
    AnnounceStep(Step::ResetFPGAVolume);
    // On firmware without the registers each of the nine calls logs an error and returns false;
    // Run ignores that and goes on to the buttons.
    for (int channel = 0; channel < kFPGAChannels; ++channel) SetFPGAVolume(mcu, channel, 24);
    SetupGPIOButtons(g_button0, g_button1, g_button2, g_button3, __FUNCTION__);
}

void Stop() {
    ReleaseGPIOButtons(g_button0, g_button1, g_button2, g_button3);
    g_ADCXMixerVolumeTable0 = nullptr;
    g_ADCXMixerVolumeTable1 = nullptr;
}

bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    return _wren4hdmi_common_::ReadFormats(mcu, formats, ParseMCUResolution);
}

void ParseMCUResolution(int, const RESOLUTION& record, TARNInputFormat& format) {
    ParseResolution(record, kRules, format);
}

bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in) {
    return _wren4hdmi_common_::WriteFoldedVolume(mcu, in, g_ADCXMixerVolumeTable0, g_ADCXMixerVolumeTable1, true,
                                                 __FUNCTION__);
}

bool SetMICInput(HI3531ASOC_MCU& mcu, const SET_MIC_INPUT_IN& in) {
    if (!NotNegative(in.channel, "channel", __FUNCTION__)) return false;
    // Inputs count backwards: channel 0 goes to slot 3, and channel 5 wraps to 1 and goes to slot
    // 2.
    const int slot = 3 - in.channel % 4;
    // The pin switches before the register is written, so it keeps its new level even if that
    // write fails. It is high while the value is 0.
    mcu.GPIOOutput(kMICPort, slot, in.value == 0 ? 1 : 0);
    return _wren4hdmi_common_::WriteMICInput(mcu, slot, in.value, __FUNCTION__);
}

bool SetVideoOutMode(HI3531ASOC_MCU& mcu, int mode) {
    __log_print_debug("VideoOutMode = %d", mode);
    HISILICON_INTERFACE image;
    // The cast keeps the low eight bits: mode 256 is logged in full but stored as 0.
    image.VideoOutMode = static_cast<uint8_t>(mode);
    return WriteField(mcu, image, image.VideoOutMode, __FUNCTION__);
}

bool SetFPGAVolume(HI3531ASOC_MCU& mcu, int channel, int volume) {
    if (SkipFPGA("volume", __FUNCTION__)) return false;
    if (!NotNegative(channel, "channel", __FUNCTION__)) return false;
    const int slot = channel % kFPGAChannels;
    // For volumes from 0 up the logged remainder equals the byte stored below: 280 gives 24 in
    // both.
    __log_print_debug("FPGA_Volume[%d] = %d", slot, volume % 256);
    HISILICON_INTERFACE image;
    // This has to be a reference: assigning to a copy would leave the byte in image unset.
    uint8_t& reg = image.tail.fpga.FPGA_Volume[slot];
    reg = static_cast<uint8_t>(volume);
    return WriteField(mcu, image, reg, __FUNCTION__);
}

bool GetFPGAVolumeDetect(HI3531ASOC_MCU& mcu, int channel, int* out) {
    if (SkipFPGA("volume detect", __FUNCTION__)) return false;
    if (!NotNegative(channel, "channel", __FUNCTION__)) return false;
    const int slot = channel % kFPGAChannels;
    HISILICON_INTERFACE image;
    // A reference to the array keeps its two-byte type, which a plain pointer would lose.
    uint8_t(&meter)[2] = image.tail.fpga.FPGA_Volume_Detect[slot];
    if (!ReadField(mcu, image, meter, __FUNCTION__)) return false;
    // out needs room for two ints. It is written only after a successful read, so on failure the
    // caller's values stay as they were.
    out[0] = meter[0];
    out[1] = meter[1];
    __log_print_info("FPGA_Volume_Detect[%d] = (%d,%d)", slot, out[0], out[1]);
    return true;
}

bool GetFPGADetectInterval(HI3531ASOC_MCU& mcu, int* out) {
    if (SkipFPGA("detect interval", __FUNCTION__)) return false;
    HISILICON_INTERFACE image;
    uint8_t& reg = image.tail.fpga.FPGA_Detect_Interval;
    if (!ReadField(mcu, image, reg, __FUNCTION__)) return false;
    __log_print_info("FPGA_Detect_Interval = %d", reg);
    *out = reg;
    return true;
}

bool SetFPGADetectInterval(HI3531ASOC_MCU& mcu, int value) {
    if (SkipFPGA("detect interval", __FUNCTION__)) return false;
    HISILICON_INTERFACE image;
    uint8_t& reg = image.tail.fpga.FPGA_Detect_Interval;
    // Only the low eight bits are kept, so 300 is stored as 44.
    reg = static_cast<uint8_t>(value);
    return WriteField(mcu, image, reg, __FUNCTION__);
}

bool SetNoiseGate(HI3531ASOC_MCU& mcu, int channel, int level, int mode) {
    if (!NotNegative(channel, "channel", __FUNCTION__)) return false;
    // Channel 1 goes to slot 2, channel 4 stays in slot 4, and channel 5 wraps to 0 and goes to
    // slot 3.
    const int slot = kNoiseGateSlot[channel % 5];
    HISILICON_INTERFACE image;
    // Both choices are bytes inside image, so reg refers to the register's own place in whichever
    // layout applies.
    uint8_t& reg = g_SkipFPGA ? image.tail.NoiseGate[slot] : image.tail.fpga.NoiseGate[slot];
    reg = NoiseGateByte(level, mode);
    return WriteField(mcu, image, reg, __FUNCTION__);
}

}  // namespace _wren4hdmi_v14_detail_

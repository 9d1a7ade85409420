// The WREN8 boards: what the revisions share (SDI inputs read in order, the
// receiver selection), each revision's register file and its operations.
#include "WREN8.h"

#include <cstddef>
#include <cstring>

#include "register_file.h"
#include "register_values.h"
#include "volume_tables.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace {

using namespace _board_detail_;

// Sizes both the source table below and the record block in ReadFormats, so a revision may ask for
// at most twelve inputs; V11 asks for ten and uses the first ten entries.
const int kMostInputs = 12;

// Input i reads record i.
const InputSource kInputs[kMostInputs] = {{0, kSDI}, {1, kSDI}, {2, kSDI}, {3, kSDI}, {4, kSDI},  {5, kSDI},
                                          {6, kSDI}, {7, kSDI}, {8, kSDI}, {9, kSDI}, {10, kSDI}, {11, kSDI}};

// One video receiver's block: its source, then its picture adjustment.
struct Receiver {
    uint8_t source;
    uint8_t ProcAmp[4];
};

const int kMST3367 = 2;  // receivers 0 and 1; TW9910 after them

// How a revision selects a receiver's source.
struct ReceiverBlock {
    int offset;  // register of receiver 0
    int count;
    bool resetProcAmp;          // the selection also writes the four picture bytes 0x80
    const char* unknownFormat;  // the message for an index without a receiver
};

// Builds the receiver's block in memory and writes a leading part of it at that receiver's
// registers. The range check comes first, because the index goes straight into the register
// offset.
bool SelectReceiver(HI3531ASOC_MCU& mcu, const ReceiverBlock& block, const SET_VIDEO_INPUT_IN& in) {
    const unsigned index = static_cast<uint32_t>(in.input);  // a negative index counts as too large
    if (index >= static_cast<unsigned>(block.count)) {
        __log_print_error(block.unknownFormat, "SetVideoInput", in.input, in.source);
        return false;
    }
    __log_print_debug(index < kMST3367 ? "%s: MST3367[%d], 0x%02x" : "%s: TW9910[%d], 0x%02x", "SetVideoInput",
                      in.input, in.source);
    // The source comes first in the struct, so the length alone decides what is sent: 5 bytes
    // replace the source and the picture adjustment, 1 byte replaces the source and leaves the
    // adjustment registers as they were.
    Receiver receiver = {in.source, {0x80, 0x80, 0x80, 0x80}};
    const int len = block.resetProcAmp ? static_cast<int>(sizeof receiver) : 1;
    // 5 is the size of a Receiver, the step from one receiver to the next. With the block at 72,
    // receiver 2 starts at 72 + 5 * 2 = 82 and its picture bytes are 83 to 86.
    return WriteRegisters(mcu, kRegisterFile, block.offset + 5 * static_cast<int>(index),
                          reinterpret_cast<uint8_t*>(&receiver), len, "SetVideoInput");
}

// The revisions differ only in the number of inputs and the parser; the parser is handed on as a
// callback that gets the input number with its record.
bool ReadFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats, int inputs, ResolutionParser parse) {
    RESOLUTION block[kMostInputs];
    const FormatLayout layout = {inputs, kInputs, inputs, false};
    return GetAllFormats(mcu, formats, layout, block, parse, "OnGetAllFormats");
}

// The two rule sets differ only in their size list: WREN8 and V11 parse with R2, V12 with R7.
const ResolutionRules kRulesR2 = {&kSizesR2, true, false};
const ResolutionRules kRulesR7 = {&kSizesR7, true, false};

}  // namespace

namespace _wren8_detail_ {

namespace {

struct HISILICON_INTERFACE {
    _mcu_resolution_t resolution[12];
    Receiver receiver[4];
};
// Twelve records of 6 bytes end at 72 and four receivers of 5 bytes end at 92. The receiver offset
// below is taken from this struct, so a changed field would move the writes to other registers.
static_assert(offsetof(HISILICON_INTERFACE, receiver) == 72 && sizeof(HISILICON_INTERFACE) == 92, "register map");

const ReceiverBlock kReceivers = {offsetof(HISILICON_INTERFACE, receiver), 4, true,
                                  "%s: unknown video receiver, %d, 0x%02x"};

}  // namespace

// Nothing is written at start-up; the picture bytes get their 0x80 only when a receiver's source
// is selected.
void Run(HI3531ASOC_MCU&) {}
void Stop() {}

bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    return ReadFormats(mcu, formats, 12, ParseMCUResolution);
}

void ParseMCUResolution(int, const _mcu_resolution_t& record, TARNInputFormat& format) {
    ParseResolution(record, kRulesR2, format);
}

bool SetVideoInput(HI3531ASOC_MCU& mcu, const SET_VIDEO_INPUT_IN& in) { return SelectReceiver(mcu, kReceivers, in); }

}  // namespace _wren8_detail_

namespace _wren8_v11_detail_ {

namespace {

struct HISILICON_INTERFACE {
    RESOLUTION resolution[10];
    Receiver receiver[2];
};
// Two records fewer than WREN8 move the receivers down: 10 * 6 = 60, and 2 * 5 more bytes make 70.
static_assert(offsetof(HISILICON_INTERFACE, receiver) == 60 && sizeof(HISILICON_INTERFACE) == 70, "register map");

// The message's spelling is this board's own.
const ReceiverBlock kReceivers = {offsetof(HISILICON_INTERFACE, receiver), 2, true,
                                  "%s: unknown viedo receiver, %d, 0x%02x"};

}  // namespace

void Run(HI3531ASOC_MCU&) {}
void Stop() {}

bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    return ReadFormats(mcu, formats, 10, ParseMCUResolution);
}

void ParseMCUResolution(int, const RESOLUTION& record, TARNInputFormat& format) {
    ParseResolution(record, kRulesR2, format);
}

bool SetVideoInput(HI3531ASOC_MCU& mcu, const SET_VIDEO_INPUT_IN& in) { return SelectReceiver(mcu, kReceivers, in); }

}  // namespace _wren8_v11_detail_

namespace _wren8_v12_detail_ {

// Both pointers are null outside the span from Run to Stop, and SetVolume refuses to write while
// the one it needs is null.
const unsigned char* g_ADCXMixerVolumeTable0 = nullptr;
const unsigned char* g_ADCXMixerVolumeTable1 = nullptr;

namespace {

const int kCodecChannels = 5;
const int kMixerSources = 12;

// The setters below fill one field of a local image and pass that field on with the image, so a
// field's place in this struct decides which register is written. The rest of the image stays
// unset and must not be sent.
struct HISILICON_INTERFACE {
    RESOLUTION resolution[12];
    Receiver receiver[4];
    uint8_t Volume[kCodecChannels];  // codec channels, volume-table values
    uint8_t SDIVOFPS;                // the low-rate flag
    uint8_t AudioMixerVolume[kMixerSources];
};
// Each block starts where the one before it ends: 72 + 4 * 5 = 92, 92 + 5 = 97, 97 + 1 = 98 and 98
// + 12 = 110.
static_assert(offsetof(HISILICON_INTERFACE, receiver) == 72, "register map");
static_assert(offsetof(HISILICON_INTERFACE, Volume) == 92, "register map");
static_assert(offsetof(HISILICON_INTERFACE, SDIVOFPS) == 97, "register map");
static_assert(offsetof(HISILICON_INTERFACE, AudioMixerVolume) == 98, "register map");
static_assert(sizeof(HISILICON_INTERFACE) == 110, "register map");

// The selection leaves the picture bytes alone here, so values set through SetVideoProcAmp survive
// a change of source.
const ReceiverBlock kReceivers = {offsetof(HISILICON_INTERFACE, receiver), 4, false,
                                  "%s: unknown video receiver, %d, 0x%02x"};

// Mixer source k sits in slot kMixerSlot[k].
const uint8_t kMixerSlot[kMixerSources] = {7, 6, 0, 1, 2, 3, 4, 5, 11, 10, 9, 8};

// Input 9's receiver reports a 720-pixel line as 1440.
const int kHalfWidthInput = 9;
const uint16_t kDoubledWidth = 1440;

}  // namespace

// Brings the registers to known values in a fixed order. The results of the single steps are
// ignored, so a failed write does not keep the later ones from being tried.
void Run(HI3531ASOC_MCU& mcu) {
    __log_print_debug("Reset Video ProcAmp...");
    for (int i = 0; i < 4; ++i) SetVideoProcAmp(mcu, SET_VIDEO_PROC_AMP_IN{i, {0x80, 0x80, 0x80, 0x80}});
    __log_print_debug("Reset SDI Output...");
    SetSDIVOFPS(mcu, 60);
    __log_print_debug("Reset Audio Mixer Source Volume...");
    TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE volumes = {};
    memset(volumes.volume, 128, kMixerSources);
    SetAudioMixerSourceVolume(mcu, volumes);
    __log_print_debug("Initialize ADCX Mixer Volume Tables");
    // Both tables must be in place before the volume loop below, or SetVolume would refuse every
    // channel.
    g_ADCXMixerVolumeTable0 = GetVolumeTable(VolumeTable::B);
    g_ADCXMixerVolumeTable1 = GetVolumeTable(VolumeTable::C);
    __log_print_debug("Reset Volume");
    // 128 is a position in the volume table, not the register value: channels 0 to 3 get entry 128
    // of table B, channel 4 that of table C.
    for (int channel = 0; channel < kCodecChannels; ++channel) SetVolume(mcu, SET_VOLUME_IN{channel, 128});
}

void Stop() {
    g_ADCXMixerVolumeTable0 = nullptr;
    g_ADCXMixerVolumeTable1 = nullptr;
}

bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats) {
    return ReadFormats(mcu, formats, 12, ParseMCUResolution);
}

void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format) {
    ParseResolution(record, kRulesR7, format);
    // The test uses the raw record and runs after the common parsing, so it overrides the width
    // found there; the other format fields stay as parsed.
    if (input == kHalfWidthInput && record.width == kDoubledWidth) format.nWidth = kDoubledWidth / 2;
}

bool SetVideoInput(HI3531ASOC_MCU& mcu, const SET_VIDEO_INPUT_IN& in) { return SelectReceiver(mcu, kReceivers, in); }

bool SetVideoProcAmp(HI3531ASOC_MCU& mcu, const SET_VIDEO_PROC_AMP_IN& in) {
    HISILICON_INTERFACE image;
    // The mask keeps the index within the four receivers instead of refusing it: 4 becomes 0 and
    // -1 becomes 3. The reference keeps the array type, so sizeof gives 4 bytes.
    auto& procAmp = image.receiver[in.input & 3].ProcAmp;
    memcpy(procAmp, in.value, sizeof procAmp);
    return WriteField(mcu, image, procAmp, __FUNCTION__);
}

void SetSDIVOFPS(HI3531ASOC_MCU& mcu, int fps) {
    HISILICON_INTERFACE image;
    image.SDIVOFPS = SDIVOFPSByte(SDIRate::LowRate, fps);
    WriteField(mcu, image, image.SDIVOFPS, __FUNCTION__);
}

bool SetVolume(HI3531ASOC_MCU& mcu, const SET_VOLUME_IN& in) {
    // Negative channels are refused before the remainder is taken, because in C++ -1 % 5 is -1 and
    // would index before the array.
    if (!NotNegative(in.channel, "channel", __FUNCTION__)) return false;
    const int channel = in.channel % kCodecChannels;
    // Chosen after wrapping, so channel 9 counts as 4 and uses table C, while channel 7 counts as
    // 2 and uses table B.
    const unsigned char* table = channel == 4 ? g_ADCXMixerVolumeTable1 : g_ADCXMixerVolumeTable0;
    if (!table) {
        __log_print_error("%s(%d): unexpected value, volume table = NULL", __FUNCTION__, __LINE__);
        return false;
    }
    HISILICON_INTERFACE image;
    image.Volume[channel] = table[in.volume];
    return WriteField(mcu, image, image.Volume[channel], __FUNCTION__);
}

bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, int source, int volume) {
    HISILICON_INTERFACE image;
    // The cast makes the remainder non-negative for any source: -1 becomes 4294967295, which
    // leaves 3 and so slot 1. Source 13 wraps to 1, slot 6, register 98 + 6 = 104.
    uint8_t& reg = image.AudioMixerVolume[kMixerSlot[static_cast<uint32_t>(source) % kMixerSources]];
    // Only the low byte is kept, so 300 is written as 44.
    reg = static_cast<uint8_t>(volume);
    return WriteField(mcu, image, reg, __FUNCTION__);
}

bool SetAudioMixerSourceVolume(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE& in) {
    HISILICON_INTERFACE image;
    uint8_t* s = image.AudioMixerVolume;
    // kMixerSlot holds each of 0 to 11 once, so the loop fills every byte of the block before it
    // is written as a whole. A repeated slot would leave another one unset.
    for (int k = 0; k < kMixerSources; ++k) s[kMixerSlot[k]] = in.volume[k];
    // The values are logged in slot order, not source order: the first number belongs to source 2.
    __log_print_debug("Write AudioMixerVolume = [ %d %d %d %d %d %d %d %d %d %d %d %d ] offset=%d size=%d", s[0], s[1],
                      s[2], s[3], s[4], s[5], s[6], s[7], s[8], s[9], s[10], s[11],
                      FieldOffset(image, image.AudioMixerVolume), kMixerSources);
    return WriteField(mcu, image, image.AudioMixerVolume, __FUNCTION__);
}

}  // namespace _wren8_v12_detail_

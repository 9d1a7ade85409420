/*
 * Turns the MCU's 6-byte signal records into TARNInputFormat elements. GetAllFormats reads the
 * whole block in one transfer and passes it to FillFormats, which sizes the vector and calls the
 * package's parser once per input. ParseResolution does the common decoding, steered by its rules,
 * and the size lists decide which frame sizes may take a fractional rate.
 */
#include "mcu_resolution.h"

#include "register_file.h"

namespace _board_detail_ {

namespace {

// Contains needs an exact match of width and height and searches the whole list, so the order of
// the entries has no effect.
const FrameSize kR1[] = {{1920, 1080}, {1920, 540}, {1280, 720}, {1280, 360}, {720, 480}, {720, 240}};
const FrameSize kR2[] = {{1920, 1080}, {1920, 540}, {1280, 720}, {1280, 360},
                         {720, 480},   {720, 240},  {1920, 1200}};
const FrameSize kR3[] = {{1920, 1080}, {1920, 1200}, {1920, 540}, {1280, 720}, {1280, 360},
                         {1440, 480},  {1440, 240},  {1440, 576}, {1440, 288}};
const FrameSize kR4[] = {{1920, 1080}, {1920, 1200}, {1920, 540}, {1280, 720}, {1280, 360}, {1440, 480},
                         {1440, 240},  {1440, 576},  {1440, 288}, {720, 480},  {720, 240}};
const FrameSize kR5[] = {{1920, 1080}, {1920, 540}, {1280, 720},  {1280, 360},
                         {720, 480},   {720, 240},  {1920, 1200}, {3840, 2160}};
const FrameSize kR6[] = {{1920, 1080}, {1920, 540}, {1280, 720}, {1280, 360},
                         {1440, 480},  {1440, 240}, {1440, 576}, {1440, 288}};
const FrameSize kR7[] = {{1920, 1080}, {1920, 1200}, {1920, 540}, {1280, 720},
                         {1280, 360},  {1440, 480},  {1440, 240}};

template <size_t N>
constexpr SizeList List(const FrameSize (&sizes)[N]) {
    return SizeList{sizes, N};
}

bool Contains(const SizeList& list, unsigned width, unsigned height) {
    for (size_t i = 0; i < list.count; ++i)
        if (list.sizes[i].width == width && list.sizes[i].height == height) return true;
    return false;
}

bool FractionalCapable(unsigned fps) { return fps == 60 || fps == 120 || fps == 30 || fps == 24; }

}  // namespace

const SizeList kSizesR1 = List(kR1);
const SizeList kSizesR2 = List(kR2);
const SizeList kSizesR3 = List(kR3);
const SizeList kSizesR4 = List(kR4);
const SizeList kSizesR5 = List(kR5);
const SizeList kSizesR6 = List(kR6);
const SizeList kSizesR7 = List(kR7);

void ParseResolution(const RESOLUTION& record, const ResolutionRules& rules, TARNInputFormat& format) {
    const unsigned width = record.width;
    const unsigned height = record.height;
    format.bInterlaced = record.flags & kInterlaced ? 1 : 0;
    format.nWidth = width;
    format.nHeight = format.bInterlaced && rules.doubleInterlacedHeight ? height * 2 : height;
    // The list is searched with the record's undoubled height, so an interlaced 1080-line signal
    // matches the 1920 by 540 entry even when nHeight is 1080. At fps 60 the rate becomes 60000 /
    // 1001, about 59.94; at fps 50 the flag has no effect and the rate stays 50.
    if ((record.flags & kFractionalRate) && FractionalCapable(record.fps) && Contains(*rules.fractional, width, height))
        format.dFrameRate = record.fps * 1000.0 / 1001.0;
    else
        format.dFrameRate = record.fps;
    format.nExtraFlag = rules.extraFlagFromStatus && (record.flags & kStatusBit) ? 1 : 0;
}

bool GetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats, const FormatLayout& layout,
                   RESOLUTION* block, ResolutionParser parse, const char* where) {
    // The bytes land directly in the packed records without swapping, so block must have room for
    // layout.records of them.
    if (!ReadRegisters(mcu, kRegisterFile, 0, reinterpret_cast<uint8_t*>(block),
                       layout.records * static_cast<int>(sizeof(RESOLUTION)), where))
        return false;
    FillFormats(formats, layout, block, parse);
    return true;
}

void FillFormats(std::vector<TARNInputFormat>& formats, const FormatLayout& layout, const RESOLUTION* records,
                 ResolutionParser parse) {
    // The fill value reaches only added elements: growing from 2 to 4 inputs initialises two, and
    // shrinking drops the surplus.
    formats.resize(layout.inputCount, layout.zeroFill ? TARNInputFormat() : TARNInputFormat::GetDefault());
    for (int i = 0; i < layout.inputCount; ++i) {
        TARNInputFormat& format = formats[i];
        format.nVideoInput = layout.inputs[i].videoInput;
        format.nAudioInput = 0;
        // The parser may override the video and audio inputs set above, but the channel count,
        // sample size and sample rate are overwritten after it.
        parse(i, records[layout.inputs[i].record], format);
        format.nChannels = 2;
        format.nBitsPerSample = 16;
        format.nSampleRate = 48000;
    }
}

}  // namespace _board_detail_

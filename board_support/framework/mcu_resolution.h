// The MCU's report of one input's signal and its reading into a
// TARNInputFormat, shared by every MCU board package: the record, the
// fractional-rate size lists, the parser's rules and the common shape of
// OnGetAllFormats.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

#include "TARNBase.h"

class HI3531ASOC_MCU;

namespace _board_detail_ {

// 6 bytes, little-endian; the resolution block at register 0 is an array of them.
struct __attribute__((packed)) RESOLUTION {
    uint16_t height;  // lines per field: an interlaced 1080-line signal reports 540
    uint16_t width;
    uint8_t fps;    // whole units
    uint8_t flags;  // kInterlaced, kFractionalRate, kStatusBit
};
static_assert(sizeof(RESOLUTION) == 6, "RESOLUTION is 6 bytes");

const uint8_t kInterlaced = 0x01;
const uint8_t kFractionalRate = 0x02;  // the true rate is fps x 1000/1001 (see ParseResolution)
const uint8_t kStatusBit = 0x08;

struct FrameSize {
    uint16_t width;
    uint16_t height;  // lines per field, as the record holds it
};

struct SizeList {
    const FrameSize* sizes;
    size_t count;
};

// The sizes whose rates may be fractional, R1 to R7.
extern const SizeList kSizesR1;
extern const SizeList kSizesR2;
extern const SizeList kSizesR3;
extern const SizeList kSizesR4;
extern const SizeList kSizesR5;
extern const SizeList kSizesR6;
extern const SizeList kSizesR7;

struct ResolutionRules {
    const SizeList* fractional;
    bool doubleInterlacedHeight;  // lines per field to lines per frame
    bool extraFlagFromStatus;     // kStatusBit sets nExtraFlag
};

// Sets bInterlaced, nWidth, nHeight, dFrameRate and nExtraFlag from the
// record. The rate is fps x 1000/1001 when kFractionalRate is set, fps is
// 60, 120, 30 or 24 and the record's own size is in the list; else fps.
// A package's input-specific rules adjust the result afterwards.
void ParseResolution(const RESOLUTION& record, const ResolutionRules& rules, TARNInputFormat& format);

const int32_t kHDMI = 2;  // nVideoInput of an HDMI input
const int32_t kSDI = 6;   // and of an SDI input

// Where an input's format comes from.
struct InputSource {
    uint8_t record;  // in the resolution block
    int32_t videoInput;
};

// A package's resolution block and its inputs.
struct FormatLayout {
    int records;
    const InputSource* inputs;
    int inputCount;
    bool zeroFill;  // new elements start all zero instead of TARNInputFormat::GetDefault()
};

typedef void (*ResolutionParser)(int input, const RESOLUTION& record, TARNInputFormat& format);

// The common shape of OnGetAllFormats: reads the resolution block at register
// 0 into block (layout.records records), sizes the vector to the inputs and
// fills each from its record through the package's parser. Elements already
// present keep the fields that the reading does not set. A failed read logs
// "<where>(line): mcu.Read failed" and leaves the vector untouched.
bool GetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats, const FormatLayout& layout,
                   RESOLUTION* block, ResolutionParser parse, const char* where);

// GetAllFormats after the read, for a package whose block lies elsewhere:
// sizes the vector to the inputs and fills each from its record of records.
void FillFormats(std::vector<TARNInputFormat>& formats, const FormatLayout& layout, const RESOLUTION* records,
                 ResolutionParser parse);

}  // namespace _board_detail_

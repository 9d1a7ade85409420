// SDK records of the library surface, each with its reset state.
#pragma once
#include <cstddef>
#include <cstdint>

// The video fields of TARNInputFormat, in the same order.
struct TARNVideoFormat {
    uint32_t nColorSpaceType;
    uint32_t nWidth;
    uint32_t nHeight;
    uint32_t bInterlaced;
    double dFrameRate;

    void Reset();
    // All five fields equal, the frame rate exactly.
    bool CompareVideoFormat(const TARNVideoFormat& other) const;
};

// The SDK gives its audio encoder settings by position only.
struct TARNAudioEncoderProperty {
    int32_t nValues[6];

    void Reset();
};

// The SDK gives its video encoder settings by position only: five 32-bit
// values, one 64-bit value, 33 more 32-bit values and the colour range.
struct alignas(8) TARNVideoEncoderProperty {
    int32_t nValues[5];
    int64_t nValue64;
    int32_t nMoreValues[33];
    int32_t nColorRangeType;

    // The colour range comes from the SDK configuration.
    void Reset();
};

static_assert(sizeof(TARNVideoEncoderProperty) == 168, "TARNVideoEncoderProperty layout");
static_assert(offsetof(TARNVideoEncoderProperty, nValue64) == 24, "TARNVideoEncoderProperty layout");

/*
 * Gives the SDK records their reset state and compares video formats. The encoder defaults are
 * positional tables copied into the records, except for the colour range, which is read from the
 * SDK configuration.
 */
#include "TARNSDKRecords.h"

#include <algorithm>

#include "TARNBase.h"
#include "TARNSysConfig.h"

void TARNVideoFormat::Reset() {
    nColorSpaceType = TARN_COLORSPACE_YV12;
    nWidth = 0;
    nHeight = 0;
    bInterlaced = 0;
    dFrameRate = 0.0;
}

// Stricter than TARNInputFormat::CompareVideoFormat: the colour space must match too.
bool TARNVideoFormat::CompareVideoFormat(const TARNVideoFormat& other) const {
    return nColorSpaceType == other.nColorSpaceType && nWidth == other.nWidth && nHeight == other.nHeight &&
           bInterlaced == other.bInterlaced && dFrameRate == other.dFrameRate;
}

void TARNAudioEncoderProperty::Reset() {
    static const int32_t kDefaults[6] = {0, 2, 0, 0, 0, 0};
    std::copy(kDefaults, kDefaults + 6, nValues);
}

// The nonzero defaults by position are nValues[2] = -1, nMoreValues[0] to [3], nMoreValues[17] =
// 41 and nMoreValues[25] = 1. The 4 padding bytes before nValue64 are not written.
void TARNVideoEncoderProperty::Reset() {
    static const int32_t kDefaults[5] = {0, 0, -1, 0, 0};
    // 1, 8000, 12000000, 60, thirteen 0, 41, seven 0, 1, seven 0.
    static const int32_t kMoreDefaults[33] = {1, 8000, 12000000, 60, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0,
                                              41, 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0};
    std::copy(kDefaults, kDefaults + 5, nValues);
    nValue64 = 0;
    std::copy(kMoreDefaults, kMoreDefaults + 33, nMoreValues);
    // Read at the time of the call, so __tarn_sysconfig__::_init_ must have run first for its
    // default of 1 to arrive here.
    nColorRangeType = __tarn_sysconfig__::nSystemColorRangeType;
}

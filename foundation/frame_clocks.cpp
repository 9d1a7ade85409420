#include "frame_clocks.h"

namespace ZzUtils {

bool FPSControl1::Tick(long long now) {
    if (mFirstTick) {
        mFirstTick = false;
        mSchedule = now;
        return true;
    }
    if ((double)(now - mSchedule) * mFrameRate / 1000000 > 0.7) {
        mSchedule += (int64_t)(1000000 / mFrameRate);
        return true;
    }
    return false;
}

long long PerfectClock::operator()(long long now, long long units) {
    if (mUnits == 0) mStart = now;
    int64_t t = mStart;
    // units x 1000000 x denominator / numerator, split at whole multiples of
    // the numerator so that the product does not overflow on long runs; a
    // clock without a rate stays at its start.
    if (mNumerator != 0) {
        int64_t scale = 1000000 * mDenominator;
        t += mUnits / mNumerator * scale + mUnits % mNumerator * scale / mNumerator;
    }
    mUnits += units;
    return t;
}

}  // namespace ZzUtils

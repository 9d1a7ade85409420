// Frame pacing and media time stamps, in microseconds. Both are aggregates:
// the caller fills the fields in order.
#pragma once
#include <cstdint>

namespace ZzUtils {

// Lets frames through at a frame rate: the first Tick, then each Tick more
// than 0.7 of a period past the schedule, which advances one period per frame
// let through (a late caller catches up with consecutive frames).
struct FPSControl1 {
    double mFrameRate;  // frames per second
    bool mFirstTick;    // raise before the first Tick
    int64_t mSchedule;

    bool Tick(long long now);
};

// Turns a running count of media units (samples, frames) at numerator /
// denominator units a second into time stamps from the first call's time.
struct PerfectClock {
    int64_t mNumerator;
    int64_t mDenominator;
    int64_t mUnits;  // counted so far; 0 at start
    int64_t mStart;

    // The time stamp of the units counted so far; then counts the new ones.
    long long operator()(long long now, long long units);
};

}  // namespace ZzUtils

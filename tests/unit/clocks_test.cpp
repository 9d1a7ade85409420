#include <gtest/gtest.h>

#include <ctime>

#include "ZzClock.h"
#include "frame_clocks.h"

namespace {

long long monotonic_us() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

TEST(Clock, MonotonicMicroseconds) {
    long long before = monotonic_us();
    ZzClock clock;
    long long a = clock();
    long long b = __zz_clock__::GetTime();
    timeval tv;
    EXPECT_EQ(0, tarn_gettimeofday(&tv, nullptr));
    long long c = (long long)tv.tv_sec * 1000000 + tv.tv_usec;
    long long after = monotonic_us();
    EXPECT_LE(before, a);
    EXPECT_LE(a, b);
    EXPECT_LE(b, c);
    EXPECT_LE(c, after);
    EXPECT_LT(tv.tv_usec, 1000000);
}

TEST(FrameRate, LetsAFrameThroughPastSevenTenthsOfAPeriod) {
    const long long t0 = 5000000;  // 25 fps: a period of 40000 us, 0.7 of it 28000
    const struct {
        long long at;  // after t0
        bool due;
        long long schedule;  // after t0, once ticked
    } cases[] = {
        {27999, false, 0},
        {28000, false, 0},  // exactly 0.7 is not past it
        {28001, true, 40000},
        {40000 + 27999, false, 40000},
        {40000 + 28001, true, 80000},
    };
    ZzUtils::FPSControl1 fps{25.0, true, 0};
    EXPECT_TRUE(fps.Tick(t0));
    EXPECT_FALSE(fps.mFirstTick);
    EXPECT_EQ(t0, fps.mSchedule);
    for (const auto& c : cases) {
        EXPECT_EQ(c.due, fps.Tick(t0 + c.at)) << c.at;
        EXPECT_EQ(t0 + c.schedule, fps.mSchedule) << c.at;
    }
}

TEST(FrameRate, ALateCallerCatchesUpOnePeriodAtATime) {
    ZzUtils::FPSControl1 fps{30.0, true, 0};
    fps.Tick(0);
    // Three and a bit periods late: three frames due, the schedule at 3 x 33333.
    int due = 0;
    while (fps.Tick(110000)) ++due;
    EXPECT_EQ(3, due);
    EXPECT_EQ(99999, fps.mSchedule);
}

TEST(UnitClock, TimeStampsFromTheCountedUnits) {
    ZzUtils::PerfectClock audio{48000, 1, 0, 0};
    EXPECT_EQ(7000000, audio(7000000, 1024));
    EXPECT_EQ(7000000 + 21333, audio(123, 1024));  // 1024 x 1000000 / 48000, truncated; the time given is not used
    EXPECT_EQ(7000000 + 42666, audio(0, 1));
    EXPECT_EQ(2049, audio.mUnits);

    ZzUtils::PerfectClock video{30000, 1001, 0, 0};
    video(1000, 1);
    EXPECT_EQ(1000 + 33366, video(0, 1));
    EXPECT_EQ(1000 + 66733, video(0, 0));

    // A count far past where units x 1000000 x denominator fits in 64 bits.
    ZzUtils::PerfectClock week{48000, 1, 48000LL * 3600 * 24 * 365 * 300, 0};
    EXPECT_EQ(1000000LL * 3600 * 24 * 365 * 300, week(5, 0));

    ZzUtils::PerfectClock unset{0, 1, 0, 0};  // no rate: stays at its start
    unset(42, 10);
    EXPECT_EQ(42, unset(99, 10));
}

}  // namespace

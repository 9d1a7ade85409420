// The monotonic clock in microseconds. The pin tool builds its own ZzClock
// on the media kit's time stamp (pinpoke/ZzClock.cpp) in place of this one.
#pragma once
#include <sys/time.h>

class ZzClock {
public:
    ZzClock() {}
    ~ZzClock() {}
    long long operator()();
};

namespace __zz_clock__ {
long long GetTime();  // CLOCK_MONOTONIC: seconds x 1000000 + nanoseconds / 1000
}

// gettimeofday's shape on the monotonic clock; tz is ignored; returns 0.
int tarn_gettimeofday(struct timeval* tv, struct timezone* tz);

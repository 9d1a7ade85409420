// The wall clock (CLOCK_REALTIME) in microseconds.
#pragma once

class ZzSystemClock {
public:
    ZzSystemClock() {}
    ~ZzSystemClock() {}
    long long operator()();
};

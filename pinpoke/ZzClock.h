// The pin tool's clocks, in microseconds.
#pragma once

// The media kit's current time stamp.
class ZzClock {
public:
    ZzClock() {}
    ~ZzClock() {}
    long long operator()();
};

// The wall clock (CLOCK_REALTIME).
class ZzSystemClock {
public:
    ZzSystemClock() {}
    ~ZzSystemClock() {}
    long long operator()();
};

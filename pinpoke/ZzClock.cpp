// The pin tool's own build of the clock module: ZzClock reads the media
// kit's time stamp instead of the foundation's monotonic clock.
#include "ZzClock.h"

#include <ctime>

#include "ZzSystemClock.h"
#include "media_kit.h"

long long ZzClock::operator()() {
    uint64_t pts = 0;
    HI_MPI_SYS_GetCurPts(&pts);  // the kit's result says nothing the time stamp does not
    return (long long)pts;
}

long long ZzSystemClock::operator()() {
    timespec ts;
    clock_gettime(CLOCK_REALTIME, &ts);
    return (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

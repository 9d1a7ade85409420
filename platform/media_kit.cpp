/*
 * Serves the time-stamp call from the monotonic clock, which setting the wall clock does not move.
 */
#include "media_kit.h"

#include <ctime>

extern "C" int HI_MPI_SYS_GetCurPts(uint64_t* pts) {
    if (!pts) return -1;
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    *pts = (uint64_t)ts.tv_sec * 1000000 + (uint64_t)ts.tv_nsec / 1000;
    return 0;
}

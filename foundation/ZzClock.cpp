/*
 * Gives monotonic time in microseconds, unmoved by wall clock changes: 2 s and 5000 ns give
 * 2000005, or 2 and 5 in a timeval.
 */
#include "ZzClock.h"

#include <ctime>

long long ZzClock::operator()() { return __zz_clock__::GetTime(); }

long long __zz_clock__::GetTime() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000000 + ts.tv_nsec / 1000;
}

int tarn_gettimeofday(struct timeval* tv, struct timezone*) {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    tv->tv_sec = ts.tv_sec;
    tv->tv_usec = ts.tv_nsec / 1000;
    return 0;
}

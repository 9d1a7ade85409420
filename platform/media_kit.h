// Stand-in for the one call of the HiSilicon media kit that the pin tool's
// clock makes; the kit itself is not part of this system.
#pragma once
#include <cstdint>

// The kit's current time stamp: the monotonic clock in microseconds.
// 0 on success, -1 without a place to store it.
extern "C" int HI_MPI_SYS_GetCurPts(uint64_t* pts);

// Virtual time of the simulated board, shared by every process of one root.
// Device behaviour that takes time on the real board follows this clock, so
// results do not depend on RIGMAN_SIM_TIME_SCALE.
#pragma once
#include <cstdint>

namespace boardsim {

uint64_t now_us();

// Advances the clock, records the sleep in the trace and really sleeps
// us x RIGMAN_SIM_TIME_SCALE (default 1).
void sleep_us(unsigned long us);

}  // namespace boardsim

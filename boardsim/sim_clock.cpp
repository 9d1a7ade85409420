/*
 * Keeps virtual time in a word shared by the root's processes. A sleep advances it by the full
 * time, before the scaled real wait.
 */
#include "boardsim/sim_clock.h"

#include <cstdlib>
#include <time.h>

#include "boardsim/shared_words.h"
#include "boardsim/trace.h"

namespace boardsim {

static uint64_t* clock_word() {
    SharedWords* w = shared_words();
    return w ? &w->clock_us : nullptr;
}

uint64_t now_us() {
    uint64_t* w = clock_word();
    return w ? __atomic_load_n(w, __ATOMIC_SEQ_CST) : 0;
}

static double time_scale() {
    const char* env = getenv("RIGMAN_SIM_TIME_SCALE");
    if (!env || !*env) return 1.0;
    char* end;
    double scale = strtod(env, &end);
    return (*end || scale < 0) ? 1.0 : scale;
}

void sleep_us(unsigned long us) {
    if (uint64_t* w = clock_word()) __atomic_add_fetch(w, us, __ATOMIC_SEQ_CST);
    trace("sleep %lu", us);
    double real = (double)us * time_scale();
    if (real < 1.0) return;
    timespec ts;
    // A real wait of 1500000 us becomes 1 s and 500000000 ns.
    ts.tv_sec = (time_t)(real / 1e6);
    ts.tv_nsec = (long)(real - (double)ts.tv_sec * 1e6) * 1000;
    // After a signal ts holds the time left, so only that is slept.
    while (nanosleep(&ts, &ts) != 0) {
    }
}

}  // namespace boardsim

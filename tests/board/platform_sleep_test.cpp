// The board's waits last their whole time when a handled signal arrives in
// their middle, as the daemon's quit handler may during an update.
#include <gtest/gtest.h>

#include <csignal>
#include <ctime>
#include <sys/time.h>

#include "platform.h"

namespace {

volatile sig_atomic_t g_caught = 0;
void on_signal(int) { g_caught = 1; }

double monotonic_s() {
    timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

TEST(BoardSleep, AHandledSignalInTheMiddleDoesNotCutTheWaitShort) {
    struct sigaction action = {};
    action.sa_handler = on_signal;  // no SA_RESTART: the signal interrupts the call
    struct sigaction old;
    ASSERT_EQ(0, sigaction(SIGALRM, &action, &old));
    const itimerval in_100_ms = {{0, 0}, {0, 100000}};
    ASSERT_EQ(0, setitimer(ITIMER_REAL, &in_100_ms, nullptr));

    const double start = monotonic_s();
    platform::sleep_us(500000);
    const double slept = monotonic_s() - start;

    sigaction(SIGALRM, &old, nullptr);
    EXPECT_EQ(1, g_caught) << "the signal came after the wait";
    EXPECT_GE(slept, 0.499);  // less a clock reading's rounding
}

}  // namespace

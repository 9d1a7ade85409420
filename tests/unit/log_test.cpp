/*
 * Captures standard output to check how log lines look, which levels a threshold lets through and
 * when the clock is read. TARN_LOG_LEVEL and the elapsed_ms pointer are process-wide, so the cases
 * that change them leave the level at 4 and the real clock in place.
 */
#include <gtest/gtest.h>

#include <regex>

#include "ZzLog.h"

// Defined ahead of the header whose printers show it between the brackets.
#define ZZ_LOG_TAG "LogTest"
#include "log_printers.h"

namespace {

std::string captured(void (*emit)()) {
    ::testing::internal::CaptureStdout();
    emit();
    // Pushes buffered text out before the capture is read.
    fflush(stdout);
    return ::testing::internal::GetCapturedStdout();
}

TEST(Log, LineFormatPerPrinter) {
    TARN_LOG_LEVEL = 0;
    const struct {
        void (*emit)();
        const char* head;
    } cases[] = {
        {[] { __log_print_verbose("v %d", 1); }, "\x1b\\[0;37mVERBOSE\\[LogTest\\]: v 1"},
        {[] { __log_print_debug("d %s", "x"); }, "\x1b\\[0;36mDEBUG\\[LogTest\\]: d x"},
        {[] { __log_print_info("i"); }, "\x1b\\[0mINFO\\[LogTest\\]: i"},
        {[] { __log_print_warn("w"); }, "\x1b\\[1;33mWARN\\[LogTest\\]: w"},
        {[] { __log_print_error("e"); }, "\x1b\\[1;31mERROR\\[LogTest\\]: e"},
        {[] { __log_print_notice("n"); }, "\x1b\\[1;32m\\[LogTest\\]: n"},
        {[] { ZzLog(4, "[0mTITLE")("z%d", 9); }, "\x1b\\[0mTITLE: z9"},
    };
    for (const auto& c : cases) {
        // Time stamp, head, message, then the newline before the colour reset.
        std::regex line(std::string(R"(^\[\d+:\d\d:\d\d:\d\d\d\] )") + c.head + "\n\x1b\\[0m$");
        std::string out = captured(c.emit);
        EXPECT_TRUE(std::regex_match(out, line)) << out;
    }
    TARN_LOG_LEVEL = 4;
}

// A line prints when its level is not below the threshold: 4 drops verbose and debug, 3 lets debug
// back in, 8 still passes one line and 9 none.
TEST(Log, ThresholdPerLevel) {
    const struct {
        int threshold;
        int printed;  // of verbose, debug, info, warn, error, notice
    } cases[] = {{4, 4}, {0, 6}, {-1, 6}, {3, 5}, {7, 1}, {8, 1}, {9, 0}, {16, 0}};
    for (const auto& c : cases) {
        TARN_LOG_LEVEL = c.threshold;
        std::string out = captured([] {
            __log_print_verbose("x");
            __log_print_debug("x");
            __log_print_info("x");
            __log_print_warn("x");
            __log_print_error("x");
            __log_print_notice("x");
        });
        // Each printed line holds one newline, since the colour reset after it has none.
        EXPECT_EQ(c.printed, (int)std::count(out.begin(), out.end(), '\n')) << c.threshold;
    }
    TARN_LOG_LEVEL = 4;
}

TEST(Log, TimeStampOfElapsedMilliseconds) {
    const struct {
        long long ms;
        const char* stamp;
    } cases[] = {
        {0, "[0:00:00:000] "},
        {999, "[0:00:00:999] "},
        {59999, "[0:00:59:999] "},
        {3599999, "[0:59:59:999] "},
        {90000000, "[25:00:00:000] "},
    };
    // Hours do not roll over into days: 90,000,000 ms is stamped as 25 hours.
    for (const auto& c : cases) {
        char out[32];
        __zz_log__::format_time_stamp(c.ms, out, sizeof out);
        EXPECT_STREQ(c.stamp, out) << c.ms;
    }
}

int g_clock_reads = 0;
// A fixed time makes the stamp predictable, and the counter shows whether a line asked for it.
long long counted_clock() {
    ++g_clock_reads;
    return 3599999;
}

TEST(Log, OnlyPrintedLinesReadTheClock) {
    long long (*clock)() = __zz_log__::elapsed_ms;
    __zz_log__::elapsed_ms = counted_clock;
    TARN_LOG_LEVEL = 5;
    g_clock_reads = 0;
    std::string below = captured([] {
        __log_print_debug("x");
        __log_print_info("x");
    });
    EXPECT_EQ("", below);
    EXPECT_EQ(0, g_clock_reads);
    std::string printed = captured([] { __log_print_warn("x"); });
    EXPECT_EQ(1, g_clock_reads);
    // Position 0 means the stamp comes even before the colour code.
    EXPECT_EQ(0u, printed.find("[0:59:59:999] ")) << printed;
    __zz_log__::elapsed_ms = clock;
    TARN_LOG_LEVEL = 4;
}

TEST(Log, InitReadsTheEnvironment) {
    setenv("TARN_LOG_LEVEL", "", 1);
    __zz_log__::_init_();
    EXPECT_EQ(0, TARN_LOG_LEVEL);
    // Without the variable the level becomes 4, the value the other cases also leave behind.
    unsetenv("TARN_LOG_LEVEL");
    __zz_log__::_init_();
    EXPECT_EQ(4, TARN_LOG_LEVEL);
}

}  // namespace

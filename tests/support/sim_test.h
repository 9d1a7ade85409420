// Fixture of in-process tests: a fresh simulated root per test, and helpers
// that read the log without its time stamps and colours.
#pragma once
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "boardsim/backdoor.h"
#include "boardsim/maintenance_backdoor.h"
#include "boardsim/mcu_backdoor.h"
#include "log_lines.h"

extern int TARN_LOG_LEVEL;

class SimTest : public ::testing::Test {
protected:
    void SetUp() override {
        root_ = boardsim::make_root(board());
        TARN_LOG_LEVEL = 0;
    }
    void TearDown() override { TARN_LOG_LEVEL = 4; }
    virtual std::string board() const { return "WREN4HDMI_V14"; }

    // An EDID memory behind the MCU, connected (line 0x90/4 high), so that
    // tunnel frames to 7-bit 0x50 have a device to reach.
    static void connect_edid_memory() {
        boardsim::seed_edid(0x90, 4, {});
        boardsim::set_mcu_line(0x90, 4, 1);
    }

    std::string root_;
};

// The lines of captured output, each made plain; empty lines dropped.
inline std::vector<std::string> plain_lines(const std::string& out) {
    std::vector<std::string> lines;
    std::istringstream in(out);
    std::string line;
    while (std::getline(in, line)) {
        line = plain_line(line);
        if (!line.empty()) lines.push_back(line);
    }
    return lines;
}

// Runs f with standard output captured, returns the plain log lines.
template <typename F>
std::vector<std::string> logged(F f) {
    ::testing::internal::CaptureStdout();
    f();
    fflush(stdout);
    return plain_lines(::testing::internal::GetCapturedStdout());
}

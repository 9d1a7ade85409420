// Fixture of the MCU driver's tests: a fresh simulated board whose sleeps are
// recorded but not slept, and one driver object of the test's own.
#pragma once
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

#include "HI3531ASOC_MCU.h"
#include "boardsim/mcu_backdoor.h"
#include "mcu_details.h"
#include "sim_test.h"

class McuTest : public SimTest {
protected:
    void SetUp() override {
        setenv("RIGMAN_SIM_TIME_SCALE", "0", 1);
        SimTest::SetUp();
    }
    void TearDown() override {
        SimTest::TearDown();
        __mcu_details__::TARN_MCU_DEBUG = false;
        mcu_.Destroy();
    }
    // Create, with its log and traffic put aside.
    void start() {
        logged([&] { mcu_.Create(); });
        boardsim::clear_trace();
    }

    HI3531ASOC_MCU mcu_;
};

// Log lines with the source line of "name(123)" replaced by N.
inline std::vector<std::string> any_line(std::vector<std::string> lines) {
    static const std::regex line_number(R"(\((\d+)\))");
    for (std::string& l : lines) l = std::regex_replace(l, line_number, "(N)");
    return lines;
}

// "i2c w 0x64" followed by the bytes in the trace's hex form.
inline std::string transfer(const char* head, const std::vector<unsigned char>& bytes) {
    std::string line = head;
    char hex[4];
    for (unsigned char b : bytes) {
        snprintf(hex, sizeof hex, " %02X", b);
        line += hex;
    }
    return line;
}

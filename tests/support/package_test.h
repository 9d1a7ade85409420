// Fixture of the board packages' in-process tests: the test's own MCU driver
// object on a fresh simulated board, a package operation run on a filled
// register file, and what it changed, logged and sent.
#pragma once
#include <string>
#include <vector>

#include "boardsim/backdoor.h"
#include "mcu_test.h"
#include "register_changes.h"

class PackageTest : public McuTest {
protected:
    using Lines = std::vector<std::string>;

    void SetUp() override {
        McuTest::SetUp();
        start();
    }

    // Runs f on a filled register file with an empty trace; its RIGMAN lines,
    // source line numbers made N.
    template <typename F>
    static Lines on_filled(F f) {
        fill_mcu_registers();
        boardsim::clear_trace();
        return rigman_lines(logged(f));
    }
    // Bus transfers since the trace was cleared.
    static size_t transfers() {
        size_t n = 0;
        for (const std::string& l : boardsim::trace_lines()) n += l.rfind("i2c ", 0) == 0;
        return n;
    }
    // MCU output lines driven since the trace was cleared.
    static Lines mcu_lines() {
        Lines out;
        for (const std::string& l : boardsim::trace_lines())
            if (l.rfind("mcu line", 0) == 0) out.push_back(l);
        return out;
    }
};

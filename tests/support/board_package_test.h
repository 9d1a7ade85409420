// Fixture of the board packages' in-process tests: the SDK base and the
// program's MCU object started on a fresh simulated board, the register file
// filled before each operation, and what the operation logged and sent.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "TARNBase.h"
#include "boardsim/backdoor.h"
#include "led_property_records.h"
#include "log_lines.h"
#include "s_mcu_test.h"

using Lines = std::vector<std::string>;

// The register file as kFill everywhere but the given fields.
inline Bytes file_with_fields(std::initializer_list<std::pair<int, Bytes>> fields) {
    Bytes file(256, kFill);
    for (const auto& f : fields) std::copy(f.second.begin(), f.second.end(), file.begin() + f.first);
    return file;
}

class BoardPackageTest : public SMcuTest {
protected:
    void SetUp() override {
        SMcuTest::SetUp();
        logged([] { __tarn_base__::_init_(); });  // the default format record
        start_mcu();
    }

    // Runs f on a filled register file and a cleared trace; its RIGMAN log
    // lines, source lines as N.
    template <typename F>
    static Lines on_filled(F f) {
        fill_register_file();
        boardsim::clear_trace();
        return rigman_lines(logged(f));
    }
    // Runs f with its log put aside, then fills the register file.
    template <typename F>
    static void quietly(F f) {
        logged(f);
        fill_register_file();
        boardsim::clear_trace();
    }
    // The bus transfers of the trace.
    static Lines traffic() { return with_prefix(boardsim::trace_lines(), "i2c "); }
};

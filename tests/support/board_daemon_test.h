// Fixture of the boards' end-to-end tests, parameterised by a board record
// that has at least its /etc/board_info name and its code as the daemon logs
// it: the daemon on that board, and commands checked by their client lines
// and the MCU registers they changed.
#pragma once
#include <ostream>
#include <string>
#include <vector>

#include "daemon_fixture.h"
#include "register_changes.h"

const Lines kSuccess = {"INFO[RIGMAN]: flags = 0"};
const Lines kFailure = {"INFO[RIGMAN]: flags = -1"};

template <typename Board>
class BoardDaemonTest : public DaemonTest, public ::testing::WithParamInterface<Board> {
protected:
    using Args = std::vector<std::string>;

    std::string board() const override { return this->GetParam().name; }

    // The daemon's line for a command that this board has no function for.
    std::string no_function() const {
        return std::string("ERROR[RIGMAN]: on_req(N): TARN_BOARD_TYPE = ") + this->GetParam().code +
               ", unexpected value";
    }

    // A command on a filled register file: its client lines, the registers it changed.
    void expect(const Args& args, const Lines& printed, const RegisterChanges& changed = {}) {
        fill_mcu_registers();
        EXPECT_EQ(printed, rigman(args).lines) << ::testing::PrintToString(args);
        EXPECT_EQ(changed, mcu_register_changes()) << ::testing::PrintToString(args);
    }

public:
    // The suite's name of a case.
    static std::string name(const ::testing::TestParamInfo<Board>& info) { return info.param.name; }
};

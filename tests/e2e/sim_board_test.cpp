// The simulated board that a person tries rigman on: simroot makes a root for
// a chosen board line (and sub-board line), fitted as that board is, and the
// daemon serves it; every EDID memory holds a valid EDID.
#include "boardsim/backdoor.h"
#include "boardsim/edid_image.h"
#include "boardsim/maintenance_backdoor.h"
#include "boardsim/sim_root.h"
#include "daemon_fixture.h"

namespace {

class SimBoard : public DaemonTest {
protected:
    // simroot on a directory inside the test's root, which then becomes the
    // root of this test (and is removed with it).
    ProgramRun make_board(const std::vector<std::string>& lines) {
        std::string dir = root_ + "/board";
        std::vector<std::string> args = {dir};
        args.insert(args.end(), lines.begin(), lines.end());
        ProgramRun run = run_program("boardsim/simroot", args);
        setenv("RIGMAN_SIM_ROOT", dir.c_str(), 1);
        boardsim::reload_root();
        root_ = dir;
        return run;
    }
};

TEST_F(SimBoard, EveryEdidMemoryOfTheChosenBoardHoldsAValidEdid) {
    ProgramRun made = make_board({"WREN4HDMI_V14"});
    ASSERT_EQ(0, made.status);
    EXPECT_EQ(root_ + ": board 0x0004E138, 4 EDID memories\n", made.out);
    start_daemon();
    for (unsigned port = 0; port < 4; ++port) {
        EXPECT_EQ(boardsim::plausible_edid(port), boardsim::edid_bytes(0x90, 4 + port)) << port;
        // A valid EDID sums to 0, block by block.
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, rigman({"--mcu_check_edid", std::to_string(port)}).lines) << port;
    }
    EXPECT_EQ(Lines{"INFO[RIGMAN]: TARN_BOARD_TYPE = 0x0004E138"}, rigman({"--board_type"}).lines);
}

TEST_F(SimBoard, BoardAndSubBoardLinesAndTheFittingsOfTheBoard) {
    ProgramRun made = make_board({"WREN4HDMIQL", "SUB_V10"});
    ASSERT_EQ(0, made.status);
    EXPECT_EQ(root_ + ": board 0x0004E144, 0 EDID memories\n", made.out);
    std::string info;
    ASSERT_TRUE(boardsim::read_file(root_ + "/etc/board_info", &info));
    EXPECT_EQ("WREN4HDMIQL\nSUB_V10\n", info);
    for (unsigned pin = 0; pin < 8; ++pin) EXPECT_TRUE(boardsim::edid_bytes(0x90, pin).empty()) << pin;
}

TEST_F(SimBoard, AnExistingRootIsLeftAsItIs) {
    boardsim::write_file(root_ + "/board/etc/board_info", "WREN4HDMI\n");
    ProgramRun made = make_board({"WREN4HDMI_V14"});
    EXPECT_EQ(1, made.status);
    std::string info;
    ASSERT_TRUE(boardsim::read_file(root_ + "/etc/board_info", &info));
    EXPECT_EQ("WREN4HDMI\n", info);
}

}  // namespace

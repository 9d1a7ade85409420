// The built rigman's start-up, argument handling and exit, against a fresh
// simulated board.
#include "boardsim/backdoor.h"
#include "log_lines.h"
#include "program.h"
#include "sim_test.h"

namespace {

using Lines = std::vector<std::string>;

// No test here starts a daemon, so each run shows what the client does alone.
class RigmanArgs : public ::testing::Test {
protected:
    void SetUp() override { boardsim::make_root(); }

    // The level reaches the program through its environment. At the default "4" the ERROR lines
    // are printed but not the DEBUG ones, which lets tests compare the whole output; "0" adds the
    // DEBUG lines.
    static ProgramRun rigman(const std::vector<std::string>& args, const char* level = "4") {
        return run_program("rigman/rigman", args, {std::string("TARN_LOG_LEVEL=") + level});
    }
};

TEST_F(RigmanArgs, UnusableArgumentsAreReportedAndExitZero) {
    // No argument at all, an unknown option, or a value after an option that is used without one.
    const std::vector<std::vector<std::string>> cases = {
        {},
        {"--daemon", "x"},
        {"--no_such_option"},
        {"--board_type", "1"},
        {"--tarn_tsensor_detect", "1"},
    };
    for (const auto& args : cases) {
        ProgramRun run = rigman(args);
        EXPECT_EQ(0, run.status);
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: main(N): unexpected arguments"}, without_source_lines(run.lines))
            << ::testing::PrintToString(args);
    }
}

TEST_F(RigmanArgs, LogLevelNineIsSilent) {
    ProgramRun run = rigman({}, "9");
    EXPECT_EQ(0, run.status);
    EXPECT_EQ("", run.out);
}

TEST_F(RigmanArgs, StartUpAndShutDownChainsLogInOrder) {
    ProgramRun run = rigman({}, "0");
    EXPECT_EQ(0, run.status);
    // Entries stop where the text varies, as before the build date or the source line in main(.
    // The ERROR line is there because the run has no arguments.
    const Lines chain = {
        "DEBUG[TARNBoardInfo]: BOARD TYPE = \"WREN4HDMI_V14\" (13)",
        "DEBUG[TARNBoardInfo]: TARN_BOARD_TYPE = 0x0004E138",
        "DEBUG[TARNBase]: TARN SDK v2.47.0 (1.1.0.192.9) (build date: ",
        "DEBUG[TARNBase]: TARN_FLAGS = ",
        "DEBUG[RIGMAN]: rigman version 1.9.0 (build time: ",
        "ERROR[RIGMAN]: main(",
        "DEBUG[TARNBase]: TARN SDK exit",
    };
    EXPECT_TRUE(in_order(run.lines, chain)) << ::testing::PrintToString(run.lines);
}

TEST_F(RigmanArgs, ClientProgramsTheSensorAndReportsAMissingDaemon) {
    // Emptied first, so that the trace compared below holds this run's accesses alone.
    boardsim::clear_trace();
    ProgramRun run = rigman({"--tarn_tsensor_detect"});
    EXPECT_EQ(0, run.status);
    // Error 2 is ENOENT.
    EXPECT_EQ((Lines{"ERROR[RIGMAN-UTILS]: connect_to_daemon(N), connect failed, err=2",
                     "ERROR[RIGMAN]: run_req(N): connect_to_daemon failed, err=2"}),
              without_source_lines(run.lines));
    // The client writes this register itself, daemon or not.
    EXPECT_EQ(Lines{"reg w 0x120E0110 0x20010000"}, boardsim::trace_lines());
}

}  // namespace

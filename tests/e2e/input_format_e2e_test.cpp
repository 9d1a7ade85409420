// Input-format query and monitoring through the built rigman, against a
// daemon on a simulated WREN4HDMI board.
#include "boardsim/mcu_backdoor.h"
#include "daemon_fixture.h"

namespace {

using InputFormat = DaemonTest;

const char* const k1080i = "2,0, 1920 x 1080 x 1 x 59.94, 2 x 16 x 48000";
const char* const k720p = "2,0, 1280 x 720 x 0 x 50.00, 2 x 16 x 48000";

// There are four inputs, so a channel is reduced modulo 4 and the answer names the reduced number:
// 5 gives CH01, and 4294967295, the largest 32-bit value, gives CH03. Input 2 is left unseeded to
// get NO SIGNAL.
TEST_F(InputFormat, QueryAnswersForTheChannelModuloTheInputs) {
    // Flag bit 0 marks interlace and bit 1 the 59.94 family of rates, so 540 lines at 60 with 0x03
    // reads back as 1080 lines, interlaced, at 59.94.
    seed_resolution(1, 540, 1920, 60, 0x03);
    seed_resolution(3, 720, 1280, 50, 0x00);
    start_daemon();
    const struct {
        const char* channel;
        std::string line;
    } cases[] = {
        {"1", std::string("INFO[RIGMAN]: CH01: ") + k1080i},
        {"5", std::string("INFO[RIGMAN]: CH01: ") + k1080i},
        {"0x3", std::string("INFO[RIGMAN]: CH03: ") + k720p},
        {"2", "INFO[RIGMAN]: CH02: NO SIGNAL"},
        {"4294967295", std::string("INFO[RIGMAN]: CH03: ") + k720p},
    };
    for (const auto& c : cases) {
        ProgramRun run = rigman({"--tarn_input_format", c.channel});
        // A channel without signal is still a successful query, so the status is 0 for it too.
        EXPECT_EQ(0, run.status);
        EXPECT_EQ(Lines{c.line}, run.lines) << c.channel;
    }
}

TEST_F(InputFormat, QueryWithoutMcuApplicationAnswersNoSignal) {
    boardsim::set_mcu_versions({{0, 0, 0}, {0, 0, 0}, 21});  // firmware 0.0.0: no inputs
    // Input 1 holds a good format, so a channel still reduced modulo 4 would show up as CH01 with
    // 1080i. With no inputs the 5 is printed as given.
    seed_resolution(1, 540, 1920, 60, 0x03);
    start_daemon();
    EXPECT_EQ(Lines{"INFO[RIGMAN]: CH05: NO SIGNAL"}, rigman({"--tarn_input_format", "5"}).lines);
}

TEST_F(InputFormat, UnparsableChannelSendsNothing) {
    start_daemon();
    ProgramRun run = rigman({"--tarn_input_format", "1x"});
    // The whole output is compared, so an INFO answer after the two errors would fail the test.
    EXPECT_EQ((Lines{"ERROR[RIGMAN]: on_parse(N): failed to parse '1x' to number",
                     "ERROR[RIGMAN]: main(N): unexpected arguments"}),
              run.lines);
}

// Announcements of one input, in the client's lines.
Lines of_input(const Lines& lines, const std::string& channel) {
    // The channel must be given as printed, with two digits: "02" matches "CH02: ", "2" matches
    // nothing.
    Lines found;
    for (const std::string& l : lines)
        if (l.find("CH" + channel + ": ") != std::string::npos) found.push_back(l);
    return found;
}

TEST_F(InputFormat, MonitorAnnouncesStableInputsAndEachSettledChange) {
    seed_resolution(0, 720, 1280, 50, 0x00);
    start_daemon({"TARN_RIGMAN_SHOW_MORE_FORMAT_INFO=1"});
    Background monitor("rigman/rigman", {"--monitor_tarn_input_format"}, {"TARN_LOG_LEVEL=4"});
    const Lines first = {
        std::string("INFO[RIGMAN]: CH00: ") + k720p,
        "INFO[RIGMAN]: CH01: NO SIGNAL",
        "INFO[RIGMAN]: CH02: NO SIGNAL",
        "INFO[RIGMAN]: CH03: NO SIGNAL",
    };
    EXPECT_EQ(first, monitor.lines_until([](const Lines& l) { return l.size() >= 4; }));

    seed_resolution(2, 540, 1920, 60, 0x03);
    const Lines& lines = monitor.lines_until([](const Lines& l) { return l.size() >= 5; });
    // Skips the four opening lines, leaving just what the change on input 2 produced.
    EXPECT_EQ(Lines{std::string("INFO[RIGMAN]: CH02: ") + k1080i}, Lines(lines.begin() + 4, lines.end()));

    // The change was seen at one tick and announced at the next, when the
    // reading agreed with it.
    ASSERT_TRUE(daemon_logged("DEBUG[RIGMAN]: Stable V.FMT[2]: 2/0 1920 x 1080 x 59.94, 1"));
    // Read only after the wait above, so the log already holds the last of the three lines checked
    // next.
    Lines log = daemon_log();
    EXPECT_TRUE(in_order(log, {"DEBUG[RIGMAN]: Stable V.FMT[2]: 2/0 0 x 0 x 0.00, 0",
                               "DEBUG[RIGMAN]: New Changing V.FMT[2]: (2/0 0 x 0 x 0.00, 0) ==> (2/0  1920 x 1080 x "
                               "59.94, 1)",
                               "DEBUG[RIGMAN]: Stable V.FMT[2]: 2/0 1920 x 1080 x 59.94, 1"}))
        << ::testing::PrintToString(log);
    // The prefix stops before the index, so a change logged for another input would be counted
    // too.
    EXPECT_EQ(1u, count_prefix(log, "DEBUG[RIGMAN]: New Changing V.FMT["));

    // Nothing else moved, so nothing else is announced; the client ends with the daemon.
    ASSERT_TRUE(stop_daemon());
    // Taken after the daemon has stopped, so late announcements are included in the counts.
    const Lines& all = monitor.all_lines();
    EXPECT_EQ(1u, of_input(all, "00").size());
    // NO SIGNAL at first, then 1080i.
    EXPECT_EQ(2u, of_input(all, "02").size());
    EXPECT_EQ(5u, all.size()) << ::testing::PrintToString(all);
}

}  // namespace

// siminput sets a board input only where the board reads that input from the
// MCU record it sets; a root whose board reads its inputs from elsewhere (other
// records, other registers, decoders), or that it cannot set, is refused with
// one line naming the board line or the root, and left as it was.
#include <fcntl.h>
#include <filesystem>
#include <sys/wait.h>
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "boardsim/mcu_backdoor.h"
#include "files_under.h"
#include "hang_bounds.h"
#include "program.h"
#include "sim_test.h"

namespace {

using Lines = std::vector<std::string>;

// siminput run with these words (and these settings): what it prints on
// standard output and error, and its status in *status.
Lines siminput(const std::vector<std::string>& args, const std::string& out, int* status,
               const std::vector<std::string>& env = {}) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    std::vector<std::string> settings = {"TARN_LOG_LEVEL=4"};
    settings.insert(settings.end(), env.begin(), env.end());
    const pid_t pid = start_program("boardsim/siminput", args, settings, fd, {}, fd);
    close(fd);
    int wait_status;
    *status = pid > 0 && reaped_within(pid, &wait_status) && WIFEXITED(wait_status) ? WEXITSTATUS(wait_status) : -1;
    std::string text;
    boardsim::read_file(out, &text);
    unlink(out.c_str());
    return plain_lines(text);
}

TEST(SiminputBoards, SetsTheInputOnlyWhereTheBoardReadsIt) {
    const struct {
        const char* board;
        bool sets;
    } kBoards[] = {
        {"WREN4HDMI_V14", true}, {"LYNX40", true},
        {"WREN8", false},        // input 0 from the first record
        {"WREN4KOI", false},     // the inputs in the other order
        {"WREN1HDMI", false},    // its input in registers of its own
        {"WREN8TVI_V10", false}, // decoders, no MCU
    };
    // Input 0, 1080i at 30: its record is the last of four.
    const std::vector<std::string> args = {"0", "540", "1920", "30", "1"};
    const std::vector<uint8_t> record = {0x1C, 0x02, 0x80, 0x07, 30, 1};
    for (const auto& b : kBoards) {
        SCOPED_TRACE(b.board);
        const std::string root = boardsim::make_root(b.board);
        const auto before = files_under(root);
        int status;
        const Lines lines = siminput(args, root + ".out", &status);
        if (b.sets) {
            EXPECT_EQ(0, status);
            EXPECT_EQ(Lines{}, lines);
            EXPECT_EQ(record, boardsim::mcu_register_bytes(18, 6));
        } else {
            EXPECT_EQ(1, status);
            EXPECT_EQ(Lines{program_path("boardsim/siminput") + ": the board " + b.board +
                            " does not read its inputs where siminput sets them"},
                      lines);
            EXPECT_EQ(before, files_under(root)) << "the root left as it was";
        }
    }
}

// A root without a board file (a directory made by hand, say), one too long
// for the daemon's socket path, and one whose sim is a plain file, where the
// board's state cannot go, are refused as such with one line; the root and a
// board line reach the terminal with their control bytes written as \xNN,
// whichever line refuses them.
TEST(SiminputBoards, RefusesARootItCannotSetWithOneLinePrintable) {
    const std::string made = boardsim::make_root();
    const std::string empty = made + "/by hand \x1B[2J", no_file = made + "/no board file";
    std::filesystem::create_directories(empty);
    std::filesystem::create_directories(no_file + "/etc");
    boardsim::write_file(no_file + "/sim/tp2823/video_mode", "7 7 7 7\n");
    boardsim::write_file(made + "/escape/etc/board_info", "WREN\x1B[2J4HDMI_V14\nSUB\n");
    const std::string long_root = made + "/\x1B[2J" + std::string(100, 'r');
    const std::string sim_file = made + "/sim is a file \x1B[2J";
    boardsim::write_file(sim_file + "/etc/board_info", "WREN4HDMI_V14\n");
    boardsim::write_file(sim_file + "/sim", "");
    const std::string sim_file_shown = made + "/sim is a file \\x1B[2J";
    const struct {
        std::string root;
        std::string refusal;  // after "PROGRAM: "
    } cases[] = {
        {empty, "the root " + made + "/by hand \\x1B[2J has no board file (/etc/board_info)"},
        {no_file, "the root " + no_file + " has no board file (/etc/board_info)"},
        {made + "/escape", "the board WREN\\x1B[2J4HDMI_V14 does not read its inputs where siminput sets them"},
        {long_root, made + "/\\x1B[2J" + std::string(100, 'r') + " is too long for the daemon's socket path"},
        {sim_file, "the root " + sim_file_shown + " cannot hold the simulated board's state: " + sim_file_shown +
                       "/sim/mcu/regs: Not a directory"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.root);
        const auto before = files_under(c.root);
        int status;
        const Lines lines =
            siminput({"0", "540", "1920", "30", "1"}, made + "/out", &status, {"RIGMAN_SIM_ROOT=" + c.root});
        EXPECT_EQ(1, status);
        EXPECT_EQ(Lines{program_path("boardsim/siminput") + ": " + c.refusal}, lines);
        EXPECT_EQ(before, files_under(c.root)) << "the root left as it was";
    }
    EXPECT_TRUE(std::filesystem::is_empty(empty)) << "nothing made in a directory without a board file";
}

}  // namespace

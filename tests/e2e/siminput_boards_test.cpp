// siminput sets a board input only where the board reads that input from the
// MCU record it sets; a root whose board reads its inputs from elsewhere (other
// records, other registers, decoders) is refused with one line naming the
// board line, and left as it was.
#include <fcntl.h>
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

// siminput run with these words: what it prints on standard output and
// error, and its status in *status.
Lines siminput(const std::vector<std::string>& args, const std::string& out, int* status) {
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const pid_t pid = start_program("boardsim/siminput", args, {"TARN_LOG_LEVEL=4"}, fd, {}, fd);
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

}  // namespace

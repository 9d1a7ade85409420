// The built daemon's log on a FIFO it shares with other writers and cannot
// reopen as its own: writers that take the room between its look and its
// write, and a long line in atomic pieces.
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <regex>
#include <sys/socket.h>
#include <unistd.h>

#include "daemon_fixture.h"
#include "framing.h"
#include "peer_probes.h"
#include "pipes.h"
#include "sim_test.h"
#include "stalled_outputs.h"
#include "traced_writes.h"

using namespace __rigman_detail__;

namespace {

class SharedLogFifo : public StalledOutputTest {};

// A FIFO the daemon cannot reopen as its own (its reader left before the
// start), read by a reader that stalls again and again, while eight other
// processes fill it whenever it reads: between the daemon's look at the FIFO
// and its write, another writer may take the room.
TEST_F(SharedLogFifo, OtherWritersOfItsLogFifoNeverHoldIt) {
    const int reader = start_on(kFifoWhoseReaderLeft, {"TARN_LOG_LEVEL=0"});
    ASSERT_GE(reader, 0);
    int devnull = open("/dev/null", O_WRONLY | O_CLOEXEC);
    const std::string long_path(4095, '\x01');  // a line of about 16 KiB
    std::string text, why;
    // Traced, the daemon takes longer between its look at the FIFO and its
    // write: the other writers take the room in between far more often.
    writes_of(daemon_pid_, root_ + "/writes", [&] {
        OtherWriters others(fifo_path(root_), reader, 8);
        for (int stall = 0; stall < 12; ++stall) {
            pid_t long_line = start_program("rigman/rigman", {"--mcu_burn_edid", "0", long_path}, {}, devnull);
            // It reads a page at a time: the FIFO stays nearly full, and
            // each page read is a room that all the writers race for.
            char page[4096];
            for (auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
                 std::chrono::steady_clock::now() < until;) {
                ssize_t n = read(reader, page, sizeof page);
                if (n > 0) text.append(page, (size_t)n);
                send_bad_record();
            }
            // Nobody reads now: the other writers fill the FIFO at once.
            ASSERT_TRUE(served(connect_raw())) << "stall " << stall;
            ASSERT_TRUE(exits_within(long_line)) << "stall " << stall;
        }
    }, &why);
    close(devnull);
    if (!why.empty()) GTEST_SKIP() << why;
    EXPECT_GT(count_prefix(without_source_lines(plain_lines(text)), "ERROR[RIGMAN]: on_req(N): req.h.id = 0x777"), 0u)
        << "the daemon's lines reached the FIFO";
    EXPECT_TRUE(stop_daemon());
    close(reader);
}

// A line longer than the pipe's atomic size goes to a FIFO the daemon
// cannot reopen in pieces of that size at most, each of which a write
// that waits on other writers leaves whole or not at all.
TEST_F(SharedLogFifo, PiecesForASharedLogFifoAreAtomic) {
    const int reader = start_on(kFifoWhoseReaderLeft, kDaemonSettings);
    ASSERT_GE(reader, 0);
    std::string text = drain(reader);
    ASSERT_TRUE(eventually([&] {
        text += drain(reader);  // room for the whole line
        return served(connect_raw());
    }));
    std::string why;
    const std::vector<std::string> calls = writes_of(daemon_pid_, root_ + "/writes", [&] {
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1"}, rigman({"--mcu_burn_edid", "0", std::string(4095, '\x01')}).lines);
    }, &why);
    if (!why.empty()) GTEST_SKIP() << why;
    // "write(1, "...", LENGTH) = ...": the length asked for.
    const std::regex to_log(R"(^write\(1, .*, (\d+)\)( = .*)?$)");
    size_t pieces = 0;
    for (const std::string& call : calls) {
        std::smatch m;
        if (!std::regex_match(call, m, to_log)) continue;
        ++pieces;
        EXPECT_LE(std::stoul(m[1]), (unsigned long)PIPE_BUF) << call;
    }
    EXPECT_GE(pieces, 4u) << "the long line in pieces: " << ::testing::PrintToString(calls);
    EXPECT_TRUE(stop_daemon());
    close(reader);
}

}  // namespace

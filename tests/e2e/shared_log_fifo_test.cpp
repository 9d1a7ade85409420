// The built daemon's log on a FIFO it shares with other writers and cannot
// reopen as its own: writers that take the room between its look and its
// write, whatever signals its starter blocked; a long line in atomic pieces;
// and a flood of lines the full FIFO cannot take, while others are served.
#include <chrono>
#include <climits>
#include <csignal>
#include <fcntl.h>
#include <regex>
#include <sstream>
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
    const std::string long_path = "/" + std::string(4094, '\x01');  // a line of about 16 KiB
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
    // The other writers' records make most of the text: only the lines about
    // the bad records are made plain, which takes long on megabytes.
    Lines bad_records;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (line.find("req.h.id = 0x777") != std::string::npos) bad_records.push_back(plain_line(line));
    EXPECT_GT(count_prefix(without_source_lines(bad_records), "ERROR[RIGMAN]: on_req(N): req.h.id = 0x777"), 0u)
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
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1"},
                  rigman({"--mcu_burn_edid", "0", "/" + std::string(4094, '\x01')}).lines);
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

// The signals the daemon's starter left blocked: none, or the one whose
// timer cuts short a write into the FIFO.
const struct Starter {
    const char* name;
    std::vector<int> blocked;
} kStarters[] = {
    {"blocking_nothing", {}},
    {"blocking_SIGALRM", {SIGALRM}},
};

void PrintTo(const Starter& s, std::ostream* os) { *os << s.name; }

class WriteAfterItsLook : public SharedLogFifo, public ::testing::WithParamInterface<Starter> {};

INSTANTIATE_TEST_SUITE_P(Starters, WriteAfterItsLook, ::testing::ValuesIn(kStarters),
                         [](const ::testing::TestParamInfo<Starter>& info) { return std::string(info.param.name); });

// Another writer fills the FIFO between the daemon's look, which finds room,
// and its write: strace holds the daemon up after its look while the test
// fills the FIFO, which nobody reads. The write is cut short within
// milliseconds, whatever signals the starter blocked, and the next client is
// served.
TEST_P(WriteAfterItsLook, IntoAFifoFilledMeanwhileIsCutShort) {
    if (*RIGMAN_TEST_EMULATOR) GTEST_SKIP() << "strace would see the emulator's calls, not the daemon's";
    sigset_t blocked, before;
    sigemptyset(&blocked);
    for (int signo : GetParam().blocked) sigaddset(&blocked, signo);
    sigprocmask(SIG_BLOCK, &blocked, &before);  // inherited by the daemon, given back at once
    const ClosedAtEnd reader(start_on(kFifoWhoseReaderLeft, kDaemonSettings));
    sigprocmask(SIG_SETMASK, &before, nullptr);
    ASSERT_GE(reader.fd, 0);
    drain(reader.fd);
    const ClosedAtEnd filler(open(fifo_path(root_).c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC));
    ASSERT_GE(filler.fd, 0);
    const std::string polls = root_ + "/polls";
    bool looked = false, served_after = false;
    std::string why;
    // Its first look once traced returns half a second late.
    while_traced(daemon_pid_, {"-e", "trace=poll", "-e", "inject=poll:delay_exit=500000:when=1"}, polls, [&] {
        send_bad_record();  // a line to log
        looked = eventually([&] {
            for (const std::string& call : traced_calls(polls))
                if (call.find(" = 1 (") != std::string::npos && call.find("(DELAYED)") != std::string::npos)
                    return true;
            return false;
        });
        fill_pipe(filler.fd);
        served_after = served(connect_raw());
    }, &why);
    if (!why.empty()) GTEST_SKIP() << why;
    EXPECT_TRUE(looked) << "it looks at the FIFO before it writes: " << ::testing::PrintToString(traced_calls(polls));
    EXPECT_TRUE(served_after) << "its write into the full FIFO was cut short";
}

// Peers whose every request makes the daemon log a line (key status, on a
// board without keys) while nobody reads the full FIFO: a line it cannot
// take is counted at once, never waited for, so another client is answered
// within a second, and the count is told once the FIFO is read again.
TEST_F(SharedLogFifo, FloodOfLinesItCannotTakeHoldsNobody) {
    const ClosedAtEnd reader(start_on(kFifoWhoseReaderLeft, kDaemonSettings));
    ASSERT_GE(reader.fd, 0);
    const int kPeers = 500, kRequests = 20;
    struct Peers {
        ~Peers() {
            for (int fd : fds) close(fd);
        }
        std::vector<int> fds;
    } peers;
    for (int i = 0; i < kPeers; ++i) {
        peers.fds.push_back(connect_raw());
        ASSERT_GE(peers.fds.back(), 0) << i;
    }
    ASSERT_TRUE(served(connect_raw())) << "every peer admitted";
    std::vector<uint8_t> requests;
    for (int i = 0; i < kRequests; ++i) {
        const std::vector<uint8_t> key_status = record_bytes(0x109, 4, 12);
        requests.insert(requests.end(), key_status.begin(), key_status.end());
    }
    for (int fd : peers.fds) ASSERT_EQ(requests.size(), send_what_fits(fd, requests));

    const auto asked = std::chrono::steady_clock::now();
    EXPECT_TRUE(served(connect_raw()));
    const long long took_ms =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - asked).count();
    EXPECT_LT(took_ms, 1000) << "answered, in ms, amid " << kPeers * kRequests << " lines";
    RecordProperty("answered_in_ms", (int)took_ms);

    // Read again, every line is printed or told lost.
    const std::string kLost = "WARN[ZzLog]: lost ";
    const std::string kNoKeys = "ERROR[RIGMAN]: on_req(N): TARN_BOARD_TYPE = 0x0004E138, unexpected value";
    std::string text;
    size_t told = 0, printed = 0;
    EXPECT_TRUE(eventually([&] {
        text += drain(reader.fd);
        const Lines lines = without_source_lines(plain_lines(text));
        told = 0;
        for (const std::string& line : with_prefix(lines, kLost))
            told += strtoul(line.c_str() + kLost.size(), nullptr, 10);
        printed = count_prefix(lines, kNoKeys);
        return told > 0 && printed + told >= (size_t)(kPeers * kRequests);
    }, std::chrono::seconds(20))) << printed << " printed, " << told << " told lost";
}

}  // namespace

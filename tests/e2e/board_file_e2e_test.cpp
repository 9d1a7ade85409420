// A board file of 1 GiB (sparse, its board line first): the daemon's start and
// a client command read only its start, so each takes little time and memory,
// as with a file of one line.
#include <chrono>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "boardsim/sim_root.h"
#include "daemon_fixture.h"
#include "hang_bounds.h"
#include "sim_test.h"

namespace {

// Bounds against a program that reads the whole file (40 s and 3 GB and more
// it took), generous for an emulator on a loaded machine: the real figures
// are far below. A child's peak memory counts this process's own at the fork,
// so memory is bounded above what the same command takes with a one-line file.
const double kSecondsBound = 30;
const long kMoreKilobytesBound = 32 * 1024;

struct Cost {
    pid_t pid = -1;
    int status = -1;
    double seconds = 0;
    long max_kilobytes = 0;  // peak resident memory
};

class HugeBoardFile : public DaemonTest {
protected:
    // One rigman process to its end, its output to the file out.
    Cost measured(const std::vector<std::string>& args, const std::vector<std::string>& env, const std::string& out) {
        Cost cost;
        int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0) return cost;
        auto start = std::chrono::steady_clock::now();
        cost.pid = start_program("rigman/rigman", args, env, fd);
        close(fd);
        int status = 0;
        rusage usage = {};
        if (cost.pid <= 0 || !reaped_within(cost.pid, &status, kHangBound, &usage)) return cost;
        cost.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        cost.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        cost.max_kilobytes = usage.ru_maxrss;
        return cost;
    }

    static void expect_cheap(const Cost& cost, const Cost& usual, const char* what) {
        EXPECT_EQ(0, cost.status) << what;
        EXPECT_LT(cost.seconds, kSecondsBound) << what;
        EXPECT_LT(cost.max_kilobytes, usual.max_kilobytes + kMoreKilobytesBound) << what;
    }

    // The process that serves the socket once the starting one has handed it over.
    bool find_service(pid_t starter) {
        return eventually([&] {
            int fd = connect_raw();
            if (fd < 0) return false;
            ucred cred = {};
            socklen_t len = sizeof cred;
            bool other = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.pid > 0 &&
                         cred.pid != starter;
            close(fd);
            if (other) daemon_pid_ = cred.pid;
            return other;
        });
    }
};

TEST_F(HugeBoardFile, StartAndClientCommandReadOnlyItsStart) {
    // With the root's one-line file, and no daemon to answer yet.
    const std::string out = root_ + "/client.log";
    Cost usual = measured({"--board_type"}, {"TARN_LOG_LEVEL=4"}, out);
    ASSERT_EQ(0, usual.status);
    ASSERT_EQ(0, truncate(boardsim::host_path("/etc/board_info").c_str(), off_t(1) << 30));

    // The starting process reads the board file before it hands over to the service.
    Cost start = measured({"--daemon"}, {"TARN_LOG_LEVEL=0"}, root_ + "/daemon.log");
    expect_cheap(start, usual, "start");
    ASSERT_TRUE(find_service(start.pid)) << ::testing::PrintToString(daemon_log());
    EXPECT_EQ(1u, count_prefix(daemon_log(), "DEBUG[TARNBoardInfo]: BOARD TYPE = \"WREN4HDMI_V14\" (13)"));

    Cost client = measured({"--board_type"}, {"TARN_LOG_LEVEL=4"}, out);
    expect_cheap(client, usual, "client command");
    std::string text;
    ASSERT_TRUE(boardsim::read_file(out, &text));
    EXPECT_EQ(Lines{"INFO[RIGMAN]: TARN_BOARD_TYPE = 0x0004E138"}, plain_lines(text));
}

}  // namespace

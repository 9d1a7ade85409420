// The trace that every process of a root appends to: lines that cross the
// windows a process maps, from several processes at once, all kept whole.
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <set>
#include <string>

#include "boardsim/sim_root.h"
#include "boardsim/trace.h"
#include "hang_bounds.h"
#include "sim_test.h"

namespace {

class Trace : public SimTest {};

TEST_F(Trace, LinesOfSeveralProcessesAcrossManyWindowsAreKeptWhole) {
    const int kProcesses = 4, kLines = 5000;  // about 0.2 MB each: several windows
    pid_t pids[kProcesses];
    // This process has no other thread: the children may run our code.
    for (int p = 0; p < kProcesses; ++p) {
        pid_t pid = pids[p] = fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (int i = 0; i < kLines; ++i) boardsim::trace("process %d line %05d %s", p, i, "xxxxxxxxxxxxxxxx");
            _exit(0);
        }
    }
    for (pid_t pid : pids) {
        int status = 0;
        ASSERT_TRUE(reaped_within(pid, &status));
        ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    }
    std::vector<std::string> lines = boardsim::trace_lines();
    std::set<std::string> distinct(lines.begin(), lines.end());
    EXPECT_EQ(size_t(kProcesses * kLines), lines.size());
    EXPECT_EQ(lines.size(), distinct.size());
    char expected[64];
    for (int p = 0; p < kProcesses; ++p)
        for (int i : {0, kLines / 2, kLines - 1}) {
            snprintf(expected, sizeof expected, "process %d line %05d xxxxxxxxxxxxxxxx", p, i);
            EXPECT_EQ(1u, distinct.count(expected)) << expected;
        }

    boardsim::clear_trace();
    EXPECT_TRUE(boardsim::trace_lines().empty());
    boardsim::trace("after clearing");
    EXPECT_EQ(std::vector<std::string>{"after clearing"}, boardsim::trace_lines());
}

// A clear that runs while another process traces wipes that process's first
// lines, newlines too, after it wrote them: the line after them is whole.
TEST_F(Trace, LinesAfterOnesAClearWipedAreWhole) {
    boardsim::trace("written during the clear");
    boardsim::trace("after it");
    int fd = open(boardsim::state_path("trace").c_str(), O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    const std::string zeros(sizeof "written during the clear", '\0');
    ASSERT_EQ((ssize_t)zeros.size(), pwrite(fd, zeros.data(), zeros.size(), 0));
    close(fd);
    EXPECT_EQ(std::vector<std::string>{"after it"}, boardsim::trace_lines());
}

}  // namespace

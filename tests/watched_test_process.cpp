// A test process for the tests of the whole-test watcher
// (watched_test_process.sh ends it during its one test). The test writes its
// pid to GATE/at, waits for GATE/go, makes a simulated root, starts a program
// and writes the root's path to GATE/ready; then it waits to be ended.
// WATCHED_CASE asks for more:
//   forked   a child forked without exec holds the process's descriptors,
//            the watcher's socket among them, until the root is gone
//   nopidfd  the process, and so its watcher, runs where pidfd_open is
//            refused (as on a kernel older than 5.3), so that only the
//            socket's end tells the watcher that the process has ended
#include <gtest/gtest.h>

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <linux/filter.h>
#include <linux/seccomp.h>
#include <spawn.h>
#include <string>
#include <sys/prctl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "boardsim/sim_root.h"

extern char** environ;

namespace {

std::string watched_case() {
    const char* value = getenv("WATCHED_CASE");
    return value ? value : "";
}

void pause_briefly() {
    const timespec t = {0, 50 * 1000 * 1000};
    nanosleep(&t, nullptr);
}

// Until path exists, for at most 60 s.
bool appears(const std::string& path) {
    for (int i = 0; i < 1200; ++i) {
        if (access(path.c_str(), F_OK) == 0) return true;
        pause_briefly();
    }
    return false;
}

// Before the watcher starts (it starts with the first test): pidfd_open
// fails with ENOSYS in this process and all it forks.
const bool kPidfdRefused = [] {
    if (watched_case() != "nopidfd") return false;
    sock_filter rules[] = {
        BPF_STMT(BPF_LD | BPF_W | BPF_ABS, offsetof(seccomp_data, nr)),
        BPF_JUMP(BPF_JMP | BPF_JEQ | BPF_K, SYS_pidfd_open, 0, 1),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ERRNO | ENOSYS),
        BPF_STMT(BPF_RET | BPF_K, SECCOMP_RET_ALLOW),
    };
    sock_fprog filter = {sizeof rules / sizeof rules[0], rules};
    if (prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 || prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, &filter) != 0) {
        perror("pidfd_open cannot be refused here");
        exit(2);
    }
    return true;
}();

TEST(WatchedTestProcess, WaitsToBeEnded) {
    const char* gate_value = getenv("GATE");
    ASSERT_NE(nullptr, gate_value);
    const std::string gate = gate_value;
    boardsim::write_file(gate + "/at", std::to_string(getpid()));
    ASSERT_TRUE(appears(gate + "/go"));

    const std::string root = boardsim::make_root();
    pid_t program = -1;
    char sleep_name[] = "sleep", seconds[] = "600";
    char* argv[] = {sleep_name, seconds, nullptr};
    ASSERT_EQ(0, posix_spawnp(&program, "sleep", nullptr, nullptr, argv, environ));
    if (watched_case() == "forked") {
        const char* path = root.c_str();
        if (fork() == 0) {
            for (int i = 0; i < 2400 && access(path, F_OK) == 0; ++i) pause_briefly();
            _exit(0);
        }
    }
    boardsim::write_file(gate + "/ready", root);

    sleep(120);
    kill(program, SIGKILL);
    FAIL() << "not ended within 120 s";
}

}  // namespace

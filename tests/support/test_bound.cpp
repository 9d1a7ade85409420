// A test's whole run is bounded, not only each of its waits: a test of many
// bounded steps could otherwise run for as long as all of them together. One
// that runs past the bound fails with its name well before ctest's time-out:
// the processes it started are ended, its simulated roots removed, and the
// test process is ended.
//
// A watcher process keeps the bound, not a thread: a test may fork a child
// that runs our code, which it may only do while it has no other thread (the
// child could wait for ever on a lock that thread held). The test process
// makes the watcher at its start, before any test or thread of its own, and
// tells it over a socket of each test's start and end and of each root it
// makes. The watcher is no child of the test process (tests wait for theirs)
// and ends when the test process does. A test process that ends during a test
// (killed outright, interrupted, its terminal closed, say) leaves that test's
// programs and roots to the watcher, which ends and removes them as at the
// bound: it runs in a session of its own, so that a signal to the test's
// process group or session (Ctrl-C, a hang-up) does not end it too.
#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "boardsim/backdoor.h"
#include "kept_roots.h"

namespace {

using Clock = std::chrono::steady_clock;

// Far beyond what any test takes, under an emulator on a loaded machine too.
const std::chrono::seconds kTestBound(240);

// What the test process tells the watcher: a kind, then its text.
const char kStart = 's', kRoot = 'r', kEnd = 'e';

// The environment setting that every program the test process starts
// carries (its own environment is given to them): the mark by which the
// watcher finds them once init has adopted them.
const char kMarkName[] = "RIGMAN_TEST_PROCESS";

// Whether process pid's environment holds the setting mark.
bool carries(pid_t pid, const std::string& mark) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/environ", std::ios::binary);
    const std::string environment((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    return ('\0' + environment).find('\0' + mark + '\0') != std::string::npos;
}

// The test's programs are sent signo: the children of process test, when it
// is given (daemons it adopted among them), and every process that carries
// mark (daemons that went to init among them).
void signal_programs(pid_t test, const std::string& mark, int signo) {
    DIR* proc = opendir("/proc");
    if (!proc) return;
    while (dirent* e = readdir(proc)) {
        const int pid = atoi(e->d_name);
        if (pid <= 0 || pid == getpid()) continue;
        char path[64];
        snprintf(path, sizeof path, "/proc/%d/stat", pid);
        FILE* f = fopen(path, "r");
        if (!f) continue;
        int parent = 0;
        const bool child = fscanf(f, "%*d (%*[^)]) %*c %d", &parent) == 1 && test > 0 && parent == test;
        fclose(f);
        if (child || carries(pid, mark)) kill(pid, signo);
    }
    closedir(proc);
}

// The failed test's programs ended (SIGTERM, then SIGKILL after 2 s) and its
// roots removed, or kept and named.
void end_programs(pid_t test, const std::string& mark, const std::vector<std::string>& roots) {
    signal_programs(test, mark, SIGTERM);
    sleep(2);  // a daemon removes its socket
    signal_programs(test, mark, SIGKILL);
    const bool keep = keeping_failed_roots();
    for (const std::string& root : roots) {
        std::error_code ec;
        if (keep)
            name_kept_root(root);
        else
            std::filesystem::remove_all(root, ec);
    }
    fflush(stdout);
}

// The test that runs past its bound: stopped, so that it starts nothing
// more, its programs ended, its roots removed, and then itself ended.
[[noreturn]] void end_test(pid_t test, const std::string& name, const std::string& mark,
                           const std::vector<std::string>& roots) {
    fprintf(stderr, "%s ran past its bound of %lld s: ended\n", name.c_str(), (long long)kTestBound.count());
    kill(test, SIGSTOP);
    end_programs(test, mark, roots);
    kill(test, SIGKILL);
    _exit(0);
}

// The test process has ended: during a test, its programs are ended and that
// test's roots removed (or kept).
[[noreturn]] void test_process_ended(const std::string& name, const std::string& mark,
                                     const std::vector<std::string>& roots) {
    if (!name.empty()) {
        fprintf(stderr, "%s: the test process ended during it: its programs are ended, its roots %s\n",
                name.c_str(), keeping_failed_roots() ? "kept" : "removed");
        end_programs(0, mark, roots);
    }
    _exit(0);
}

// The watcher's loop, until the test process ends: its end of fd closed, or
// the process gone while a child it forked holds that end.
[[noreturn]] void watch(int fd, pid_t test, const std::string& mark) {
    // Readable once the test process has ended; -1 where refused, and then fd
    // alone tells (the system call: a C library header of the cross build declares
    // pidfd_open for C only).
    const int gone = (int)syscall(SYS_pidfd_open, test, 0);
    std::string name;
    std::vector<std::string> roots;  // made since the last test ended
    Clock::time_point deadline = Clock::time_point::max();
    for (;;) {
        int wait_ms = -1;
        if (deadline != Clock::time_point::max()) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
            if (left.count() <= 0) end_test(test, name, mark, roots);
            wait_ms = (int)left.count() + 1;
        }
        pollfd p[2] = {{fd, POLLIN, 0}, {gone, POLLIN, 0}};
        if (poll(p, gone >= 0 ? 2 : 1, wait_ms) <= 0) continue;
        // What the test process told before it ended is read first.
        if (!p[0].revents) {
            if (p[1].revents) test_process_ended(name, mark, roots);
            continue;
        }
        char message[8192];
        const ssize_t n = recv(fd, message, sizeof message, 0);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) test_process_ended(name, mark, roots);
        const std::string text(message + 1, (size_t)n - 1);
        if (message[0] == kStart) {
            name = text;
            deadline = Clock::now() + kTestBound;
        } else if (message[0] == kRoot) {
            roots.push_back(text);
        } else if (message[0] == kEnd) {
            name.clear();
            roots.clear();  // removed or kept by the test process
            deadline = Clock::time_point::max();
        }
    }
}

pid_t g_test = 0;
int g_watcher = -1;

void tell(char kind, const std::string& text) {
    if (g_watcher < 0 || getpid() != g_test) return;  // a forked child's own are its test's to remove
    const std::string message = kind + text;
    send(g_watcher, message.data(), message.size(), MSG_NOSIGNAL);
}

void made_root(const std::string& root) { tell(kRoot, root); }

class TestBound : public ::testing::EmptyTestEventListener {
    // Before any test or environment: the process has no thread of its own
    // yet, so that the forked children may run on as the watcher.
    void OnTestProgramStart(const ::testing::UnitTest&) override {
        int fds[2];
        g_test = getpid();
        const std::string value =
            std::to_string(g_test) + "." + std::to_string(Clock::now().time_since_epoch().count());
        const std::string mark = std::string(kMarkName) + "=" + value;
        fflush(nullptr);  // else the watcher writes what the test process has yet to write
        const pid_t middle = socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0 ? fork() : -1;
        if (middle == 0) {
            // The watcher's parent leaves at once: init adopts it. The session
            // is the middle's, so that the watcher, no leader of it, never
            // gets a terminal either.
            const pid_t watcher = setsid() < 0 ? -1 : fork();
            if (watcher == 0) {
                close(fds[0]);
                // Its output may be a pipe whose reader ended with the test
                // process (ctest, a pager): that costs a line, not the clean-up.
                signal(SIGPIPE, SIG_IGN);
                watch(fds[1], g_test, mark);
            }
            _exit(watcher > 0 ? 0 : 1);
        }
        int status = -1;
        if (middle < 0 || waitpid(middle, &status, 0) != middle || status != 0) {
            perror("no watcher for the tests' bound");
            exit(1);
        }
        close(fds[1]);
        g_watcher = fds[0];
        setenv(kMarkName, value.c_str(), 1);
        boardsim::observe_made_roots(made_root);
    }
    void OnTestStart(const ::testing::TestInfo& test) override {
        tell(kStart, std::string(test.test_suite_name()) + "." + test.name());
    }
    void OnTestEnd(const ::testing::TestInfo&) override { tell(kEnd, ""); }
};

const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestBound);
    return true;
}();

}  // namespace

// A test's whole run is bounded, not only each of its waits: a test of many
// bounded steps could otherwise run for as long as all of them together. One
// that runs past the bound fails with its name well before ctest's time-out:
// the processes it started are ended, its simulated roots removed, and the
// test process exits.
#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <mutex>
#include <thread>
#include <unistd.h>

#include "boardsim/backdoor.h"

namespace {

// Far beyond what any test takes, under an emulator on a loaded machine too.
const std::chrono::seconds kTestBound(240);

// This process's children (daemons it adopted among them): ended.
void end_children(int signo) {
    DIR* proc = opendir("/proc");
    if (!proc) return;
    while (dirent* e = readdir(proc)) {
        const int pid = atoi(e->d_name);
        if (pid <= 0) continue;
        char path[64];
        snprintf(path, sizeof path, "/proc/%d/stat", pid);
        FILE* f = fopen(path, "r");
        if (!f) continue;
        int parent = 0;
        if (fscanf(f, "%*d (%*[^)]) %*c %d", &parent) == 1 && parent == getpid()) kill(pid, signo);
        fclose(f);
    }
    closedir(proc);
}

// The bound of the test that runs now, watched by a thread of its own. It
// lives as long as the process: the thread may still wait on it at exit.
struct Watch {
    std::mutex mutex;
    std::condition_variable changed;
    std::string name;
    std::chrono::steady_clock::time_point deadline = std::chrono::steady_clock::time_point::max();

    void run() {
        std::unique_lock<std::mutex> lock(mutex);
        for (;;) {
            if (deadline == std::chrono::steady_clock::time_point::max())
                changed.wait(lock);
            else if (changed.wait_until(lock, deadline) == std::cv_status::timeout &&
                     std::chrono::steady_clock::now() >= deadline)
                break;
        }
        fprintf(stderr, "%s ran past its bound of %lld s: ended\n", name.c_str(), (long long)kTestBound.count());
        end_children(SIGTERM);
        sleep(2);  // a daemon removes its socket
        end_children(SIGKILL);
        boardsim::remove_made_roots();
        _exit(1);
    }

    void set(const std::string& test, std::chrono::steady_clock::time_point until) {
        std::lock_guard<std::mutex> lock(mutex);
        name = test;
        deadline = until;
        changed.notify_one();
    }
};

class TestBound : public ::testing::EmptyTestEventListener {
    void OnTestStart(const ::testing::TestInfo& test) override {
        if (!watch_) {
            Watch* watch = watch_ = new Watch;
            std::thread([watch] { watch->run(); }).detach();
        }
        watch_->set(std::string(test.test_suite_name()) + "." + test.name(), std::chrono::steady_clock::now() + kTestBound);
    }
    void OnTestEnd(const ::testing::TestInfo&) override { watch_->set("", std::chrono::steady_clock::time_point::max()); }

    Watch* watch_ = nullptr;
};

const bool kInstalled = [] {
    ::testing::UnitTest::GetInstance()->listeners().Append(new TestBound);
    return true;
}();

}  // namespace

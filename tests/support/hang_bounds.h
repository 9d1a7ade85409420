// Bounds against hangs: under a fault a test fails at the bound instead of
// waiting until ctest's timeout. They leave room for an emulator on a loaded
// machine; they are never waits for time to pass.
#pragma once
#include <cerrno>
#include <chrono>
#include <csignal>
#include <poll.h>
#include <string>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

const std::chrono::seconds kHangBound(30);

// Blocking reads and sends on socket fd fail (EAGAIN) after the bound
// instead of waiting for ever.
inline void bound_waits(int fd, std::chrono::seconds bound = kHangBound) {
    timeval limit = {(time_t)bound.count(), 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
}

// Whether the child pid ended within the bound, its status in *status (and
// what it used in *usage); killed and reaped when it did not.
inline bool reaped_within(pid_t pid, int* status, std::chrono::milliseconds bound = kHangBound,
                          rusage* usage = nullptr) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    for (;;) {
        pid_t got = wait4(pid, status, WNOHANG, usage);
        if (got == pid) return true;
        if (got < 0 && errno != EINTR) return false;
        if (std::chrono::steady_clock::now() >= deadline) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    kill(pid, SIGKILL);
    wait4(pid, status, 0, usage);
    return false;
}

// Appends to *text what fd (a pipe's read end) gives until every writer has
// closed it; false when the bound passed first.
inline bool read_until_closed(int fd, std::string* text, std::chrono::milliseconds bound = kHangBound) {
    const auto deadline = std::chrono::steady_clock::now() + bound;
    char buf[4096];
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd p = {fd, POLLIN, 0};
        if (left.count() <= 0) return false;
        int ready = poll(&p, 1, (int)left.count());
        if (ready < 0 && errno == EINTR) continue;
        if (ready <= 0) return false;
        ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0;
        text->append(buf, (size_t)n);
    }
}

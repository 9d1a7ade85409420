// A process's system calls as strace sees them (or holds them up), for tests
// of how the daemon writes.
#pragma once
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <vector>

#include "hang_bounds.h"
#include "program.h"

// The calls strace has written to out so far, one a line.
inline std::vector<std::string> traced_calls(const std::string& out) {
    std::ifstream in(out);
    std::vector<std::string> calls;
    for (std::string line; std::getline(in, line);)
        if (line.find('(') != std::string::npos) calls.push_back(line);
    return calls;
}

// Runs f while strace, with these options, is attached to process pid and
// writes what it sees to out; false with *why set when it cannot watch here.
inline bool while_traced(pid_t pid, const std::vector<std::string>& options, const std::string& out,
                         const std::function<void()>& f, std::string* why) {
    if (system("strace -V >/dev/null 2>&1") != 0) {
        *why = "no strace";
        return false;
    }
    int err[2];
    if (pipe2(err, O_CLOEXEC) != 0) return false;
    std::vector<std::string> words = {"strace", "-p", std::to_string(pid), "-o", out};
    words.insert(words.end(), options.begin(), options.end());
    pid_t tracer = start_command(words, {}, -1, {}, err[1]);
    close(err[1]);
    if (tracer < 0) {
        close(err[0]);
        *why = "cannot start strace";
        return false;
    }
    std::string said;
    char buf[256];
    pollfd p = {err[0], POLLIN, 0};
    for (ssize_t n; said.find("attached") == std::string::npos && poll(&p, 1, 30000) == 1 &&
                    (n = read(err[0], buf, sizeof buf)) > 0;)
        said.append(buf, (size_t)n);
    close(err[0]);
    int status;
    if (said.find("attached") == std::string::npos) {
        *why = "strace cannot attach: " + said;
        reaped_within(tracer, &status);
        return false;
    }
    f();
    kill(tracer, SIGINT);
    reaped_within(tracer, &status);
    return true;
}

// The daemon's writes (system calls) as strace sees them while f runs; empty
// with *why set when it cannot watch here.
inline std::vector<std::string> writes_of(pid_t pid, const std::string& out, const std::function<void()>& f,
                                          std::string* why) {
    if (!while_traced(pid, {"-e", "trace=write,writev,sendto,sendmsg"}, out, f, why)) return {};
    return traced_calls(out);
}

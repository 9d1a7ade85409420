// Runs a built program of this tree (rigman, pinpoke) the way a user would,
// in the environment of the test (so against its simulated root).
#pragma once
#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

struct ProgramRun {
    int status = -1;          // exit status, or -1 when it did not exit normally
    std::string out;          // standard output, raw
    std::vector<std::string> lines;  // standard output as plain log lines
};

// path: relative to the build tree ("rigman/rigman"), or absolute. env: extra NAME=value settings.
ProgramRun run_program(const std::string& path, const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {});

// Starts a built program with its standard output on out_fd (its standard
// error too on err_fd, when given) and the descriptors in closed closed, and
// returns its pid (-1 when it cannot be started); the caller waits for it.
pid_t start_program(const std::string& path, const std::vector<std::string>& args,
                    const std::vector<std::string>& env, int out_fd, const std::vector<int>& closed = {},
                    int err_fd = -1);

// The absolute path of a built program (an absolute path as it is).
std::string program_path(const std::string& path);

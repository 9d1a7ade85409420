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

// path: relative to the build tree ("rigman/rigman"). env: extra NAME=value settings.
ProgramRun run_program(const std::string& path, const std::vector<std::string>& args,
                       const std::vector<std::string>& env = {});

// Runs command (its first word looked up in PATH) as run_program runs a
// built program; env as for start_command.
ProgramRun run_command(const std::vector<std::string>& command, const std::vector<std::string>& env = {});

// Starts a built program with its standard output on out_fd (its standard
// error too on err_fd, when given) and the descriptors in closed closed, and
// returns its pid (-1 when it cannot be started); the caller waits for it.
pid_t start_program(const std::string& path, const std::vector<std::string>& args,
                    const std::vector<std::string>& env, int out_fd, const std::vector<int>& closed = {},
                    int err_fd = -1);

// Starts command (its first word looked up in PATH) the way start_program
// starts a built program, with out_fd -1 leaving standard output as it is.
// env: changes to the test's environment, NAME=value set and NAME alone
// removed, the last of a name counting.
pid_t start_command(const std::vector<std::string>& command, const std::vector<std::string>& env, int out_fd,
                    const std::vector<int>& closed = {}, int err_fd = -1);

// The absolute path of a built program.
std::string program_path(const std::string& path);

// The words of the emulator that runs a cross build's programs (none in a
// host build).
std::vector<std::string> emulator();

// The words that run a built program with args (under a cross build's
// emulator, as the tests run).
std::vector<std::string> program_command(const std::string& path, const std::vector<std::string>& args);

// This process's environment with changes made as start_command makes them.
std::vector<std::string> environment_with(const std::vector<std::string>& changes);

// The NULL-ended array of pointers into words, for exec (made before a fork).
std::vector<char*> pointers(std::vector<std::string>& words);

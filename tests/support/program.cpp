/*
 * Builds the words and environment of a command, spawns it, and for the run functions collects its
 * standard output and exit status. Built programs get the emulator words and the build directory
 * put in front, then take the same path as other commands. All starts end in the one posix_spawnp
 * call in start_command. A pid handed out by a start function is the caller's to reap, while
 * run_command waits for its own.
 */
#include "program.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "hang_bounds.h"
#include "sim_test.h"

std::string program_path(const std::string& path) { return std::string(RIGMAN_BUILD_DIR) + "/" + path; }

std::vector<std::string> emulator() {
    std::vector<std::string> words;
    std::istringstream in(RIGMAN_TEST_EMULATOR);
    // Splits at white space only: quotes do not keep a word with a blank together.
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

std::vector<std::string> environment_with(const std::vector<std::string>& changes) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) env.push_back(*e);
    for (const std::string& change : changes) {
        // Without '=', find gives npos and substr takes the whole word, so "A" and "A=1" both
        // erase entries beginning "A=", while "AB=2" stays.
        const std::string name = change.substr(0, change.find('=')) + "=";
        auto same_name = [&](const std::string& e) { return e.compare(0, name.size(), name) == 0; };
        env.erase(std::remove_if(env.begin(), env.end(), same_name), env.end());
        if (change.find('=') != std::string::npos) env.push_back(change);
    }
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& words) {
    std::vector<char*> p;
    // Points into the strings' own buffers: words must outlive the array and stay unchanged.
    for (std::string& w : words) p.push_back(&w[0]);
    p.push_back(nullptr);
    return p;
}

// posix_spawn, not fork: a test may start programs while threads of its own
// run, and a child of such a process may do only async-signal-safe work until
// it execs (the argument and environment arrays are made before).
pid_t start_command(const std::vector<std::string>& command, const std::vector<std::string>& env, int out_fd,
                    const std::vector<int>& closed, int err_fd) {
    std::vector<std::string> words = command, settings = environment_with(env);
    std::vector<char*> argv = pointers(words), envp = pointers(settings);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    if (out_fd >= 0 && out_fd != 1) posix_spawn_file_actions_adddup2(&actions, out_fd, 1);
    if (err_fd >= 0 && err_fd != 2) posix_spawn_file_actions_adddup2(&actions, err_fd, 2);
    // Actions run in the order added, so out_fd is closed only after both copies, which may share
    // it as their source.
    if (out_fd > 2) posix_spawn_file_actions_addclose(&actions, out_fd);
    for (int fd : closed) posix_spawn_file_actions_addclose(&actions, fd);
    pid_t pid = -1;
    const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    return failed ? -1 : pid;
}

std::vector<std::string> program_command(const std::string& path, const std::vector<std::string>& args) {
    static const std::vector<std::string> prefix = emulator();
    std::vector<std::string> command = prefix;
    command.push_back(program_path(path));
    command.insert(command.end(), args.begin(), args.end());
    return command;
}

pid_t start_program(const std::string& path, const std::vector<std::string>& args,
                    const std::vector<std::string>& env, int out_fd, const std::vector<int>& closed,
                    int err_fd) {
    return start_command(program_command(path, args), env, out_fd, closed, err_fd);
}

ProgramRun run_program(const std::string& path, const std::vector<std::string>& args,
                       const std::vector<std::string>& env) {
    return run_command(program_command(path, args), env);
}

ProgramRun run_command(const std::vector<std::string>& command, const std::vector<std::string>& env) {
    ProgramRun run;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return run;
    pid_t pid = start_command(command, env, fds[1]);
    // While this process holds a write end, the read below would never see the end of the output.
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return run;
    }
    // A program that hangs is ended: the run fails instead.
    if (!read_until_closed(fds[0], &run.out)) kill(pid, SIGKILL);
    close(fds[0]);
    int status = 0;
    // status is read only after a successful reap: exit code 3 gives 3, death by a signal gives
    // -1.
    run.status = reaped_within(pid, &status) && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.lines = plain_lines(run.out);
    return run;
}

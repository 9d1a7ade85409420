#include "program.h"

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include "hang_bounds.h"
#include "sim_test.h"

std::string program_path(const std::string& path) {
    return path[0] == '/' ? path : std::string(RIGMAN_BUILD_DIR) + "/" + path;
}

// A cross build runs its programs under the emulator that runs the tests.
static std::vector<std::string> emulator() {
    std::vector<std::string> words;
    std::istringstream in(RIGMAN_TEST_EMULATOR);
    for (std::string w; in >> w;) words.push_back(w);
    return words;
}

pid_t start_program(const std::string& path, const std::vector<std::string>& args,
                    const std::vector<std::string>& env, int out_fd, const std::vector<int>& closed,
                    int err_fd) {
    static const std::vector<std::string> prefix = emulator();
    std::string exe = program_path(path);
    std::vector<char*> argv;
    // A host program (an absolute path) runs as it is.
    if (path[0] != '/')
        for (const std::string& w : prefix) argv.push_back(const_cast<char*>(w.c_str()));
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(out_fd, 1);
        if (err_fd >= 0) dup2(err_fd, 2);
        if (out_fd != 1) close(out_fd);
        for (int fd : closed) close(fd);
        for (const std::string& e : env) putenv(strdup(e.c_str()));
        execvp(argv[0], argv.data());
        _exit(127);
    }
    return pid;
}

ProgramRun run_program(const std::string& path, const std::vector<std::string>& args,
                       const std::vector<std::string>& env) {
    ProgramRun run;
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) return run;
    pid_t pid = start_program(path, args, env, fds[1]);
    close(fds[1]);
    if (pid < 0) {
        close(fds[0]);
        return run;
    }
    // A program that hangs is ended: the run fails instead.
    if (!read_until_closed(fds[0], &run.out)) kill(pid, SIGKILL);
    close(fds[0]);
    int status = 0;
    run.status = reaped_within(pid, &status) && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.lines = plain_lines(run.out);
    return run;
}

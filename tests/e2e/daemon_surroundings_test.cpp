// The built daemon in hostile surroundings: a log output that stops reading
// or has gone, quit signals its starter blocked, a descriptor limit with no
// room, foreign files at its socket path and board file; and a client whose
// output reader has gone.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "boardsim/sim_root.h"
#include "daemon_fixture.h"
#include "framing.h"
#include "peer_probes.h"
#include "sim_test.h"

using namespace __rigman_detail__;

namespace {

using Surroundings = DaemonTest;

std::string socket_path() { return daemon_address().sun_path; }

// What a pipe holds now, without waiting.
std::string drain(int fd) {
    std::string text;
    char buf[65536];
    pollfd p = {fd, POLLIN, 0};
    for (ssize_t n; poll(&p, 1, 0) > 0 && (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, (size_t)n);
    return text;
}

TEST_F(Surroundings, LogOutputThatStopsReadingLosesLinesNotTheService) {
    int out[2];
    ASSERT_EQ(0, pipe2(out, O_CLOEXEC));
    // Full before the first line: not even the starting process waits.
    const int capacity = fcntl(out[1], F_GETPIPE_SZ);
    ASSERT_GT(capacity, 0);
    std::string full((size_t)capacity - 1, 'x');
    full += '\n';
    ASSERT_EQ(capacity, write(out[1], full.data(), full.size()));
    pid_t starter = start_program("rigman/rigman", {"--daemon"}, kDaemonSettings, out[1]);
    ASSERT_TRUE(exits_within(starter));
    daemon_pid_ = service_of(starter);
    ASSERT_GT(daemon_pid_, 0);
    EXPECT_EQ(0, fcntl(out[1], F_GETFL) & O_NONBLOCK) << "the pipe the starter shares keeps its flags";
    close(out[1]);

    // Nobody reads the pipe: each bad record makes a line it cannot take.
    const int kBad = 2000;
    for (int i = 0; i < kBad; ++i) {
        int fd = connect_raw();
        ASSERT_GE(fd, 0) << i;
        header_t bad = {0x777, 0};
        send(fd, &bad, sizeof bad, MSG_NOSIGNAL);
        ASSERT_TRUE(closed_without_answer(fd)) << i;
        close(fd);
        if (i % 500 == 0) {
            ASSERT_TRUE(served(connect_raw())) << "after " << i << " bad records";
        }
    }
    ASSERT_TRUE(served(connect_raw()));

    // Read again, it is told how many lines it lost.
    std::string text = drain(out[0]);
    const std::string kLost = "WARN[ZzLog]: lost ";
    std::string lost;
    EXPECT_TRUE(eventually([&] {
        text += drain(out[0]);
        for (const std::string& line : plain_lines(text))
            if (line.compare(0, kLost.size(), kLost) == 0) lost = line;
        return !lost.empty();
    }, std::chrono::seconds(20)));
    unsigned long n = strtoul(lost.c_str() + kLost.size(), nullptr, 10);
    EXPECT_GT(n, 0u) << lost;
    const Lines lines = without_source_lines(plain_lines(text));
    EXPECT_GE(count_prefix(lines, "ERROR[RIGMAN]: on_req(N): req.h.id = 0x777") + n, (size_t)kBad)
        << "every line printed or counted";
    EXPECT_NE(std::string::npos, lost.find(" log lines: the output did not take them")) << lost;
    EXPECT_TRUE(served(connect_raw()));
    EXPECT_TRUE(stop_daemon());
    close(out[0]);
}

TEST_F(Surroundings, LogReaderGoneAndHangup) {
    start_daemon();
    EXPECT_TRUE(stop_daemon(SIGHUP));
    EXPECT_TRUE(in_order(daemon_log(), {"DEBUG[RIGMAN]: Received signal 1", "INFO[RIGMAN]: Shutdown.",
                                        "DEBUG[RIGMAN]: rigman daemon ends."}));

    // Its log goes to a pipe whose reader has gone before the first line.
    int out[2];
    ASSERT_EQ(0, pipe2(out, O_CLOEXEC));
    close(out[0]);
    pid_t starter = start_program("rigman/rigman", {"--daemon"}, kDaemonSettings, out[1]);
    close(out[1]);
    EXPECT_TRUE(exits_within(starter));
    daemon_pid_ = service_of(starter);
    ASSERT_GT(daemon_pid_, 0);
    EXPECT_TRUE(served(connect_raw())) << "every log line fails, the service goes on";
}

TEST_F(Surroundings, QuitSignalsTheStarterBlockedStillEndTheService) {
    for (int signo : {SIGTERM, SIGHUP}) {
        sigset_t blocked, before;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        sigaddset(&blocked, SIGHUP);
        sigprocmask(SIG_BLOCK, &blocked, &before);  // inherited by the daemon, given back at once
        start_daemon();
        sigprocmask(SIG_SETMASK, &before, nullptr);
        EXPECT_TRUE(stop_daemon(signo)) << "signal " << signo << " ends it, socket removed";
        EXPECT_TRUE(in_order(daemon_log(), {"DEBUG[RIGMAN]: Received signal " + std::to_string(signo),
                                            "INFO[RIGMAN]: Shutdown.", "DEBUG[RIGMAN]: rigman daemon ends."}))
            << signo;
    }
}

TEST_F(Surroundings, DescriptorLimitWithNoRoomForAPeerEndsTheStart) {
    rlimit before;
    getrlimit(RLIMIT_NOFILE, &before);
    rlimit low = {20, before.rlim_max};
    setrlimit(RLIMIT_NOFILE, &low);
    pid_t starter = launch_daemon();
    setrlimit(RLIMIT_NOFILE, &before);
    ASSERT_GT(starter, 0);
    EXPECT_TRUE(daemon_logged(
        "ERROR[RIGMAN]: serve(N): a descriptor limit of 20 leaves no room for a connection; at least "));
    EXPECT_TRUE(daemon_logged("DEBUG[RIGMAN]: rigman daemon ends."));
    struct stat st;
    EXPECT_TRUE(eventually([&] { return lstat(socket_path().c_str(), &st) != 0; })) << "no socket left";
    EXPECT_EQ(0u, count_prefix(daemon_log(), "ERROR[RIGMAN]: accept"));
}

TEST_F(Surroundings, ForeignFileAtTheSocketPathIsLeftAndNothingStarts) {
    const struct {
        const char* name;
        void (*make)(const std::string& path, const std::string& root);
        mode_t type;
    } cases[] = {
        {"a regular file", [](const std::string& p, const std::string&) { std::ofstream(p) << "not the daemon's"; },
         S_IFREG},
        {"a FIFO", [](const std::string& p, const std::string&) { mkfifo(p.c_str(), 0600); }, S_IFIFO},
        {"a symlink", [](const std::string& p, const std::string& r) { symlink((r + "/etc/board_info").c_str(), p.c_str()); },
         S_IFLNK},
        {"a directory", [](const std::string& p, const std::string&) { mkdir(p.c_str(), 0700); }, S_IFDIR},
    };
    for (const auto& c : cases) {
        c.make(socket_path(), root_);
        std::string board_file;
        boardsim::read_file(root_ + "/etc/board_info", &board_file);
        ASSERT_GT(launch_daemon(), 0) << c.name;
        EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: clear_socket_path(N): " + socket_path() +
                                  " is not a socket, left in place"))
            << c.name;
        struct stat st;
        ASSERT_EQ(0, lstat(socket_path().c_str(), &st)) << c.name;
        EXPECT_EQ(c.type, st.st_mode & S_IFMT) << c.name;
        std::string after;
        boardsim::read_file(root_ + "/etc/board_info", &after);
        EXPECT_EQ(board_file, after) << c.name << ": what a link names is untouched";
        EXPECT_LT(connect_raw(), 0) << c.name << ": no service";
        EXPECT_EQ(0u, count_prefix(daemon_log(), "DEBUG[RIGMAN]: rigman daemon ends.")) << "nothing started";
        remove(socket_path().c_str());
    }
}

TEST_F(Surroundings, FifoAsTheBoardFileIsRefused) {
    std::string board_file = root_ + "/etc/board_info";
    unlink(board_file.c_str());
    ASSERT_EQ(0, mkfifo(board_file.c_str(), 0644));
    std::string log_path = root_ + "/daemon.log";
    int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_TRUE(exits_within(start_program("rigman/rigman", {"--daemon"}, kDaemonSettings, out)))
        << "the daemon's start";
    EXPECT_TRUE(daemon_logged("ERROR[TARNBoardInfo]: LoadBoardInfo(N): failed to load board info"));
    // Under an emulator this process may not reap the service: then its
    // socket tells.
    if (can_reap()) {
        EXPECT_TRUE(service_ended());
    }
    EXPECT_TRUE(eventually([] {
        int fd = connect_raw();
        if (fd >= 0) close(fd);
        return fd < 0;
    }, std::chrono::seconds(30))) << "no service";
    EXPECT_TRUE(exits_within(start_program("rigman/rigman", {"--board_type"}, {}, out))) << "a client command";
    close(out);
    EXPECT_EQ(2u, count_prefix(daemon_log(), "ERROR[TARNBoardInfo]: LoadBoardInfo(N): failed to load board info"));
}

TEST_F(Surroundings, ClientWhoseOutputReaderHasGoneEnds) {
    start_daemon();
    int out[2];
    ASSERT_EQ(0, pipe2(out, O_CLOEXEC));
    close(out[0]);
    // The monitor prints each announcement; the first write ends it.
    pid_t client = start_program("rigman/rigman", {"--monitor_tarn_input_format"}, {"TARN_LOG_LEVEL=4"}, out[1]);
    close(out[1]);
    int status = 0;
    ASSERT_TRUE(eventually([&] { return waitpid(client, &status, WNOHANG) == client; }, std::chrono::seconds(30)))
        << "the client goes on writing to nobody";
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
}

}  // namespace

// The built daemon in hostile surroundings: standard descriptors closed, a
// log output that stops reading or has gone (while the LYNX40 format hooks
// run too), quit signals its starter blocked, a descriptor limit with no
// room, foreign files at its socket path and board file; and a client whose
// output reader has gone.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <fstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "boardsim/gpio_backdoor.h"
#include "boardsim/mcu_backdoor.h"
#include "boardsim/sim_root.h"
#include "daemon_fixture.h"
#include "framing.h"
#include "peer_probes.h"
#include "pipes.h"
#include "stalled_outputs.h"
#include "sim_test.h"

using namespace __rigman_detail__;

namespace {

class Surroundings : public StalledOutputTest {};

std::string socket_path() { return daemon_address().sun_path; }

// The files under dir (the board's own) that hold text of a log line.
std::vector<std::string> files_with_log_text(const std::string& dir) {
    std::vector<std::string> found;
    DIR* d = opendir(dir.c_str());
    if (!d) return found;
    while (dirent* e = readdir(d)) {
        const std::string name = e->d_name;
        if (name == "." || name == "..") continue;
        const std::string path = dir + "/" + name;
        struct stat st;
        // lstat does not follow links, so a link cannot lead the walk out of the tree or round in
        // a circle. Only regular files are read, as opening a FIFO could block the test.
        if (lstat(path.c_str(), &st) != 0) continue;
        if (S_ISDIR(st.st_mode)) {
            std::vector<std::string> below = files_with_log_text(path);
            found.insert(found.end(), below.begin(), below.end());
        } else if (S_ISREG(st.st_mode)) {
            std::string text;
            boardsim::read_file(path, &text);
            if (text.find("\n\033[0m") != std::string::npos) found.push_back(path);  // the end of every line
        }
    }
    closedir(d);
    return found;
}

// What descriptor fd of process pid is open on.
std::string fd_target(pid_t pid, int fd) {
    char target[4096];
    const std::string link = "/proc/" + std::to_string(pid) + "/fd/" + std::to_string(fd);
    ssize_t n = readlink(link.c_str(), target, sizeof target);
    // readlink writes no terminating zero, so the string is built from the returned length. An
    // empty result means that the descriptor is not open or cannot be looked at.
    return n < 0 ? "" : std::string(target, (size_t)n);
}

// A newly opened file takes the lowest free descriptor number. With descriptor 1 closed, a file or
// device that the daemon opens could become its standard output and receive the log lines. The
// daemon must therefore fill the gaps with /dev/null before it opens anything else.
TEST_F(Surroundings, ClosedStandardDescriptorsNeverTakeItsLog) {
    const struct {
        const char* name;
        std::vector<int> closed;
    } cases[] = {
        {"standard output", {STDOUT_FILENO}},
        {"all three", {STDIN_FILENO, STDOUT_FILENO, STDERR_FILENO}},
        {"output and error", {STDOUT_FILENO, STDERR_FILENO}},
    };
    for (const auto& c : cases) {
        // The output is this test's own and not a log file under root_, since the search below
        // goes through all of root_ and would find the lines there.
        pid_t starter = start_program("rigman/rigman", {"--daemon"}, kDaemonSettings, STDOUT_FILENO, c.closed);
        ASSERT_TRUE(exits_within(starter)) << c.name;
        // The starter has ended by now and the service is another process, whose descriptors are
        // the ones to look at. Setting daemon_pid_ is also what lets stop_daemon() act on it.
        daemon_pid_ = service_of(starter);
        ASSERT_GT(daemon_pid_, 0) << c.name;
        for (int fd : c.closed) EXPECT_EQ("/dev/null", fd_target(daemon_pid_, fd)) << c.name << ", descriptor " << fd;
        // Each bad record makes a log line.
        for (int i = 0; i < 6; ++i) EXPECT_TRUE(refused_unknown_record(connect_raw())) << c.name;
        // The refused records made log lines; a normal command must still be answered with its one
        // line and nothing else.
        EXPECT_EQ(Lines{"INFO[RIGMAN]: Temperature 50.000"}, rigman({"--tarn_tsensor_detect"}).lines) << c.name;
        ASSERT_TRUE(stop_daemon()) << c.name;
        EXPECT_EQ(std::vector<std::string>{}, files_with_log_text(root_)) << c.name;
    }

    // The pin tool likewise: its lines never reach the GPIO group's page.
    for (const auto& c : cases) {
        // Seeded anew for each case, so the level and direction checked below come from this
        // case's two runs and not from an earlier one.
        boardsim::gpio_seed(12, 0x00, 0x00, 0xFF);
        for (const std::vector<std::string>& args : {std::vector<std::string>{"12", "2", "4"}, {"12", "3"}})
            EXPECT_TRUE(exits_within(start_program("pinpoke/pinpoke", args, {"TARN_LOG_LEVEL=0"}, STDOUT_FILENO,
                                                   c.closed)))
                << c.name;
        EXPECT_EQ(std::vector<std::string>{}, files_with_log_text(root_)) << c.name;
        EXPECT_EQ(1, boardsim::gpio_driven_level(12, 2)) << c.name;
        // 0x04 is bit 2 alone: pin 2 became an output, and the run that names pin 3 without a
        // value left that pin's direction as it was.
        EXPECT_EQ(0x04u, boardsim::gpio_direction(12)) << c.name;
    }
}

TEST_F(Surroundings, LogOutputThatStopsReadingLosesLinesNotTheService) {
    for (const StalledOutput& output : kStalledOutputs) {
        SCOPED_TRACE(output.name);
        // The result is the end that would read the log. It is kept open but unread, so the output
        // fills up instead of failing.
        const int reader = start_on(output, kDaemonSettings);
        ASSERT_GE(reader, 0);

        // Nobody reads the output: each bad record makes a line it cannot take.
        const int kBad = 2000;
        for (int i = 0; i < kBad; ++i) {
            ASSERT_TRUE(refused_unknown_record(connect_raw())) << i;
            // At 0, 500, 1000 and 1500 bad records a good request must be answered too, which
            // shows where the service stops if it does.
            if (i % 500 == 0) {
                ASSERT_TRUE(served(connect_raw())) << "after " << i << " bad records";
            }
        }
        ASSERT_TRUE(served(connect_raw()));

        // Read again, it is told how many lines it lost.
        std::string text = drain(reader);
        const std::string kLost = "WARN[ZzLog]: lost ";
        const std::string kBadLine = "ERROR[RIGMAN]: on_req(N): req.h.id = 0x777";
        // Every bad record must be accounted for, either as its own printed line or within the
        // count of a loss notice.
        size_t told = 0, printed = 0;
        EXPECT_TRUE(eventually([&] {
            text += drain(reader);
            const Lines lines = without_source_lines(plain_lines(text));
            // Each try parses the whole text again from its beginning, so the sum must start from
            // zero or earlier notices would be counted twice.
            told = 0;
            for (const std::string& line : lines) {
                if (line.compare(0, kLost.size(), kLost) != 0) continue;
                EXPECT_NE(std::string::npos, line.find(" log lines: the output did not take them")) << line;
                // The number follows the prefix directly. There may be several notices, each for
                // its own gap, so they are added up.
                told += strtoul(line.c_str() + kLost.size(), nullptr, 10);
            }
            printed = count_prefix(lines, kBadLine);
            // With 1200 lines printed, for example, the notices must add up to at least 800. More
            // is allowed, since other log lines can be lost as well. Without any loss the output
            // never filled and the test would show nothing, hence told > 0.
            return told > 0 && printed + told >= (size_t)kBad;
        }, std::chrono::seconds(20))) << "every line printed or counted: " << printed << " + " << told;
        // The service must also outlast the change from a full output back to one that takes
        // lines.
        EXPECT_TRUE(served(connect_raw()));
        EXPECT_TRUE(stop_daemon());
        close(reader);
    }
}

// On LYNX40 every format event of a monitor runs the hooks, which log the
// date: with such an output full, the daemon still serves.
class Lynx40StalledOutput : public Surroundings, public ::testing::WithParamInterface<StalledOutput> {
protected:
    std::string board() const override { return "LYNX40"; }
};

INSTANTIATE_TEST_SUITE_P(Outputs, Lynx40StalledOutput, ::testing::ValuesIn(kSharedStalledOutputs),
                         [](const ::testing::TestParamInfo<StalledOutput>& info) {
                             std::string name = info.param.name;
                             // GoogleTest allows only letters, digits and underscores in a test
                             // name, so other characters of the output's name are replaced. The
                             // cast keeps a negative char away from isalnum, which is undefined
                             // for it.
                             for (char& c : name)
                                 if (!isalnum((unsigned char)c)) c = '_';
                             return name;
                         });

TEST_P(Lynx40StalledOutput, FormatHooksNeverHoldTheService) {
    // Never read; its close at the end releases any writer that waits on it.
    const ClosedAtEnd reader(start_on(GetParam(), kDaemonSettings));
    ASSERT_GE(reader.fd, 0);

    // The first reading of each of the five inputs runs the hooks.
    const char kHookRead[] = "i2c w 0x64 55";
    Background monitor("rigman/rigman", {"--monitor_tarn_input_format"}, {"TARN_LOG_LEVEL=4"});
    // One line for each input; once all five are here the five first readings are done and the
    // count below is exact.
    EXPECT_EQ(5u, monitor.lines_until([](const Lines& l) { return l.size() >= 5; }).size());
    ASSERT_TRUE(served(connect_raw())) << "while a monitor runs the hooks";
    EXPECT_EQ(5u, count_prefix(boardsim::trace_lines(), kHookRead));

    // A format change: the hooks of its change and of its detection.
    boardsim::seed_mcu_registers(0, {0x1C, 0x02, 0x80, 0x07, 60, 0x03});  // record 0: 540 lines a field, 1920 wide
    const std::string announced = "INFO[RIGMAN]: CH03: 2,0, 1920 x 1080 x 1 x 59.94, 2 x 16 x 48000";
    EXPECT_EQ(announced, monitor.lines_until([](const Lines& l) { return l.size() >= 6; }).back());
    EXPECT_TRUE(served(connect_raw()));
    // Five first readings, one run for the change and one for the detection make 7. It is a lower
    // bound, so further runs do not fail the test.
    EXPECT_LE(7u, count_prefix(boardsim::trace_lines(), kHookRead));
}

TEST_F(Surroundings, LogReaderGoneAndHangup) {
    start_daemon();
    EXPECT_TRUE(stop_daemon(SIGHUP));
    EXPECT_TRUE(in_order(daemon_log(), {"DEBUG[RIGMAN]: Received signal 1", "INFO[RIGMAN]: Shutdown.",
                                        "DEBUG[RIGMAN]: rigman daemon ends."}));

    // Its log goes to a pipe whose reader has gone before the first line.
    int out[2];
    ASSERT_EQ(0, pipe2(out, O_CLOEXEC));
    // With no reader left, a write to the pipe raises SIGPIPE or fails with EPIPE, and the service
    // has to survive either on its very first line.
    close(out[0]);
    pid_t starter = start_program("rigman/rigman", {"--daemon"}, kDaemonSettings, out[1]);
    close(out[1]);
    EXPECT_TRUE(exits_within(starter));
    // There is no log to read here, so the service is found through its starter and judged by its
    // answers alone.
    daemon_pid_ = service_of(starter);
    ASSERT_GT(daemon_pid_, 0);
    EXPECT_TRUE(served(connect_raw())) << "every log line fails, the service goes on";
}

// A blocked signal mask passes through fork and exec. A service that kept it would leave the quit
// signal pending and never end, so it has to unblock these signals itself.
TEST_F(Surroundings, QuitSignalsTheStarterBlockedStillEndTheService) {
    for (int signo : {SIGTERM, SIGHUP}) {
        sigset_t blocked, before;
        sigemptyset(&blocked);
        sigaddset(&blocked, SIGTERM);
        sigaddset(&blocked, SIGHUP);
        sigprocmask(SIG_BLOCK, &blocked, &before);  // inherited by the daemon, given back at once
        start_daemon();
        // Restored before anything else is done, so that the test process itself can still be
        // ended by these signals.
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
    // Only the soft limit is lowered. The hard limit stays, so an ordinary user may raise the soft
    // one again afterwards.
    rlimit low = {20, before.rlim_max};
    setrlimit(RLIMIT_NOFILE, &low);
    pid_t starter = launch_daemon();
    // The child has inherited the low limit by now; the test needs its own back for the files and
    // sockets it opens next.
    setrlimit(RLIMIT_NOFILE, &before);
    ASSERT_GT(starter, 0);
    EXPECT_TRUE(daemon_logged(
        "ERROR[RIGMAN]: serve(N): a descriptor limit of 20 leaves no room for a connection; at least "));
    EXPECT_TRUE(daemon_logged("DEBUG[RIGMAN]: rigman daemon ends."));
    struct stat st;
    // The log line may come before the socket is removed, so the removal is waited for.
    EXPECT_TRUE(eventually([&] { return lstat(socket_path().c_str(), &st) != 0; })) << "no socket left";
    // The limit has to be noticed before serving. A service that went on would meet it at accept
    // and log errors there.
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
        // Read after the path is made and before the daemon starts. It matters for the symlink,
        // which points at this file: a daemon that opened or truncated the path would change it.
        boardsim::read_file(root_ + "/etc/board_info", &board_file);
        ASSERT_GT(launch_daemon(), 0) << c.name;
        EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: clear_socket_path(N): " + socket_path() +
                                  " is not a socket, left in place"))
            << c.name;
        struct stat st;
        // lstat looks at the entry itself; stat would follow the symlink and report the regular
        // file behind it.
        ASSERT_EQ(0, lstat(socket_path().c_str(), &st)) << c.name;
        EXPECT_EQ(c.type, st.st_mode & S_IFMT) << c.name;
        std::string after;
        boardsim::read_file(root_ + "/etc/board_info", &after);
        EXPECT_EQ(board_file, after) << c.name << ": what a link names is untouched";
        EXPECT_LT(connect_raw(), 0) << c.name << ": no service";
        EXPECT_EQ(0u, count_prefix(daemon_log(), "DEBUG[RIGMAN]: rigman daemon ends.")) << "nothing started";
        // remove also takes away an empty directory, which unlink does not. The path must be free
        // before the next case makes its own entry there.
        remove(socket_path().c_str());
    }
}

TEST_F(Surroundings, FifoAsTheBoardFileIsRefused) {
    std::string board_file = root_ + "/etc/board_info";
    // mkfifo fails if the path exists, so the regular board file has to go first.
    unlink(board_file.c_str());
    ASSERT_EQ(0, mkfifo(board_file.c_str(), 0644));
    std::string log_path = root_ + "/daemon.log";
    int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // Opening a FIFO for reading normally waits until somebody writes. Nobody does here, so a
    // program that opened it that way would hang and miss the time bound.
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
    // Both programs write through the same open file, so the client's line follows the daemon's
    // and does not overwrite it: one failure from each makes two.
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
    // Polled without blocking, so that a client that never ends fails the test after 30 seconds
    // instead of holding it. The status is kept, as the next check needs the way it ended.
    ASSERT_TRUE(eventually([&] { return waitpid(client, &status, WNOHANG) == client; }, std::chrono::seconds(30)))
        << "the client goes on writing to nobody";
    // WTERMSIG has a meaning only when WIFSIGNALED holds, so that is tested first. An ordinary
    // exit, even with status 0, does not pass.
    EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGPIPE) << status;
}

}  // namespace

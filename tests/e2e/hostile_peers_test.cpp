// The built daemon against hostile local peers and surroundings: stalled and
// non-reading peers, descriptor exhaustion, other users, signals, a vanished
// log reader, foreign files at its socket path and board file.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "daemon_fixture.h"
#include "framing.h"
#include "peer_probes.h"

using namespace __rigman_detail__;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const std::vector<std::string> kDaemonSettings = {"TARN_LOG_LEVEL=0", "TARN_RIGMAN_POLLING_DURATION=20"};

// Whether pid ends within the bound; killed when it does not.
bool exits_within(pid_t pid, milliseconds bound) {
    Clock::time_point deadline = Clock::now() + bound;
    while (Clock::now() < deadline) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) return true;
        std::this_thread::sleep_for(milliseconds(5));
    }
    kill(pid, SIGKILL);
    waitpid(pid, nullptr, 0);
    return false;
}

// User and system CPU time of a process, in clock ticks.
long cpu_ticks(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    std::istringstream fields(text.substr(text.rfind(')') + 2));
    std::string skip;
    for (int i = 3; i < 14; ++i) fields >> skip;  // state ... cmajflt
    long utime = 0, stime = 0;
    fields >> utime >> stime;
    return utime + stime;
}

// A connection that does not wait for the backlog: -1 when it is full.
int connect_without_waiting() {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    sockaddr_un addr = daemon_address();
    if (fd >= 0 && connect(fd, (const sockaddr*)&addr, sizeof addr) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

void close_all(std::vector<int>& fds) {
    for (int fd : fds) close(fd);
    fds.clear();
}

class HostilePeers : public DaemonTest {
public:
    // Each returns why it could not run here, or "".
    std::string stalled_peers();
    std::string peer_that_never_reads();
    std::string descriptor_exhaustion();
    std::string other_user();
    std::string hangup_and_vanished_reader();
    std::string regular_file_at_socket_path();
    std::string fifo_as_board_file();

    void fresh_root() { root_ = boardsim::make_root(board()); }

private:
    std::string socket_path() const { return daemon_address().sun_path; }
    // The service's pid once it answers, started by starter.
    pid_t service_of(pid_t starter);
    // Runs child in a forked process as user nobody, its exit code (3: cannot switch users).
    int as_nobody(const std::function<int()>& child);
};

const struct {
    const char* name;
    std::string (HostilePeers::*run)();
} kHostileCases[] = {
    {"100 peers that send one byte and stop", &HostilePeers::stalled_peers},
    {"a peer that never reads its answers", &HostilePeers::peer_that_never_reads},
    {"100 peers against 64 descriptors", &HostilePeers::descriptor_exhaustion},
    {"another user under umask 000", &HostilePeers::other_user},
    {"SIGHUP and a vanished log reader", &HostilePeers::hangup_and_vanished_reader},
    {"a regular file at the socket path", &HostilePeers::regular_file_at_socket_path},
    {"a FIFO as the board file", &HostilePeers::fifo_as_board_file},
};

std::string HostilePeers::stalled_peers() {
    start_daemon();
    std::vector<int> stalled;
    for (int i = 0; i < 100; ++i) {
        int fd = connect_raw();
        EXPECT_GE(fd, 0);
        if (fd < 0) break;
        send(fd, "\x23", 1, MSG_NOSIGNAL);
        stalled.push_back(fd);
    }
    Clock::time_point asked = Clock::now();
    EXPECT_TRUE(served_within_a_second(connect_raw()));
    RecordProperty("wait_ms", (int)std::chrono::duration_cast<milliseconds>(Clock::now() - asked).count());
    // Each is dropped when its record stays incomplete for seconds.
    for (int fd : stalled) EXPECT_TRUE(dropped(fd));
    EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: on_read(N): recv_req failed, err=110"));
    close_all(stalled);

    // SIGTERM ends the service at once while a hundred more stall.
    for (int i = 0; i < 100; ++i) {
        int fd = connect_raw();
        if (fd >= 0) send(fd, "\x23", 1, MSG_NOSIGNAL);
        if (fd >= 0) stalled.push_back(fd);
    }
    Clock::time_point signalled = Clock::now();
    EXPECT_TRUE(stop_daemon());
    EXPECT_LT(Clock::now() - signalled, milliseconds(1000));
    close_all(stalled);
    return "";
}

std::string HostilePeers::peer_that_never_reads() {
    start_daemon();
    int hostile = connect_raw();
    EXPECT_GT(send_what_fits(hostile, unread_requests()), 0u);
    EXPECT_TRUE(served_within_a_second(connect_raw()));
    EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: on_read(N): send_resp = -1, unexpected value"));
    EXPECT_TRUE(dropped(hostile));
    close(hostile);
    EXPECT_TRUE(served_within_a_second(connect_raw()));
    return "";
}

std::string HostilePeers::descriptor_exhaustion() {
    rlimit before;
    getrlimit(RLIMIT_NOFILE, &before);
    rlimit low = {64, before.rlim_max};
    setrlimit(RLIMIT_NOFILE, &low);  // inherited by the daemon, given back at once
    pid_t starter = launch_daemon();
    setrlimit(RLIMIT_NOFILE, &before);
    pid_t pid = service_of(starter);
    if (pid <= 0) return "";

    // As many of 100 as get in within a second or two; the rest find the backlog full.
    std::vector<int> peers;
    for (Clock::time_point until = Clock::now() + milliseconds(2000); peers.size() < 100 && Clock::now() < until;) {
        int fd = connect_without_waiting();
        if (fd >= 0)
            peers.push_back(fd);
        else
            std::this_thread::sleep_for(milliseconds(1));
    }
    EXPECT_LT(peers.size(), 64u) << "the daemon's room and its backlog hold fewer";
    std::this_thread::sleep_for(milliseconds(200));
    std::string log_path = root_ + "/daemon.log";
    struct stat log_before;
    stat(log_path.c_str(), &log_before);
    long ticks_before = cpu_ticks(pid);
    std::this_thread::sleep_for(milliseconds(3000));
    long ticks = cpu_ticks(pid) - ticks_before;
    struct stat log_after;
    stat(log_path.c_str(), &log_after);
    EXPECT_LT(ticks, sysconf(_SC_CLK_TCK) / 5) << "CPU over 3 s, in ticks";  // a spin takes all 3 s
    EXPECT_LT(log_after.st_size - log_before.st_size, 64 * 1024) << "log growth over 3 s";
    RecordProperty("cpu_ticks_over_3s", (int)ticks);
    RecordProperty("log_growth_bytes", (int)(log_after.st_size - log_before.st_size));
    EXPECT_EQ(1u, count_prefix(daemon_log(), "ERROR[RIGMAN]: accept_one(N): accept failed, err=24"));

    close_all(peers);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: Temperature 50.000"}, rigman({"--tarn_tsensor_detect"}).lines)
        << "served again once they leave";
    daemon_pid_ = pid;
    EXPECT_TRUE(stop_daemon());
    return "";
}

int HostilePeers::as_nobody(const std::function<int()>& child) {
    pid_t pid = fork();
    if (pid == 0) {
        // From inside var/, so that only the socket's own mode decides.
        if (chdir((root_ + "/var").c_str()) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
        _exit(child());
    }
    int status = -1;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string HostilePeers::other_user() {
    if (geteuid() != 0) return "not root: cannot connect as another user";
    mode_t umask_before = umask(0);
    start_daemon();
    umask(umask_before);
    struct stat st;
    EXPECT_EQ(0, stat(socket_path().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777) << "the owner's alone, whatever the umask";
    chmod((root_ + "/var").c_str(), 0755);

    auto connect_here = [] {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un addr = socket_address("rigman_mq");
        return connect(fd, (const sockaddr*)&addr, sizeof addr) == 0 ? fd : -1;
    };
    int refused_by_mode = as_nobody([&] { return connect_here() < 0 && errno == EACCES ? 0 : 1; });
    if (refused_by_mode == 3) return "cannot switch to user nobody";
    EXPECT_EQ(0, refused_by_mode) << "the file's mode refuses";

    // Were the mode wider, the daemon itself refuses.
    chmod(socket_path().c_str(), 0666);
    EXPECT_EQ(0, as_nobody([&] {
        int fd = connect_here();
        timeval limit = {5, 0};
        setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        req_t req = {};
        req.h = {0x123, 4};
        send(fd, &req, 12, MSG_NOSIGNAL);
        return fd >= 0 && closed_without_answer(fd) ? 0 : 1;
    }));
    EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: peer_admitted(N): connection of pid "));
    EXPECT_EQ(1u, with_prefix(daemon_log(), "ERROR[RIGMAN]: peer_admitted(N)").size());
    EXPECT_NE(std::string::npos, with_prefix(daemon_log(), "ERROR[RIGMAN]: peer_admitted(N)").at(0).find("uid 65534 refused"));
    EXPECT_EQ(Lines{"INFO[RIGMAN]: Temperature 50.000"}, rigman({"--tarn_tsensor_detect"}).lines) << "root is served";
    return "";
}

pid_t HostilePeers::service_of(pid_t starter) {
    Clock::time_point deadline = Clock::now() + milliseconds(5000);
    while (Clock::now() < deadline) {
        int fd = connect_raw();
        ucred cred = {};
        socklen_t len = sizeof cred;
        if (fd >= 0 && getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 && cred.pid != starter) {
            close(fd);
            return cred.pid;
        }
        if (fd >= 0) close(fd);
        std::this_thread::sleep_for(milliseconds(5));
    }
    ADD_FAILURE() << "no service";
    return -1;
}

std::string HostilePeers::hangup_and_vanished_reader() {
    start_daemon();
    EXPECT_TRUE(stop_daemon(SIGHUP));
    EXPECT_TRUE(in_order(daemon_log(), {"DEBUG[RIGMAN]: Received signal 1", "INFO[RIGMAN]: Shutdown.",
                                        "DEBUG[RIGMAN]: rigman daemon ends."}));

    // Its log goes to a pipe whose reader has gone before the first line.
    int out[2];
    EXPECT_EQ(0, pipe2(out, O_CLOEXEC));
    close(out[0]);
    pid_t starter = start_program("rigman/rigman", {"--daemon"}, kDaemonSettings, out[1]);
    close(out[1]);
    EXPECT_TRUE(exits_within(starter, milliseconds(5000)));
    pid_t pid = service_of(starter);
    if (pid <= 0) return "";
    EXPECT_TRUE(served_within_a_second(connect_raw())) << "every log line fails, the service goes on";
    daemon_pid_ = pid;
    EXPECT_TRUE(stop_daemon());
    return "";
}

std::string HostilePeers::regular_file_at_socket_path() {
    { std::ofstream(socket_path()) << "not the daemon's"; }
    EXPECT_GT(launch_daemon(), 0);
    EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: clear_socket_path(N): " + socket_path() +
                              " is not a socket, left in place"));
    std::ifstream kept(socket_path());
    std::string text;
    std::getline(kept, text);
    EXPECT_EQ("not the daemon's", text);
    EXPECT_LT(connect_raw(), 0) << "no service";
    unlink(socket_path().c_str());
    return "";
}

std::string HostilePeers::fifo_as_board_file() {
    std::string board_file = root_ + "/etc/board_info";
    unlink(board_file.c_str());
    EXPECT_EQ(0, mkfifo(board_file.c_str(), 0644));
    std::string log_path = root_ + "/daemon.log";
    int out = open(log_path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    EXPECT_TRUE(exits_within(start_program("rigman/rigman", {"--daemon"}, kDaemonSettings, out), milliseconds(2000)))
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
    })) << "no service";
    EXPECT_TRUE(exits_within(start_program("rigman/rigman", {"--board_type"}, {}, out), milliseconds(2000)))
        << "a client command";
    close(out);
    EXPECT_EQ(2u, count_prefix(daemon_log(), "ERROR[TARNBoardInfo]: LoadBoardInfo(N): failed to load board info"));
    return "";
}

TEST_F(HostilePeers, NoneHoldsTheServiceOrItsHost) {
    std::string skipped;
    for (const auto& c : kHostileCases) {
        SCOPED_TRACE(c.name);
        fresh_root();
        std::string why = (this->*c.run)();
        if (!why.empty()) skipped += std::string(c.name) + ": " + why + "; ";
        if (daemon_pid_ > 0) {
            EXPECT_TRUE(stop_daemon());
        }
    }
    if (!skipped.empty()) GTEST_SKIP() << "not run here: " << skipped;
}

}  // namespace

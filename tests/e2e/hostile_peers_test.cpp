// The built daemon against hostile local peers: stalled and non-reading
// peers, more peers than descriptors, other users.
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fstream>
#include <grp.h>
#include <functional>
#include <regex>
#include <sstream>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "boardsim/maintenance_backdoor.h"
#include "daemon_fixture.h"
#include "framing.h"
#include "hang_bounds.h"
#include "peer_probes.h"

using namespace __rigman_detail__;

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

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

// The descriptors a process has open.
int open_descriptors(pid_t pid) {
    DIR* dir = opendir(("/proc/" + std::to_string(pid) + "/fd").c_str());
    if (!dir) return -1;
    int n = 0;
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++n;
    closedir(dir);
    return n;
}

// Whether the process runs and holds no more than n descriptors once the
// board's work of the moment (a file it reads, say, from its reserve) is done.
bool holds_at_most(pid_t pid, int n) {
    return eventually([&] {
        const int open_now = open_descriptors(pid);
        return open_now >= 0 && open_now <= n;
    });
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
    std::string trickling_peer();
    std::string peer_that_never_reads();
    std::string descriptor_exhaustion();
    std::string limit_lowered_at_run_time();
    std::string limit_lowered_below_what_it_holds();
    std::string every_peer_its_room_holds();
    std::string other_users();

    void fresh_root() { root_ = boardsim::make_root(board()); }

private:
    std::string socket_path() const { return daemon_address().sun_path; }
    // Runs child in a forked process as user nobody in group gid, its exit
    // code (3: cannot switch users). child makes system calls only: a
    // forked child does only async-signal-safe work.
    int as_nobody(gid_t gid, const std::function<int()>& child);
    // Connects as many of 100 peers as get in while some still do; the rest
    // find the backlog full.
    static std::vector<int> crowd();
};

const struct {
    const char* name;
    std::string (HostilePeers::*run)();
} kHostileCases[] = {
    {"100 peers that send one byte and stop", &HostilePeers::stalled_peers},
    {"a peer that sends a byte of its request every second", &HostilePeers::trickling_peer},
    {"a peer that never reads its answers", &HostilePeers::peer_that_never_reads},
    {"100 peers against 64 descriptors, twice", &HostilePeers::descriptor_exhaustion},
    {"100 peers against a limit lowered to 40 while it runs", &HostilePeers::limit_lowered_at_run_time},
    {"39 peers held, then the limit lowered to 40, to 1 and raised", &HostilePeers::limit_lowered_below_what_it_holds},
    {"as many peers as a limit of 40 leaves room for, each served", &HostilePeers::every_peer_its_room_holds},
    {"other users, under umask 000", &HostilePeers::other_users},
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
    const std::string overdue = "ERROR[RIGMAN]: on_read(N): recv_req failed, err=110";
    EXPECT_TRUE(served(connect_raw()));
    EXPECT_EQ(0u, count_prefix(daemon_log(), overdue)) << "served while the stalled still had time";
    // Each is dropped when its record stays incomplete for seconds.
    for (int fd : stalled) EXPECT_TRUE(dropped(fd));
    EXPECT_TRUE(daemon_logged(overdue));
    close_all(stalled);

    // SIGTERM ends the service while a hundred more stall: none of them
    // is waited for until its time is up.
    for (int i = 0; i < 100; ++i) {
        int fd = connect_raw();
        if (fd >= 0) send(fd, "\x23", 1, MSG_NOSIGNAL);
        if (fd >= 0) stalled.push_back(fd);
    }
    EXPECT_TRUE(served(connect_raw()));
    const size_t overdue_before = count_prefix(daemon_log(), overdue);
    EXPECT_TRUE(stop_daemon());
    EXPECT_EQ(overdue_before, count_prefix(daemon_log(), overdue));
    close_all(stalled);
    return "";
}

// Whether the daemon has closed fd, without waiting.
bool closed_now(int fd) {
    char byte;
    ssize_t n = recv(fd, &byte, 1, MSG_DONTWAIT);
    return n == 0 || (n < 0 && errno == ECONNRESET);
}

std::string HostilePeers::trickling_peer() {
    start_daemon();
    int fd = connect_raw();
    EXPECT_GE(fd, 0);
    if (fd < 0) return "";
    // Up to 8 bytes of a 12-byte request, a second apart: the request is
    // overdue 3 s after its first byte, however many come after it.
    const std::vector<uint8_t> request = record_bytes(0x123, 4, 8);
    size_t sent = 0;
    for (; sent < request.size(); ++sent) {
        if (sent > 0) std::this_thread::sleep_for(std::chrono::seconds(1));
        if (closed_now(fd) || send(fd, &request[sent], 1, MSG_NOSIGNAL) != 1) break;
    }
    EXPECT_LT(sent, request.size()) << "dropped before its last byte";
    EXPECT_TRUE(dropped(fd));
    close(fd);
    EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: on_read(N): recv_req failed, err=110"));
    const Lines overdue = with_prefix(daemon_log(), "ERROR[RIGMAN-UTILS]: recv_req(N), read failed, fd=");
    EXPECT_EQ(1u, overdue.size());
    // It names the request once its header came, and counts its payload's bytes then.
    const std::regex came(R"((req\.h\.id=0x123, )?read_bytes=(\d+), err=110$)");
    for (const std::string& line : overdue) {
        std::smatch m;
        EXPECT_TRUE(std::regex_search(line, m, came)) << line;
        if (!m.empty()) {
            EXPECT_LT((m[1].matched ? 8 : 0) + std::stoul(m[2]), request.size()) << line;
        }
    }
    EXPECT_TRUE(served(connect_raw()));
    return "";
}

std::string HostilePeers::peer_that_never_reads() {
    start_daemon();
    int hostile = connect_raw();
    EXPECT_GT(send_what_fits(hostile, unread_requests()), 0u);
    EXPECT_TRUE(served(connect_raw()));
    EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: on_read(N): send_resp = -1, unexpected value"));
    EXPECT_TRUE(dropped(hostile));
    close(hostile);
    EXPECT_TRUE(served(connect_raw()));
    return "";
}

std::vector<int> HostilePeers::crowd() {
    std::vector<int> peers;
    for (Clock::time_point until = Clock::now() + milliseconds(2000); peers.size() < 100 && Clock::now() < until;) {
        int fd = connect_without_waiting();
        if (fd >= 0)
            peers.push_back(fd);
        else
            std::this_thread::sleep_for(milliseconds(1));
    }
    return peers;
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
    daemon_pid_ = pid;
    const std::string shortage = "ERROR[RIGMAN]: accepting(N): connection limit of ";

    std::vector<int> peers = crowd();
    EXPECT_LT(peers.size(), 64u) << "the daemon's room and its backlog hold fewer";
    EXPECT_TRUE(daemon_logged(shortage));
    EXPECT_TRUE(holds_at_most(pid, 64 - 16)) << "the reserve stays free";
    std::string log_path = root_ + "/daemon.log";
    struct stat log_before;
    stat(log_path.c_str(), &log_before);
    long ticks_before = cpu_ticks(pid);
    // Some leave and others take their places: the same shortage.
    for (int i = 0; i < 5; ++i) {
        close(peers[i]);
        int fd = -1;
        EXPECT_TRUE(eventually([&] { return (fd = connect_without_waiting()) >= 0; }));
        peers[i] = fd;
    }
    std::this_thread::sleep_for(milliseconds(3000));
    long ticks = cpu_ticks(pid) - ticks_before;
    struct stat log_after;
    stat(log_path.c_str(), &log_after);
    EXPECT_LT(ticks, sysconf(_SC_CLK_TCK) / 5) << "CPU over 3 s, in ticks";  // a spin takes all 3 s
    EXPECT_LT(log_after.st_size - log_before.st_size, 64 * 1024) << "log growth over 3 s";
    RecordProperty("cpu_ticks_over_3s", (int)ticks);
    EXPECT_TRUE(holds_at_most(pid, 64 - 16));
    EXPECT_EQ(1u, count_prefix(daemon_log(), shortage)) << "one line for one shortage";
    EXPECT_EQ(0u, count_prefix(daemon_log(), "ERROR[RIGMAN]: accept_one(N): accept failed")) << "no accept failed";

    close_all(peers);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: Temperature 50.000"}, rigman({"--tarn_tsensor_detect"}).lines)
        << "served again once they leave";
    EXPECT_TRUE(served(connect_raw()));
    peers = crowd();
    EXPECT_TRUE(eventually([&] { return count_prefix(daemon_log(), shortage) == 2; })) << "a second shortage";
    close_all(peers);
    EXPECT_TRUE(served(connect_raw()));
    EXPECT_TRUE(stop_daemon());
    return "";
}

std::string HostilePeers::limit_lowered_at_run_time() {
    start_daemon();
    const rlimit low = {40, 40};
    if (prlimit(daemon_pid_, RLIMIT_NOFILE, &low, nullptr) != 0)
        return std::string("cannot lower the daemon's descriptor limit: ") + strerror(errno);
    const std::string shortage = "ERROR[RIGMAN]: accepting(N): connection limit of ";
    std::vector<int> peers = crowd();
    EXPECT_TRUE(daemon_logged(shortage));
    EXPECT_TRUE(holds_at_most(daemon_pid_, 40 - 16)) << "the reserve stays free";
    EXPECT_EQ(1u, count_prefix(daemon_log(), shortage));
    EXPECT_EQ(0u, count_prefix(daemon_log(), "ERROR[RIGMAN]: accept_one(N): accept failed")) << "no accept failed";
    close_all(peers);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: Temperature 50.000"}, rigman({"--tarn_tsensor_detect"}).lines)
        << "served again once they leave";
    EXPECT_TRUE(served(connect_raw()));
    EXPECT_TRUE(stop_daemon());
    return "";
}

std::string HostilePeers::limit_lowered_below_what_it_holds() {
    boardsim::seed_edid(0x90, 4, std::vector<uint8_t>(256, 0));  // port 0: its bytes sum to 0
    start_daemon();
    rlimit before;
    if (prlimit(daemon_pid_, RLIMIT_NOFILE, nullptr, &before) != 0)
        return std::string("cannot read the daemon's descriptor limit: ") + strerror(errno);
    std::vector<int> peers;
    for (int i = 0; i < 39; ++i) peers.push_back(connect_raw());
    EXPECT_TRUE(served(connect_raw())) << "accepted in order: the 39 are held";
    const rlimit low = {40, before.rlim_max};
    if (prlimit(daemon_pid_, RLIMIT_NOFILE, &low, nullptr) != 0)
        return std::string("cannot lower the daemon's descriptor limit: ") + strerror(errno);

    // The newest beyond its room are closed at once, with one line.
    const std::regex fitted(R"(^ERROR\[RIGMAN\]: close_beyond_room\(N\): a descriptor limit of 40 leaves room )"
                            R"(for (\d+) connections: the newest (\d+) closed$)");
    std::smatch m;
    std::string line;
    EXPECT_TRUE(eventually([&] {
        for (const std::string& l : daemon_log())
            if (std::regex_match(l, fitted)) line = l;
        return !line.empty();
    }, std::chrono::seconds(20)));
    if (line.empty()) return "";
    std::regex_match(line, m, fitted);
    // Held: the 39, and the one served unless its end was seen first.
    const size_t room = std::stoul(m[1]), closing = std::stoul(m[2]);
    EXPECT_TRUE(room + closing == 39 || room + closing == 40) << line;
    for (size_t i = 0; i < peers.size(); ++i) {
        if (i >= room) {
            EXPECT_TRUE(dropped(peers[i])) << "peer " << i << " of " << room << " kept";
        } else {
            EXPECT_FALSE(closed_now(peers[i])) << "peer " << i << " of " << room << " kept";
        }
    }
    EXPECT_TRUE(holds_at_most(daemon_pid_, 40 - 16)) << "the reserve stays free";
    EXPECT_FALSE(ended(daemon_pid_));
    for (int i = 0; i < 3; ++i) close(peers[i]);
    peers.erase(peers.begin(), peers.begin() + 3);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, rigman({"--mcu_check_edid", "0"}).lines)
        << "the board has its reserve once a few peers leave";

    // Full again, then a raised limit admits the next client at once.
    const std::string shortage = "ERROR[RIGMAN]: accepting(N): connection limit of ";
    for (int i = 0; i < 3; ++i) peers.push_back(connect_raw());
    EXPECT_TRUE(daemon_logged(shortage));
    EXPECT_EQ(0, prlimit(daemon_pid_, RLIMIT_NOFILE, &before, nullptr));
    EXPECT_TRUE(served(connect_raw())) << "the raised limit ends the shortage";

    // A limit that leaves not even what it waits on: the wait fails, and
    // the service neither ends nor spins.
    const rlimit one = {1, before.rlim_max};
    EXPECT_EQ(0, prlimit(daemon_pid_, RLIMIT_NOFILE, &one, nullptr));
    EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: close_beyond_room(N): a descriptor limit of 1 leaves room for 0 "));
    for (int fd : peers) EXPECT_TRUE(dropped(fd));
    const long ticks_before = cpu_ticks(daemon_pid_);
    std::this_thread::sleep_for(milliseconds(3000));
    const long ticks = cpu_ticks(daemon_pid_) - ticks_before;
    EXPECT_LT(ticks, sysconf(_SC_CLK_TCK) / 5) << "CPU over 3 s, in ticks";  // a spin takes all 3 s
    EXPECT_EQ(0, prlimit(daemon_pid_, RLIMIT_NOFILE, &before, nullptr));
    EXPECT_TRUE(served(connect_raw())) << "served again once the limit is raised";
    EXPECT_EQ(0u, count_prefix(daemon_log(), "ERROR[RIGMAN]: wait(N): select failed"));
    close_all(peers);
    return "";
}

// The room a limit leaves is the limit less the reserve and the daemon's own
// descriptors: it holds that many peers, not one fewer, each served while
// all are held.
std::string HostilePeers::every_peer_its_room_holds() {
    rlimit before;
    getrlimit(RLIMIT_NOFILE, &before);
    const rlimit low = {40, before.rlim_max};
    setrlimit(RLIMIT_NOFILE, &low);  // inherited by the daemon, given back at once
    pid_t starter = launch_daemon();
    setrlimit(RLIMIT_NOFILE, &before);
    daemon_pid_ = service_of(starter);
    if (daemon_pid_ <= 0) return "";
    EXPECT_TRUE(served(connect_raw()));
    // Its own, with no peer held and the board's work of the moment done.
    int own = 40;
    for (int i = 0; i < 20; ++i, std::this_thread::sleep_for(milliseconds(5))) {
        const int open_now = open_descriptors(daemon_pid_);
        if (open_now >= 0 && open_now < own) own = open_now;
    }
    const int room = 40 - 16 - own;
    EXPECT_GT(room, 1);
    std::vector<int> peers;
    for (int i = 0; i < room; ++i) {
        peers.push_back(connect_raw());
        EXPECT_TRUE(answers_temperature(peers.back())) << "peer " << i + 1 << " of " << room;
    }
    EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: accepting(N): connection limit of " + std::to_string(room) + " reached"));
    close_all(peers);
    EXPECT_TRUE(served(connect_raw()));
    return "";
}

int HostilePeers::as_nobody(gid_t gid, const std::function<int()>& child) {
    // From inside var/, so that only the socket's own mode decides.
    const std::string var = root_ + "/var";
    pid_t pid = fork();
    if (pid == 0) {
        if (chdir(var.c_str()) != 0 || setgroups(0, nullptr) != 0 || setgid(gid) != 0 || setuid(65534) != 0)
            _exit(3);
        _exit(child());
    }
    int status = -1;
    return reaped_within(pid, &status) && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

std::string HostilePeers::other_users() {
    if (geteuid() != 0) return "not root: cannot connect as another user";
    mode_t umask_before = umask(0);
    start_daemon();
    umask(umask_before);
    struct stat st;
    EXPECT_EQ(0, stat(socket_path().c_str(), &st));
    EXPECT_EQ(0600u, st.st_mode & 0777) << "the owner's alone, whatever the umask";
    chmod((root_ + "/var").c_str(), 0755);

    const sockaddr_un addr = socket_address("rigman_mq");
    auto connect_here = [&addr] {
        int fd = socket(AF_UNIX, SOCK_STREAM, 0);
        return connect(fd, (const sockaddr*)&addr, sizeof addr) == 0 ? fd : -1;
    };
    int refused_by_mode = as_nobody(65534, [&] { return connect_here() < 0 && errno == EACCES ? 0 : 1; });
    if (refused_by_mode == 3) return "cannot switch to user nobody";
    EXPECT_EQ(0, refused_by_mode) << "the file's mode refuses";

    // Were the mode wider, the daemon itself refuses another user, in its
    // own group or not.
    chmod(socket_path().c_str(), 0666);
    for (gid_t gid : {(gid_t)65534, getegid()}) {
        EXPECT_EQ(0, as_nobody(gid, [&] {
            int fd = connect_here();
            bound_waits(fd);
            req_t req = {};
            req.h = {0x123, 4};
            send(fd, &req, 12, MSG_NOSIGNAL);
            return fd >= 0 && closed_without_answer(fd) ? 0 : 1;
        })) << "group " << gid;
    }
    Lines refused = with_prefix(daemon_log(), "ERROR[RIGMAN]: peer_admitted(N)");
    EXPECT_EQ(2u, refused.size());
    for (const std::string& line : refused) EXPECT_NE(std::string::npos, line.find("uid 65534 refused")) << line;
    EXPECT_EQ(Lines{"INFO[RIGMAN]: Temperature 50.000"}, rigman({"--tarn_tsensor_detect"}).lines) << "root is served";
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

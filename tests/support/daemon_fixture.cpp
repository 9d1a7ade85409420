/*
 * Runs the real daemon and client as child processes and watches them through pids, a Unix socket
 * and a log file. A daemon start goes from launch_daemon, whose starter process exits, to
 * service_of, which asks the kernel who listens on the socket, and then to one request that must
 * be answered before the test goes on. The log path is built from root_, and daemon_pid_ is what
 * stop_daemon signals and clears. Waits are polls with a deadline, so a hang becomes a failure.
 */
#include "daemon_fixture.h"

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "boardsim/mcu_backdoor.h"
#include "boardsim/sim_root.h"
#include "framing.h"
#include "hang_bounds.h"
#include "sim_test.h"

namespace {

using Clock = std::chrono::steady_clock;
using std::chrono::milliseconds;

const char* const kDaemonLog = "/daemon.log";

// Whether the child has ended; its status then in *status.
// Whether this process can reap the daemon it starts: user-mode QEMU (the ARM
// suite) refuses the subreaper, and the daemon then goes to init.
bool g_subreaper = false;

// Without the subreaper the daemon is not a child of this process, so waitpid fails with ECHILD
// and /proc has to tell whether it ended; *status then keeps the value the caller gave it.
bool reaped(pid_t pid, int* status) {
    if (waitpid(pid, status, WNOHANG) == pid) return true;
    return !g_subreaper && errno == ECHILD && ended(pid);
}

// The pid of the process that serves a connection, 0 when unknown.
pid_t peer_pid(int fd) {
    // On the connecting side Linux names the process that called listen, not the one that accepts
    // the connection.
    ucred cred = {};
    socklen_t len = sizeof cred;
    return getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) == 0 ? cred.pid : 0;
}

}  // namespace

pid_t server_of(const std::string& socket_path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const sockaddr_un addr = __rigman_detail__::socket_address(socket_path);
    const pid_t pid = connect(fd, (const sockaddr*)&addr, sizeof addr) == 0 ? peer_pid(fd) : 0;
    close(fd);
    return pid > 0 ? pid : -1;
}

// The condition is tested before the clock, so it runs at least once even with a bound of 0, and
// once more after the sleep that crosses the deadline.
bool eventually(const std::function<bool()>& done, milliseconds within) {
    Clock::time_point deadline = Clock::now() + within;
    for (;;) {
        if (done()) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(milliseconds(2));
    }
}

Background::Background(const std::string& path, const std::vector<std::string>& args,
                       const std::vector<std::string>& env) {
    int fds[2];
    // On failure pid_ and out_ both stay -1, which the destructor, read_some and wait take as
    // nothing to do.
    if (pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = start_program(path, args, env, fds[1]);
    // While this process held a write end open, reading would never come to the end of the output.
    close(fds[1]);
    out_ = fds[0];
}

Background::~Background() {
    // wait() sets pid_ to -1, so a program already waited for gets no signal here; its pid may
    // belong to another process by then.
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        wait();
    }
    if (out_ >= 0) close(out_);
}

bool Background::read_some(Clock::time_point deadline) {
    if (out_ < 0) return false;
    // Whole milliseconds, rounded towards zero: with 0.6 ms left this is 0 and counts as the
    // deadline passed. It also keeps a negative timeout, which means no limit, away from poll.
    int left = (int)std::chrono::duration_cast<milliseconds>(deadline - Clock::now()).count();
    pollfd p = {out_, POLLIN, 0};
    if (left <= 0 || poll(&p, 1, left) <= 0) return false;
    char buf[4096];
    ssize_t n = read(out_, buf, sizeof buf);
    if (n <= 0) {
        close(out_);
        out_ = -1;
        return false;
    }
    pending_.append(buf, (size_t)n);
    size_t end;
    // One read may hold several lines or part of one: after "a\nb" the line "a" is stored and "b"
    // waits in pending_ for its newline.
    while ((end = pending_.find('\n')) != std::string::npos) {
        Lines got = without_source_lines(plain_lines(pending_.substr(0, end)));
        lines_.insert(lines_.end(), got.begin(), got.end());
        pending_.erase(0, end + 1);
    }
    return true;
}

const Lines& Background::lines_until(const std::function<bool(const Lines&)>& done, milliseconds within) {
    Clock::time_point deadline = Clock::now() + within;
    // Lines read earlier may already satisfy done, and then nothing is read. The loop also ends at
    // the deadline and at the end of the output, so the caller has to check the returned lines.
    while (!done(lines_) && read_some(deadline)) {
    }
    return lines_;
}

const Lines& Background::all_lines(milliseconds within) {
    Clock::time_point deadline = Clock::now() + within;
    while (read_some(deadline)) {
    }
    return lines_;
}

// Gives -1 as well for a program ended by a signal, for one killed at the bound, and on a second
// call, since pid_ is cleared.
int Background::wait() {
    if (pid_ <= 0) return -1;
    int status = 0;
    const bool exited = reaped_within(pid_, &status);
    pid_ = -1;
    return exited && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void DaemonTest::SetUp() {
    // The daemon outlives the process that starts it; it becomes this
    // process's child then, so that the test can see it end.
    g_subreaper = prctl(PR_SET_CHILD_SUBREAPER, 1) == 0;
    setenv("RIGMAN_SIM_TIME_SCALE", "0", 1);
    root_ = boardsim::make_root(board());
}

void DaemonTest::TearDown() {
    if (tick_watch_ >= 0) close(tick_watch_);
    tick_watch_ = -1;
    if (daemon_pid_ > 0) {
        // An expectation, not an assertion, so that the cleanup below still runs when the daemon
        // ends badly.
        EXPECT_TRUE(stop_daemon()) << "the daemon ends cleanly and removes its socket";
    }
    end_unknown_service();
    // Whatever else was left behind (a service that never came up).
    while (waitpid(-1, nullptr, WNOHANG) > 0) {
    }
}

DaemonTest::Command DaemonTest::command(const std::vector<std::string>& args) {
    const size_t before = daemon_log().size();
    Command c;
    c.client = rigman(args).lines;
    const Lines log = daemon_log();
    // A daemon started anew truncates its log, which may then be shorter than before: with 40
    // lines before and 12 now, the slice starts at 12 and is empty instead of out of range.
    c.daemon.assign(log.begin() + (long)std::min(before, log.size()), log.end());
    return c;
}

// Belongs before launch_daemon: a running daemon would go on writing its log under the old root_
// while daemon_log reads under the new one.
ProgramRun DaemonTest::make_board(const std::vector<std::string>& lines) {
    const std::string dir = root_ + "/board";
    std::vector<std::string> args = {dir};
    args.insert(args.end(), lines.begin(), lines.end());
    ProgramRun run = run_program("boardsim/simroot", args);
    setenv("RIGMAN_SIM_ROOT", dir.c_str(), 1);
    boardsim::reload_root();
    root_ = dir;
    return run;
}

const std::vector<std::string> DaemonTest::kDaemonSettings = {"TARN_LOG_LEVEL=0", "TARN_RIGMAN_POLLING_DURATION=20"};

pid_t DaemonTest::launch_daemon(const std::vector<std::string>& env) {
    std::vector<std::string> settings = kDaemonSettings;
    settings.insert(settings.end(), env.begin(), env.end());
    std::string log = root_ + kDaemonLog;
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (out < 0) {
        ADD_FAILURE() << "cannot write " << log;
        return -1;
    }
    pid_t starter = start_program("rigman/rigman", {"--daemon"}, settings, out);
    close(out);
    int status = -1;
    // The pid is tested first because reaped_within must not get -1: wait4 would take it as any
    // child, and the kill at the bound as every process it may signal.
    if (starter <= 0 || !reaped_within(starter, &status) || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << "the starting process did not return 0 (wait status " << status << "); its log "
                      << ::testing::PrintToString(daemon_log());
        return -1;
    }
    return starter;
}

void DaemonTest::start_daemon(const std::vector<std::string>& env) {
    pid_t starter = launch_daemon(env);
    ASSERT_GT(starter, 0);
    // Connections made before the service took the socket over name the starter.
    daemon_pid_ = service_of(starter);
    ASSERT_GT(daemon_pid_, 0) << ::testing::PrintToString(daemon_log());
    // The service takes the socket over before it brings the board up; the
    // first answer comes from its loop, so the board's start-up writes are done.
    int fd = connect_raw();
    ASSERT_GE(fd, 0);
    // Shortens to 10 s the 30 s receive limit that connect_raw has set; the send limit stays.
    timeval limit = {10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    __rigman_detail__::req_t goodbye = {};
    goodbye.h.id = __rigman_detail__::REQ_ID_SHUTDOWN;
    goodbye.h.payload_size = sizeof goodbye.u.shutdown;
    __rigman_detail__::resp_t answer = {};
    bool served = __rigman_detail__::send_req(fd, goodbye) > 0 && __rigman_detail__::recv_resp(fd, answer) > 0 &&
                  answer.h.id == __rigman_detail__::REQ_ID_SHUTDOWN;
    close(fd);
    ASSERT_TRUE(served) << ::testing::PrintToString(daemon_log());
}

bool DaemonTest::stop_daemon(int signo) {
    if (daemon_pid_ <= 0) return false;
    pid_t pid = daemon_pid_;
    // Cleared before the signal, so that TearDown does not stop the same daemon again, even when
    // this attempt fails.
    daemon_pid_ = -1;
    if (kill(pid, signo) != 0) return false;
    int status = -1;
    if (!eventually([&] { return reaped(pid, &status); }, std::chrono::seconds(30))) {
        ADD_FAILURE() << "the daemon did not end on signal " << signo;
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
        return false;
    }
    struct stat st;
    bool removed = stat(__rigman_detail__::daemon_address().sun_path, &st) != 0;
    // Without the subreaper the exit status is not ours to see.
    bool clean = !g_subreaper || (WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return clean && removed;
}

bool DaemonTest::can_reap() { return g_subreaper; }

void DaemonTest::end_unknown_service() {
    // Until nothing answers: a connection made during the hand-over names
    // the starting process, which has gone.
    eventually(
        [] {
            int fd = connect_raw();
            if (fd < 0) return true;
            pid_t pid = peer_pid(fd);
            close(fd);
            // A listener inside the test process itself reports this pid, and the test must not
            // signal itself.
            if (pid <= 0 || pid == getpid()) return true;
            kill(pid, SIGTERM);
            if (!eventually([&] { return waitpid(pid, nullptr, WNOHANG) == pid || ended(pid); }, kHangBound))
                kill(pid, SIGKILL);
            // False makes eventually connect again, so the loop ends only when nothing is left to
            // signal or the bound passes.
            return false;
        },
        kHangBound);
}

pid_t DaemonTest::service_of(pid_t starter) {
    pid_t service = -1;
    eventually(
        [&] {
            // Each try needs a new connection, as the pid reported for an established one does not
            // change.
            int fd = connect_raw();
            if (fd < 0) return false;
            pid_t pid = peer_pid(fd);
            close(fd);
            if (pid <= 0 || pid == starter) return false;
            service = pid;
            return true;
        },
        std::chrono::seconds(30));
    if (service <= 0) ADD_FAILURE() << "no service";
    return service;
}

bool exits_within(pid_t pid, milliseconds bound) {
    int status;
    return reaped_within(pid, &status, bound);
}

bool ended(pid_t pid) {
    char path[32];
    snprintf(path, sizeof path, "/proc/%d/stat", (int)pid);
    FILE* f = fopen(path, "r");
    if (!f) return true;
    char state = 0;
    // Suppressed fields are not counted, so a full match returns 1: "123 (rigman) Z" gives state
    // Z.
    bool zombie = fscanf(f, "%*d (%*[^)]) %c", &state) == 1 && state == 'Z';
    fclose(f);
    return zombie;
}

// Takes any child that has ended, so it relies on launch_daemon having reaped the starter, and on
// the subreaper for the service to be a child at all.
bool DaemonTest::service_ended(milliseconds within) {
    return eventually([] { return waitpid(-1, nullptr, WNOHANG) > 0; }, within);
}

ProgramRun DaemonTest::rigman(const std::vector<std::string>& args, const std::vector<std::string>& env) {
    std::vector<std::string> settings = {"TARN_LOG_LEVEL=4"};
    settings.insert(settings.end(), env.begin(), env.end());
    ProgramRun run = run_program("rigman/rigman", args, settings);
    run.lines = without_source_lines(run.lines);
    return run;
}

Lines DaemonTest::daemon_log() const {
    std::string text;
    boardsim::read_file(root_ + kDaemonLog, &text);
    return without_source_lines(plain_lines(text));
}

bool DaemonTest::daemon_logged(const std::string& prefix, milliseconds within) const {
    return eventually([&] { return count_prefix(daemon_log(), prefix) > 0; }, within);
}

int DaemonTest::connect_raw() {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr = __rigman_detail__::daemon_address();
    if (fd >= 0) bound_waits(fd);  // the connect too, on a backlog that stays full
    if (fd >= 0 && connect(fd, (const sockaddr*)&addr, sizeof addr) == 0) return fd;
    if (fd >= 0) close(fd);
    return -1;
}

const char DaemonTest::kTickRead[] = "i2c w 0x64 00";

void DaemonTest::watch_ticks() {
    tick_watch_ = connect_raw();
    ASSERT_GE(tick_watch_, 0);
    __rigman_detail__::req_t watch = {};
    // The id and the payload size; the four payload bytes are zero from the initialiser above.
    watch.h = {0x10D, 4};  // monitors input 0
    ASSERT_GT(__rigman_detail__::send_req(tick_watch_, watch), 0);
    ASSERT_TRUE(ticks_pass(1)) << "the ticks read nothing";
}

bool DaemonTest::ticks_pass(size_t n) {
    // The goal is a total: with 5 reads in the trace and n = 2 it waits for 7, so the trace must
    // not be cleared meanwhile.
    const size_t now = count_prefix(boardsim::trace_lines(), kTickRead);
    return eventually([&] { return count_prefix(boardsim::trace_lines(), kTickRead) >= now + n; });
}

void DaemonTest::seed_resolution(int input, uint16_t lines_per_field, uint16_t width, uint8_t fps, uint8_t flags) {
    boardsim::seed_input_resolution((unsigned)input, lines_per_field, width, fps, flags);
}

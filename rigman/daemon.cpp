#include "daemon.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/timerfd.h>
#include <unistd.h>

#include "ZzUtils.h"
#include "board_table.h"
#include "daemon_client.h"
#include "framing.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {

std::vector<daemon_client*> clients;
volatile sig_atomic_t s_quit = 0;
bool TARN_RIGMAN_SHOW_MORE_FORMAT_INFO = false;
int TARN_RIGMAN_POLLING_DURATION = 100;

namespace {

volatile sig_atomic_t s_signal = 0;

void arm_tick(int timer) { ZzUtils::SetNextTimer(timer, (long long)TARN_RIGMAN_POLLING_DURATION * 1000); }

// The socket file this daemon made, so that it removes its own and never one
// that another start put at the path since.
struct stat s_socket_file;

void remove_socket() {
    const sockaddr_un addr = daemon_address();
    struct stat now;
    if (stat(addr.sun_path, &now) == 0 && now.st_dev == s_socket_file.st_dev && now.st_ino == s_socket_file.st_ino)
        unlink(addr.sun_path);
}

// Whether a daemon listens at the path: it takes a connection, or its
// backlog is full. A socket file that nobody listens on refuses.
bool daemon_serving() {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    sockaddr_un addr = daemon_address();
    bool serving = connect(fd, (const sockaddr*)&addr, sizeof addr) == 0 || errno == EAGAIN;
    close(fd);
    return serving;
}

// Removes a socket left at the daemon's path by an earlier start; anything
// else there is not the daemon's to remove, and it does not start.
bool clear_socket_path() {
    const sockaddr_un addr = daemon_address();
    struct stat found;
    if (lstat(addr.sun_path, &found) != 0) return true;
    if (!S_ISSOCK(found.st_mode)) {
        __log_print_error("%s(%d): %s is not a socket, left in place", __FUNCTION__, __LINE__, addr.sun_path);
        return false;
    }
    unlink(addr.sun_path);
    return true;
}

// The listening socket at the daemon's path, or -1 after a logged failure.
// It does not block: a connection that goes before it is accepted costs the
// loop nothing.
int listen_on_socket() {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
        __log_print_error("%s(%d): socket failed, err=%d", __FUNCTION__, __LINE__, errno);
        return -1;
    }
    sockaddr_un addr = daemon_address();
    // Its owner's alone, whatever the umask: peers name files that the
    // daemon reads.
    mode_t umask_before = umask(0177);
    int bound = bind(fd, (const sockaddr*)&addr, sizeof addr);
    umask(umask_before);
    if (bound != 0) {
        __log_print_error("%s(%d), bind failed, err=%d", __FUNCTION__, __LINE__, errno);
        close(fd);
        return -1;
    }
    stat(addr.sun_path, &s_socket_file);
    if (listen(fd, 5) != 0) {
        __log_print_error("%s(%d), listen failed, err=%d", __FUNCTION__, __LINE__, errno);
        close(fd);
        remove_socket();
        return -1;
    }
    return fd;
}

using Clock = std::chrono::steady_clock;

// Descriptors kept free for the board's own work (device nodes, files that
// requests name) however many peers connect.
const int kReserveDescriptors = 16;

// How long accepting pauses after accept failed for want of descriptors,
// when no connection closes sooner.
const std::chrono::seconds kAcceptPause(1);

// The descriptor limit, and how many descriptors are open now.
struct descriptors {
    unsigned long limit;
    int open;
};

// The descriptor limit now: it may be lowered or raised while the service
// runs (prlimit).
unsigned long descriptor_limit() {
    rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > 1u << 20)
        return 1u << 20;
    return (unsigned long)limit.rlim_cur;
}

// Every number up to 4096 probed: the count where /proc is not mounted.
int probe_descriptors(unsigned long limit) {
    // Beyond the limit too: a starter may leave descriptors above it open.
    const int probed = limit < 4096 ? 4096 : limit > 65536 ? 65536 : (int)limit;
    int open_now = 0;
    for (int fd = 0; fd < probed; ++fd)
        if (fcntl(fd, F_GETFD) != -1) ++open_now;
    return open_now;
}

// The process's descriptor list, read in a few calls rather than thousands:
// it is counted before accepts near the room.
descriptors count_descriptors() {
    const unsigned long limit = descriptor_limit();
    DIR* dir = opendir("/proc/self/fd");
    if (!dir) return descriptors{limit, probe_descriptors(limit)};
    int open_now = -1;  // the list's own descriptor is not counted
    while (dirent* entry = readdir(dir))
        if (entry->d_name[0] != '.') ++open_now;
    closedir(dir);
    return descriptors{limit, open_now};
}

// Connections the service may hold beside the held ones: its descriptor limit
// less the reserve and its own descriptors (those open that are not the held
// connections).
size_t connection_room(const descriptors& d, size_t held) {
    const long own = d.open > (long)held ? d.open - (long)held : 0;
    long room = (long)d.limit - kReserveDescriptors - own;
    return room > 0 ? (size_t)room : 0;
}

// Only root and the daemon's own user may talk to it.
bool peer_admitted(int fd) {
    ucred cred = {};
    socklen_t len = sizeof cred;
    if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len) != 0) {
        __log_print_error("%s(%d): SO_PEERCRED failed, err=%d", __FUNCTION__, __LINE__, errno);
        return false;
    }
    if (cred.uid == 0 || cred.uid == geteuid()) return true;
    __log_print_error("%s(%d): connection of pid %d, uid %u refused", __FUNCTION__, __LINE__, (int)cred.pid,
                      (unsigned)cred.uid);
    return false;
}

// Ready, as select would report it: the events asked for, end of stream or an error.
bool ready(const pollfd& p, short events) { return (p.revents & (events | POLLHUP | POLLERR)) != 0; }

// The signals that end the service, whatever mask its starter left blocked.
const int kQuitSignals[] = {SIGTERM, SIGINT, SIGHUP};

class service {
public:
    service(int listener, int timer, const descriptors& start)
        : listener_(listener), timer_(timer), limit_(start.limit), room_(connection_room(start, 0)) {}

    // Serves until a signal or a failed wait; then closes every connection,
    // removes the socket and stops the board.
    void run() {
        // The quit signals reach the loop only inside the wait, so none is
        // missed between the flag's test and the wait; there they come in
        // whatever mask the service inherited.
        sigset_t quit, inherited;
        sigemptyset(&quit);
        for (int signo : kQuitSignals) sigaddset(&quit, signo);
        sigprocmask(SIG_BLOCK, &quit, &inherited);
        sigset_t waiting = inherited;
        for (int signo : kQuitSignals) sigdelset(&waiting, signo);
        while (!s_quit && pass(waiting)) {
        }
        if (s_quit) {
            __log_print_debug("Received signal %d", (int)s_signal);
            __log_print_info("Shutdown.");
        }
        end();
        sigprocmask(SIG_SETMASK, &inherited, nullptr);
    }

private:
    // One pass of the loop; false ends the service. It waits only in ppoll:
    // for a peer, the tick, a signal, or the next time a peer is due.
    bool pass(const sigset_t& wait_mask) {
        fit_to_limit();
        if (!wait(wait_mask)) return false;
        if (ready(watch_[0], POLLIN))
            accept_one();
        else if (watch_[0].fd >= 0)
            short_ = false;  // nobody waits to be admitted: a shortage is over
        if (ready(watch_[1], POLLIN)) tick();
        for (size_t i = 0; i < clients.size(); ++i)
            if (ready(watch_[2 + i], watch_[2 + i].events & POLLIN)) clients[i]->on_read();
        for (size_t i = 0; i < clients.size(); ++i)
            if (ready(watch_[2 + i], watch_[2 + i].events & POLLOUT)) clients[i]->on_write();
        const Clock::time_point now = Clock::now();
        for (daemon_client* client : clients) client->on_due(now);
        sweep();
        for (daemon_client* client : new_clients_) {
            client->on_added();
            clients.push_back(client);
        }
        new_clients_.clear();
        return !s_quit;
    }

    // Waits for the listener (while there is room), the timer, each
    // connection and the next time one is due; false when the wait failed.
    bool wait(const sigset_t& wait_mask) {
        const Clock::time_point now = Clock::now();
        Clock::time_point wake = now >= paused_until_ ? Clock::time_point::max() : paused_until_;
        watch_.clear();
        watch_.push_back(pollfd{accepting(now) ? listener_ : -1, POLLIN, 0});
        watch_.push_back(pollfd{timer_, POLLIN, 0});
        for (daemon_client* client : clients) {
            const bool reading = client->state == connection_state::reading;
            short events = (short)((reading ? POLLIN : 0) | (client->answers.waiting() ? POLLOUT : 0));
            watch_.push_back(pollfd{client->fd, events, 0});
            wake = std::min(wake, client->due);
        }
        timespec wait = {0, 0};
        if (wake != Clock::time_point::max() && wake > now) {
            auto ns = std::chrono::duration_cast<std::chrono::nanoseconds>(wake - now).count() + 1000000;
            wait = {(time_t)(ns / 1000000000), (long)(ns % 1000000000)};
        }
        if (ppoll(watch_.data(), watch_.size(), wake == Clock::time_point::max() ? nullptr : &wait, &wait_mask) >= 0 ||
            errno == EINTR)
            return !s_quit;
        if (errno != EINVAL) {
            __log_print_error("%s(%d): select failed! err=%d", __FUNCTION__, __LINE__, errno);
            return false;
        }
        // It watched more than the limit allows: the limit fell after the
        // pass began. Nothing is ready; the next pass fits what it holds to
        // the limit. A limit that leaves not even the listener and the timer
        // pauses the service instead of spinning.
        count_room(count_descriptors());
        if (2 + room_ > limit_) {
            const timespec pause = {(time_t)kAcceptPause.count(), 0};
            ppoll(nullptr, 0, &pause, &wait_mask);
        }
        return !s_quit;
    }

    // Whether the listener is watched: not while accepting pauses, nor while
    // the service holds as many connections as it has room for (a shortage,
    // logged when it begins).
    bool accepting(Clock::time_point now) {
        if (now < paused_until_) return false;
        if (held() < room_) return true;
        if (!short_)
            __log_print_error("%s(%d): connection limit of %u reached, accepting paused", __FUNCTION__, __LINE__,
                              (unsigned)room_);
        short_ = true;
        return false;
    }

    size_t held() const { return clients.size() + new_clients_.size(); }

    // Admits one peer, watched from the next pass on; its connection does not
    // block. When accept fails for want of descriptors, accepting pauses
    // until a connection closes or a while has passed. Each shortage is
    // logged once, when it begins.
    void accept_one() {
        // Near the room, it is counted again: the board's own descriptors
        // may have grown since.
        if (held() + kReserveDescriptors >= room_) count_room(count_descriptors());
        if (held() >= room_) return;
        int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            if (errno == EAGAIN || errno == EWOULDBLOCK) short_ = false;
            if (errno == EAGAIN || errno == EWOULDBLOCK || errno == ECONNABORTED || errno == EINTR) return;
            if (!short_) __log_print_error("%s(%d): accept failed, err=%d", __FUNCTION__, __LINE__, errno);
            short_ = true;
            paused_until_ = Clock::now() + kAcceptPause;
            return;
        }
        if (!peer_admitted(fd)) {
            close(fd);
            return;
        }
        new_clients_.push_back(daemon_client::accepted(fd));
    }

    // Before each wait: a changed descriptor limit is counted with (a
    // raised one ends a shortage), and what the service holds beyond its
    // room is closed.
    void fit_to_limit() {
        if (descriptor_limit() != limit_) count_room(count_descriptors());
        if (held() > room_) close_beyond_room();
    }

    void count_room(const descriptors& now) {
        limit_ = now.limit;
        room_ = connection_room(now, held());
    }

    // A limit lowered below what the service holds: the newest connections
    // beyond its room close at once, so that the board keeps its reserve and
    // the wait never watches more than the limit allows. The peers served
    // longest (monitors, say) keep theirs.
    void close_beyond_room() {
        const size_t closing = held() - room_;
        __log_print_error("%s(%d): a descriptor limit of %lu leaves room for %u connections: the newest %u closed",
                          __FUNCTION__, __LINE__, limit_, (unsigned)room_, (unsigned)closing);
        for (size_t i = clients.size() - closing; i < clients.size(); ++i) {
            clients[i]->on_end();
            delete clients[i];
        }
        clients.resize(clients.size() - closing);
        short_ = true;  // the line above tells this shortage
    }

    // Re-armed after the work, so the period is the duration plus the work;
    // a failed read stops the ticks.
    void tick() {
        uint64_t expirations;
        ssize_t n = read(timer_, &expirations, sizeof expirations);
        if (n != (ssize_t)sizeof expirations) {
            __log_print_error("%s(%d): read failed! err = %d, errno = %d", __FUNCTION__, __LINE__, (int)n, errno);
            return;
        }
        daemon_tick();
        __zz_log__::catch_up();
        arm_tick(timer_);
    }

    // Deletes the closed connections. One that closes ends a pause of
    // accepting.
    void sweep() {
        std::vector<daemon_client*> kept;
        for (daemon_client* client : clients) {
            if (client->open()) {
                kept.push_back(client);
            } else {
                delete client;
                paused_until_ = Clock::time_point::min();
            }
        }
        clients.swap(kept);
    }

    void end() {
        for (daemon_client* client : clients) {
            client->on_end();
            delete client;
        }
        clients.clear();
        for (daemon_client* client : new_clients_) {
            close(client->fd);
            delete client;
        }
        new_clients_.clear();
        close(listener_);
        close(timer_);
        remove_socket();
        daemon_stop();
        __log_print_debug("rigman daemon ends.");
    }

    int listener_;
    int timer_;
    unsigned long limit_;  // the descriptor limit room_ was counted with
    size_t room_;
    bool short_ = false;  // in a shortage of room, logged when it began
    Clock::time_point paused_until_ = Clock::time_point::min();
    std::vector<daemon_client*> new_clients_;
    std::vector<pollfd> watch_;
};

// A service that ends before its loop leaves no socket behind: clients then
// find no daemon instead of a refused connection.
void end_early(int listener) {
    close(listener);
    remove_socket();
    __log_print_debug("rigman daemon ends.");
}

// The child's part: the board, the tick and the service.
void serve(int listener) {
    if (!daemon_start()) {
        end_early(listener);
        return;
    }
    int timer = timerfd_create(CLOCK_REALTIME, TFD_NONBLOCK);
    if (timer < 0) {
        __log_print_error("%s(%d): timerfd_create failed, err = %d", __FUNCTION__, __LINE__, errno);
        end_early(listener);
        return;
    }
    const descriptors now = count_descriptors();
    if (connection_room(now, 0) == 0) {
        // Clients would wait for ever on a service that can admit nobody.
        __log_print_error("%s(%d): a descriptor limit of %lu leaves no room for a connection; at least %lu needed",
                          __FUNCTION__, __LINE__, now.limit, (unsigned long)(now.open + kReserveDescriptors + 1));
        close(timer);
        daemon_stop();
        end_early(listener);
        return;
    }
    arm_tick(timer);
    service(listener, timer, now).run();
}

// The tick period from the environment. A value that would disarm the timer
// (0 or below) or leave monitors waiting minutes for a change is refused:
// ticks that silently stop look like a board that never changes.
int polling_duration() {
    const int kDefault = 100, kLongest = 60000;
    const int ms = ZzUtils::GetEnvIntValue("TARN_RIGMAN_POLLING_DURATION", kDefault);
    if (ms >= 1 && ms <= kLongest) return ms;
    __log_print_warn("%s(%d): TARN_RIGMAN_POLLING_DURATION = %d refused: not 1 to %d ms; %d used", __FUNCTION__,
                     __LINE__, ms, kLongest, kDefault);
    return kDefault;
}

}  // namespace

void sig_handler(int signo) {
    s_signal = signo;
    s_quit = 1;
}

void daemon_tick() {
    daemon_idle();
    for (daemon_client* client : clients) client->on_idle();
}

}  // namespace __rigman_detail__

using namespace __rigman_detail__;

void run_daemon() {
    __log_print_debug("rigman daemon started.");
    TARN_RIGMAN_SHOW_MORE_FORMAT_INFO = ZzUtils::GetEnvFlag("TARN_RIGMAN_SHOW_MORE_FORMAT_INFO", false);
    if (TARN_RIGMAN_SHOW_MORE_FORMAT_INFO) __log_print_debug("TARN_RIGMAN_SHOW_MORE_FORMAT_INFO");
    TARN_RIGMAN_POLLING_DURATION = polling_duration();
    __log_print_debug("TARN_RIGMAN_POLLING_DURATION = %d", TARN_RIGMAN_POLLING_DURATION);

    // A second start on a serving daemon would take its socket away while the
    // first goes on driving the board.
    if (daemon_serving()) {
        __log_print_error("%s(%d): a daemon already serves %s", __FUNCTION__, __LINE__, daemon_address().sun_path);
        return;
    }
    if (!clear_socket_path()) return;
    for (int signo : kQuitSignals) signal(signo, sig_handler);
    int listener = listen_on_socket();
    if (listener < 0) return;

    fflush(stdout);  // nothing logged so far is printed twice
    pid_t pid = fork();
    if (pid > 0) {
        close(listener);
        return;
    }
    if (pid < 0) {
        __log_print_error("%s(%d), fork() failed, err=%d", __FUNCTION__, __LINE__, errno);
        close(listener);
        remove_socket();
        return;
    }
    // Listening again from the service process makes its own credentials
    // the ones that connecting peers see (SO_PEERCRED).
    listen(listener, 5);
    serve(listener);
}

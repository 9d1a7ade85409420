#include "daemon.h"

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <poll.h>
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
    if (bind(fd, (const sockaddr*)&addr, sizeof addr) != 0) {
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

// Closes a connection (releasing its hook and monitor unless the object has
// closed it already) and deletes the object.
void drop(daemon_client* client) {
    if (client->fd >= 0) {
        client->on_remove();
        close(client->fd);
    }
    delete client;
}

// Readable, as select would report it: data, end of stream or an error.
bool ready(const pollfd& p) { return (p.revents & (POLLIN | POLLHUP | POLLERR)) != 0; }

class service {
public:
    service(int listener, int timer) : listener_(listener), timer_(timer) {}

    // Serves until a signal or a failed wait; then closes every connection,
    // removes the socket and stops the board.
    void run() {
        // The quit signals reach the loop only inside the wait, so none is
        // missed between the flag's test and the wait.
        sigset_t quit_signals, serving;
        sigemptyset(&quit_signals);
        sigaddset(&quit_signals, SIGTERM);
        sigaddset(&quit_signals, SIGINT);
        sigprocmask(SIG_BLOCK, &quit_signals, &serving);
        while (!s_quit && pass(serving)) {
        }
        sigprocmask(SIG_SETMASK, &serving, nullptr);
        if (s_quit) {
            __log_print_debug("Received signal %d", (int)s_signal);
            __log_print_info("Shutdown.");
        }
        end();
    }

private:
    // One pass of the loop; false ends the service.
    bool pass(const sigset_t& wait_mask) {
        watch_.clear();
        watch_.push_back(pollfd{listener_, POLLIN, 0});
        watch_.push_back(pollfd{timer_, POLLIN, 0});
        for (daemon_client* client : clients) watch_.push_back(pollfd{client->fd, POLLIN, 0});
        if (ppoll(watch_.data(), watch_.size(), nullptr, &wait_mask) < 0) {
            if (errno != EINTR) __log_print_error("%s(%d): select failed! err=%d", __FUNCTION__, __LINE__, errno);
            return false;
        }
        if (s_quit) return false;
        if (ready(watch_[0])) accept_one();
        if (ready(watch_[1])) tick();
        for (size_t i = 0; i < clients.size(); ++i)
            if (ready(watch_[2 + i])) clients[i]->on_read();
        sweep();
        for (daemon_client* client : new_clients_) {
            client->on_added();
            clients.push_back(client);
        }
        new_clients_.clear();
        return true;
    }

    // Watched from the next pass on. The connection does not block, so that
    // a peer that stalls in a record costs the loop a bounded wait (framing).
    void accept_one() {
        int fd = accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            __log_print_error("%s(%d): accept failed, err=%d", __FUNCTION__, __LINE__, errno);
            return;
        }
        new_clients_.push_back(daemon_client::accepted(fd));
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
        arm_tick(timer_);
    }

    void sweep() {
        std::vector<daemon_client*> kept;
        for (daemon_client* client : clients) {
            if (client->alive)
                kept.push_back(client);
            else
                drop(client);
        }
        clients.swap(kept);
    }

    void end() {
        for (daemon_client* client : clients) drop(client);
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
    arm_tick(timer);
    service(listener, timer).run();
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
    TARN_RIGMAN_POLLING_DURATION = ZzUtils::GetEnvIntValue("TARN_RIGMAN_POLLING_DURATION", 100);
    __log_print_debug("TARN_RIGMAN_POLLING_DURATION = %d", TARN_RIGMAN_POLLING_DURATION);

    // A second start on a serving daemon would take its socket away while the
    // first goes on driving the board.
    if (daemon_serving()) {
        __log_print_error("%s(%d): a daemon already serves %s", __FUNCTION__, __LINE__, daemon_address().sun_path);
        return;
    }
    unlink(daemon_address().sun_path);
    signal(SIGTERM, sig_handler);
    signal(SIGINT, sig_handler);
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

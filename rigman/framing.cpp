#include "framing.h"

#include <boost/thread/tss.hpp>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "platform.h"

#define ZZ_LOG_TAG "RIGMAN-UTILS"
#include "log_printers.h"

namespace __rigman_detail__ {

const char* message_queue_name = "/var/rigman_mq";

sockaddr_un socket_address(const std::string& path) {
    sockaddr_un addr;
    memset(&addr, 0, sizeof addr);
    addr.sun_family = AF_UNIX;
    path.copy(addr.sun_path, sizeof addr.sun_path - 1);
    return addr;
}

sockaddr_un daemon_address() { return socket_address(platform::path(message_queue_name)); }

int connect_to_daemon() {
    int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    if (fd < 0) {
        __log_print_error("%s(%d): socket failed, err=%d", __FUNCTION__, __LINE__, errno);
    } else {
        sockaddr_un addr = daemon_address();
        if (connect(fd, (const sockaddr*)&addr, sizeof addr) != 0) {
            int err = errno;
            __log_print_error("%s(%d), connect failed, err=%d", __FUNCTION__, __LINE__, err);
            close(fd);
            fd = -1;
            errno = err;
        }
    }
    __log_print_debug("%s: fd=%d", __FUNCTION__, fd);
    return fd;
}

namespace {

using Clock = std::chrono::steady_clock;

// How long a record may take to come in, or to go out, on a connection that
// does not block (the daemon's): a peer that stalls longer loses it.
const std::chrono::milliseconds kPeerWait(250);

// Waits for events on a descriptor that does not block, until the deadline;
// false with errno ETIMEDOUT when it passed.
bool wait_for(int fd, short events, Clock::time_point deadline) {
    for (;;) {
        auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        pollfd p = {fd, events, 0};
        int n = left > 0 ? poll(&p, 1, (int)left) : 0;
        if (n > 0) return true;
        if (n == 0) {
            errno = ETIMEDOUT;
            return false;
        }
        if (errno != EINTR) return false;
    }
}

bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }

int write_until(int fd, const unsigned char* buf, int len, Clock::time_point deadline) {
    int left = len;
    while (left > 0) {
        ssize_t n = send(fd, buf, (size_t)left, MSG_NOSIGNAL);  // a closed peer is an error, not SIGPIPE
        if (n < 0 && would_block() && wait_for(fd, POLLOUT, deadline)) continue;
        if (n <= 0) {
            __log_print_error("%s(%d): write failed, fd=%d, err=%d", "write_all", __LINE__, fd, errno);
            return -1;
        }
        buf += n;
        left -= (int)n;
    }
    return len;
}

}  // namespace

int write_all(int fd, const unsigned char* buf, int len) { return write_until(fd, buf, len, Clock::now() + kPeerWait); }

namespace {

// A payload_size that does not fit the union would make the record reach past
// its own memory: such a record is never sent nor read.
template <typename R>
bool fits(int fd, const R& r, const char* func, const char* name) {
    if (r.h.payload_size <= sizeof r.u) return true;
    __log_print_error("%s(%d), fd=%d, %s.h.id=0x%X, %s.h.payload_size=%u, unexpected value", func, __LINE__, fd, name,
                      r.h.id, name, r.h.payload_size);
    errno = EMSGSIZE;
    return false;
}

template <typename R>
int send_record(int fd, const R& r, const char* func, const char* name) {
    if (!fits(fd, r, func, name)) return -1;
    Clock::time_point deadline = Clock::now() + kPeerWait;
    if (write_until(fd, (const unsigned char*)&r.h, sizeof r.h, deadline) < 0) {
        __log_print_error("%s(%d), write_all failed, fd=%d, %s.h.id=0x%X, err=%d", func, __LINE__, fd, name, r.h.id,
                          errno);
        return -1;
    }
    if (write_until(fd, r.u.raw, (int)r.h.payload_size, deadline) < 0) {
        __log_print_error("%s(%d), write_all failed, fd=%d, %s.h.id=0x%X, %s.h.payload_size=%d, err=%d", func,
                          __LINE__, fd, name, r.h.id, name, (int)r.h.payload_size, errno);
        return -1;
    }
    return (int)(sizeof r.h + r.h.payload_size);
}

// Reads len bytes as the stream delivers them, in one piece or several: len,
// fewer when the stream ends first, or -1 when a read fails. errno is 0 unless
// a read failed. A descriptor that does not block gets until the deadline for
// the whole; a stall beyond it fails with ETIMEDOUT.
int read_full(int fd, void* buf, uint32_t len, Clock::time_point deadline) {
    errno = 0;
    uint32_t done = 0;
    while (done < len) {
        ssize_t n = read(fd, (char*)buf + done, len - done);
        if (n < 0 && would_block() && wait_for(fd, POLLIN, deadline)) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += (uint32_t)n;
    }
    return (int)done;
}

// reset_is_end: a reset connection before the header counts as end of stream.
// count: the word for the byte count in the messages.
template <typename R>
int recv_record(int fd, R& r, bool reset_is_end, const char* func, const char* name, const char* count) {
    Clock::time_point deadline = Clock::now() + kPeerWait;
    int n = read_full(fd, &r.h, sizeof r.h, deadline);
    if (n == 0) return 0;
    if (n != (int)sizeof r.h) {
        if (n < 0 && errno == ECONNRESET && reset_is_end) return 0;
        __log_print_error("%s(%d), read failed, fd=%d, %s=%u, err=%d", func, __LINE__, fd, count, (unsigned)n, errno);
        return -1;
    }
    if (!fits(fd, r, func, name)) return -1;
    n = read_full(fd, r.u.raw, r.h.payload_size, deadline);
    if (n == (int)r.h.payload_size) return (int)sizeof r.h + n;
    if (n == 0) return 0;
    __log_print_error("%s(%d), read failed, fd=%d, %s.h.id=0x%X, %s=%u, err=%d", func, __LINE__, fd, name, r.h.id,
                      count, (unsigned)n, errno);
    return -1;
}

}  // namespace

int send_req(int fd, const req_t& req) { return send_record(fd, req, __FUNCTION__, "req"); }

int send_resp(int fd, const resp_t& resp) { return send_record(fd, resp, __FUNCTION__, "resp"); }

int recv_req(int fd, req_t& req) { return recv_record(fd, req, true, __FUNCTION__, "req", "read_bytes"); }

int recv_resp(int fd, resp_t& resp) { return recv_record(fd, resp, false, __FUNCTION__, "resp", "read_size"); }

int recv_resp(int fd, const resp_id_t& expected, resp_t& resp) {
    int n = recv_resp(fd, resp);
    if (n == 0) return -1;
    if (n < 0) return n;
    if (resp.h.id != expected.id) {
        __log_print_error("%s(%d), fd=%d, resp.h.id = 0x%X, expecting 0x%X", __FUNCTION__, __LINE__, fd, resp.h.id,
                          expected.id);
        return -1;
    }
    return n;
}

int req_resp(int fd, const req_t& req, const resp_id_t& expected, resp_t& resp) {
    int n = send_req(fd, req);
    if (n < 0) return n;
    return recv_resp(fd, expected, resp);
}

int disconnect_from_daemon(int fd) {
    req_t req;
    req.h.id = REQ_ID_SHUTDOWN;
    req.h.payload_size = sizeof req.u.shutdown;
    req.u.shutdown.flags = 0;
    if (send_req(fd, req) < 0) {
        __log_print_error("%s(%d): send_req(REQ_ID_SHUTDOWN) failed", __FUNCTION__, __LINE__);
    } else {
        resp_t resp;
        for (;;) {
            memset(&resp, 0, sizeof resp);
            if (recv_resp(fd, resp) <= 0) {
                __log_print_error("%s(%d): recv_resp failed", __FUNCTION__, __LINE__);
                break;
            }
            if (resp.h.id == REQ_ID_SHUTDOWN) {
                if (resp.u.shutdown.flags != 0)
                    __log_print_error("%s(%d): resp.u.shutdown.flags = %d, unexpected value", __FUNCTION__, __LINE__,
                                      (int)resp.u.shutdown.flags);
                break;
            }
            // A late answer, such as a format announcement, before the goodbye's own.
            __log_print_error("%s(%d): fd=%d, resp.h.id = 0x%X, unexpected value", __FUNCTION__, __LINE__, fd,
                              resp.h.id);
        }
    }
    __log_print_debug("%s: fd=%d", __FUNCTION__, fd);
    close(fd);
    return -1;
}

void cleanup_fd_rigman(int* slot) {
    if (!slot) return;
    if (*slot >= 0) disconnect_from_daemon(*slot);
    delete slot;
}

int get_fd_rigman() {
    static boost::thread_specific_ptr<int> slot(cleanup_fd_rigman);
    if (!slot.get()) {
        int fd = connect_to_daemon();
        if (fd < 0) {
            __log_print_error("%s(%d): connect_to_daemon() failed, err=%d", __FUNCTION__, __LINE__, errno);
            return -1;
        }
        slot.reset(new int(fd));
    }
    return *slot;
}

}  // namespace __rigman_detail__

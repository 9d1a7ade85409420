#include "framing.h"

#include <boost/thread/tss.hpp>
#include <cerrno>
#include <cstring>
#include <map>
#include <string>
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

// Answers that the daemon's peers have not taken yet, by connection.
// The daemon is single-threaded; clients never open one.
std::map<int, std::string> s_outboxes;

// Beyond this many bytes waiting, a peer that does not read loses its
// connection: over 180 of the largest answers (the socket's own buffer holds
// more before them), 16 MB for a thousand such peers at most.
const size_t kOutboxBound = 16 * 1024;

bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }

// Sends what the socket takes now; the bytes sent, or -1 (logged).
ssize_t send_some(int fd, const char* buf, size_t len, int flags) {
    ssize_t n = send(fd, buf, len, flags | MSG_NOSIGNAL);  // a closed peer is an error, not SIGPIPE
    if (n < 0 && would_block()) return 0;
    if (n < 0) __log_print_error("%s(%d): write failed, fd=%d, err=%d", "write_all", __LINE__, fd, errno);
    return n;
}

// Appends to a connection's queue what its peer does not take at once,
// never waiting.
bool queue_or_send(int fd, std::string& box, const unsigned char* buf, int len) {
    size_t off = 0;
    if (box.empty()) {
        ssize_t n = send_some(fd, (const char*)buf, (size_t)len, MSG_DONTWAIT);
        if (n < 0) return false;
        off = (size_t)n;
    }
    box.append((const char*)buf + off, len - off);
    return true;
}

// Whether a record of size bytes may join fd's queue: a record is queued
// whole or not at all (ENOBUFS).
bool outbox_room(int fd, size_t size) {
    auto box = s_outboxes.find(fd);
    if (box == s_outboxes.end() || box->second.size() + size <= kOutboxBound) return true;
    errno = ENOBUFS;
    return false;
}

}  // namespace

int write_all(int fd, const unsigned char* buf, int len) {
    auto box = s_outboxes.find(fd);
    if (box != s_outboxes.end()) return queue_or_send(fd, box->second, buf, len) ? len : -1;
    for (int left = len; left > 0;) {
        ssize_t n = send(fd, buf, (size_t)left, MSG_NOSIGNAL);
        if (n <= 0) {
            __log_print_error("%s(%d): write failed, fd=%d, err=%d", "write_all", __LINE__, fd, errno);
            return -1;
        }
        buf += n;
        left -= (int)n;
    }
    return len;
}

void outbox_open(int fd) { s_outboxes[fd].clear(); }

void outbox_close(int fd) { s_outboxes.erase(fd); }

bool outbox_waiting(int fd) {
    auto box = s_outboxes.find(fd);
    return box != s_outboxes.end() && !box->second.empty();
}

bool outbox_flush(int fd) {
    auto box = s_outboxes.find(fd);
    if (box == s_outboxes.end() || box->second.empty()) return true;
    ssize_t n = send_some(fd, box->second.data(), box->second.size(), MSG_DONTWAIT);
    if (n < 0) return false;
    box->second.erase(0, (size_t)n);
    return true;
}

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
    if (!outbox_room(fd, sizeof r.h + r.h.payload_size) || write_all(fd, (const unsigned char*)&r.h, sizeof r.h) < 0) {
        __log_print_error("%s(%d), write_all failed, fd=%d, %s.h.id=0x%X, err=%d", func, __LINE__, fd, name, r.h.id,
                          errno);
        return -1;
    }
    if (write_all(fd, r.u.raw, (int)r.h.payload_size) < 0) {
        __log_print_error("%s(%d), write_all failed, fd=%d, %s.h.id=0x%X, %s.h.payload_size=%d, err=%d", func,
                          __LINE__, fd, name, r.h.id, name, (int)r.h.payload_size, errno);
        return -1;
    }
    return (int)(sizeof r.h + r.h.payload_size);
}

// The names a record's messages use: the function, the record, the word for
// the byte count; reset_is_end: a reset before the header is end of stream.
struct record_names {
    const char* func;
    const char* name;
    const char* count;
    bool reset_is_end;
};

const record_names kReqNames = {"recv_req", "req", "read_bytes", true};
const record_names kRespNames = {"recv_resp", "resp", "read_size", false};

// A record that ended or failed part way: logged, -1 with errno err. n is the
// bytes of the part (header or payload) that came, or -1 when a read failed.
template <typename R>
int cut(int fd, const partial_record<R>& part, int n, int err, const record_names& names) {
    if (part.have < sizeof part.r.h)
        __log_print_error("%s(%d), read failed, fd=%d, %s=%u, err=%d", names.func, __LINE__, fd, names.count,
                          (unsigned)n, err);
    else
        __log_print_error("%s(%d), read failed, fd=%d, %s.h.id=0x%X, %s=%u, err=%d", names.func, __LINE__, fd,
                          names.name, part.r.h.id, names.count, (unsigned)n, err);
    errno = err;
    return -1;
}

// Reads what the stream holds of the record, never more than the record:
// 8 + payload size once it is whole (part then starts over), 0 when the
// stream ended before it or right after its header, -1 on failure (logged);
// -1 with errno EAGAIN (not logged) while a descriptor that does not block
// has no more yet.
template <typename R>
int take_record(int fd, partial_record<R>& part, const record_names& names) {
    for (;;) {
        if (part.have == 0) part.r = R();  // payload bytes the peer did not send read as 0
        const uint32_t head = sizeof part.r.h;
        if (part.have == head && !fits(fd, part.r, names.func, names.name)) return -1;
        const uint32_t whole = part.have < head ? head : head + part.r.h.payload_size;
        if (part.have == whole) {
            part.have = 0;
            return (int)whole;
        }
        char* at = part.have < head ? (char*)&part.r.h + part.have : (char*)part.r.u.raw + (part.have - head);
        ssize_t n = read(fd, at, whole - part.have);
        if (n > 0) {
            part.have += (uint32_t)n;
            continue;
        }
        const int done = (int)(part.have < head ? part.have : part.have - head);
        if (n == 0) {
            if (done == 0) {
                part.have = 0;
                return 0;
            }
            return cut(fd, part, done, 0, names);
        }
        if (would_block()) return -1;
        if (errno == EINTR) continue;
        if (part.have == 0 && errno == ECONNRESET && names.reset_is_end) return 0;
        return cut(fd, part, -1, errno, names);
    }
}

// A whole record from a descriptor that waits for it.
template <typename R>
int recv_record(int fd, R& r, const record_names& names) {
    partial_record<R> part;
    int n = take_record(fd, part, names);
    if (n < 0 && would_block()) return cut(fd, part, -1, errno, names);  // a receive timeout the caller set
    if (n > 0) r = part.r;
    return n;
}

}  // namespace

int recv_req_part(int fd, partial_req& part) { return take_record(fd, part, kReqNames); }

int recv_req_overdue(int fd, const partial_req& part) { return cut(fd, part, -1, ETIMEDOUT, kReqNames); }

int send_req(int fd, const req_t& req) { return send_record(fd, req, __FUNCTION__, "req"); }

int send_resp(int fd, const resp_t& resp) { return send_record(fd, resp, __FUNCTION__, "resp"); }

int recv_req(int fd, req_t& req) { return recv_record(fd, req, kReqNames); }

int recv_resp(int fd, resp_t& resp) { return recv_record(fd, resp, kRespNames); }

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

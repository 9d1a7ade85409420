#include "framing.h"

#include <boost/thread/tss.hpp>
#include <cerrno>
#include <cstring>
#include <cstddef>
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

bool daemon_path_fits() { return platform::paths_fit(); }

int connect_to_daemon() {
    if (!daemon_path_fits()) {
        errno = ENAMETOOLONG;
        return -1;
    }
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

bool would_block() { return errno == EAGAIN || errno == EWOULDBLOCK; }

// Sends len bytes, waiting as the descriptor does; *went says how many went
// before a failure (logged).
bool send_all(int fd, const unsigned char* buf, int len, int* went) {
    for (*went = 0; *went < len;) {
        ssize_t n = send(fd, buf + *went, (size_t)(len - *went), MSG_NOSIGNAL);  // a closed peer: an error, not SIGPIPE
        if (n <= 0) {
            __log_print_error("%s(%d): write failed, fd=%d, err=%d", "write_all", __LINE__, fd, errno);
            return false;
        }
        *went += (int)n;
    }
    return true;
}

}  // namespace

int write_all(int fd, const unsigned char* buf, int len) {
    int went;
    return send_all(fd, buf, len, &went) ? len : -1;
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

// A record's header and payload lie together in memory: it leaves in one write.
template <typename R>
const unsigned char* wire(const R& r) {
    static_assert(offsetof(R, u) == sizeof(header_t), "the payload follows the header");
    return (const unsigned char*)&r;
}

// A send that failed once went of the record's bytes had gone.
template <typename R>
void log_send_failure(int fd, const R& r, int went, const char* func, const char* name) {
    if (went < (int)sizeof r.h)
        __log_print_error("%s(%d), write_all failed, fd=%d, %s.h.id=0x%X, err=%d", func, __LINE__, fd, name, r.h.id,
                          errno);
    else
        __log_print_error("%s(%d), write_all failed, fd=%d, %s.h.id=0x%X, %s.h.payload_size=%d, err=%d", func,
                          __LINE__, fd, name, r.h.id, name, (int)r.h.payload_size, errno);
}

// A whole record through send, which takes its bytes and says how many went
// before a failure.
template <typename R, typename Send>
int send_record(int fd, const R& r, const char* func, const char* name, Send send) {
    if (!fits(fd, r, func, name)) return -1;
    const int size = (int)(sizeof r.h + r.h.payload_size);
    int went = 0;
    if (!send(wire(r), size, &went)) {
        log_send_failure(fd, r, went, func, name);
        return -1;
    }
    return size;
}

template <typename R>
int send_record(int fd, const R& r, const char* func, const char* name) {
    return send_record(fd, r, func, name,
                       [fd](const unsigned char* bytes, int size, int* went) { return send_all(fd, bytes, size, went); });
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

// The bytes that came of the part (header or payload) being read.
template <typename R>
uint32_t came(const partial_record<R>& part) {
    return part.have < sizeof part.r.h ? part.have : part.have - (uint32_t)sizeof part.r.h;
}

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
        const int done = (int)came(part);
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

int recv_req_overdue(int fd, const partial_req& part) {
    return cut(fd, part, (int)came(part), ETIMEDOUT, kReqNames);
}

int send_req(int fd, const req_t& req) { return send_record(fd, req, __FUNCTION__, "req"); }

int send_resp(int fd, const resp_t& resp) { return send_record(fd, resp, __FUNCTION__, "resp"); }

int send_resp(int fd, const resp_t& resp, outbox& answers) {
    return send_record(fd, resp, __FUNCTION__, "resp", [fd, &answers](const unsigned char* bytes, int size, int*) {
        return answers.take(fd, bytes, (size_t)size);
    });
}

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

/*
 * Sends records without blocking and keeps the bytes the socket did not take, which flush later
 * sends from the front.
 */
#include "outbox.h"

#include <cerrno>
#include <sys/socket.h>

#define ZZ_LOG_TAG "RIGMAN-UTILS"
#include "log_printers.h"

namespace __rigman_detail__ {

namespace {

// Sends what the socket takes now; the bytes sent, or -1 (logged).
ssize_t send_some(int fd, const char* buf, size_t len) {
    ssize_t n = send(fd, buf, len, MSG_DONTWAIT | MSG_NOSIGNAL);  // a closed peer is an error, not SIGPIPE
    // A full socket counts as zero bytes sent, so the caller queues instead of failing.
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return 0;
    if (n < 0) __log_print_error("%s(%d): write failed, fd=%d, err=%d", "write_all", __LINE__, fd, errno);
    return n;
}

}  // namespace

bool outbox::take(int fd, const unsigned char* record, size_t size) {
    // Tested before sending, so a refused record leaves no fragment on the stream: 16,300 waiting
    // bytes plus 88 exceed 16,384.
    if (queued_.size() + size > kBound) {
        errno = ENOBUFS;
        return false;
    }
    size_t sent = 0;
    // Sending past waiting bytes would put this record inside an earlier one.
    if (queued_.empty()) {
        ssize_t n = send_some(fd, (const char*)record, size);
        if (n < 0) return false;
        sent = (size_t)n;
    }
    queued_.append((const char*)record + sent, size - sent);
    return true;
}

bool outbox::flush(int fd) {
    if (queued_.empty()) return true;
    ssize_t n = send_some(fd, queued_.data(), queued_.size());
    if (n < 0) return false;
    queued_.erase(0, (size_t)n);
    return true;
}

}  // namespace __rigman_detail__

// The answers a daemon connection's peer has not taken yet. The daemon never
// waits on a peer: what its socket does not take at once waits here, in
// order, and goes out as the peer reads.
#pragma once
#include <cstddef>
#include <string>

namespace __rigman_detail__ {

class outbox {
public:
    // Beyond this many bytes waiting, a peer that does not read loses its
    // connection: over 180 of the largest answers (the socket's own buffer
    // holds more before them), 16 MB for a thousand such peers at most.
    static const size_t kBound = 16 * 1024;

    // Sends a whole record with one write when nothing waits before it, and
    // queues what the socket does not take. A record is queued whole or not
    // at all: false with errno ENOBUFS when it would take the queue past its
    // bound, false with the send's errno when the send failed (logged).
    bool take(int fd, const unsigned char* record, size_t size);
    // Sends what the peer takes now of what waits; false when the send failed
    // (logged).
    bool flush(int fd);
    bool waiting() const { return !queued_.empty(); }

private:
    std::string queued_;
};

}  // namespace __rigman_detail__

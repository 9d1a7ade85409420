// A pipe or socket that a test fills and reads without waiting on it, and
// an end of it that the test holds until its close.
#pragma once
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

// Fills the pipe through fd, which does not block, with lines of a page
// each until it takes no more; the bytes written.
inline size_t fill_pipe(int fd) {
    const std::string page = std::string(4095, 'x') + "\n";
    size_t written = 0;
    while (write(fd, page.data(), page.size()) == (ssize_t)page.size()) written += page.size();
    return written;
}

// Fills the stream socket through fd, sending without waiting, until it takes
// not even one byte more: a write that waits on fd then waits for ever while
// nobody reads the other end. The bytes sent.
inline size_t fill_socket(int fd) {
    const std::string page(4096, 'x');
    size_t sent = 0;
    for (size_t size = page.size(); size > 0; size /= 2)
        for (ssize_t n; (n = send(fd, page.data(), size, MSG_DONTWAIT | MSG_NOSIGNAL)) > 0;) sent += (size_t)n;
    return sent;
}

// A descriptor closed at the end of its scope, on a failed assertion too.
struct ClosedAtEnd {
    explicit ClosedAtEnd(int descriptor) : fd(descriptor) {}
    ClosedAtEnd(const ClosedAtEnd&) = delete;
    ClosedAtEnd& operator=(const ClosedAtEnd&) = delete;
    ~ClosedAtEnd() {
        if (fd >= 0) close(fd);
    }
    const int fd;
};

// What the pipe holds now, read through fd without waiting.
inline std::string drain(int fd) {
    std::string text;
    char buf[65536];
    pollfd p = {fd, POLLIN, 0};
    for (ssize_t n; poll(&p, 1, 0) > 0 && (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, (size_t)n);
    return text;
}

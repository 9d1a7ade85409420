// A pipe that a test fills and reads without waiting on it.
#pragma once
#include <poll.h>
#include <string>
#include <unistd.h>

// Fills the pipe through fd, which does not block, with lines of a page
// each until it takes no more; the bytes written.
inline size_t fill_pipe(int fd) {
    const std::string page = std::string(4095, 'x') + "\n";
    size_t written = 0;
    while (write(fd, page.data(), page.size()) == (ssize_t)page.size()) written += page.size();
    return written;
}

// What the pipe holds now, read through fd without waiting.
inline std::string drain(int fd) {
    std::string text;
    char buf[65536];
    pollfd p = {fd, POLLIN, 0};
    for (ssize_t n; poll(&p, 1, 0) > 0 && (n = read(fd, buf, sizeof buf)) > 0;) text.append(buf, (size_t)n);
    return text;
}

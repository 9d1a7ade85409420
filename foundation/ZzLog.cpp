#include "ZzLog.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include "ZzUtils.h"

int TARN_LOG_LEVEL = 4;

namespace __zz_log__ {

void _init_() { TARN_LOG_LEVEL = ZzUtils::GetEnvIntValue("TARN_LOG_LEVEL", 4); }

void _uninit_() {}

static long long monotonic_ms() {
    timespec ts;
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return (long long)ts.tv_sec * 1000 + ts.tv_nsec / 1000000;
}

long long (*elapsed_ms)() = monotonic_ms;

void format_time_stamp(long long ms, char* out, size_t size) {
    snprintf(out, size, "[%d:%02d:%02d:%03d] ", (int)(ms / 3600000), (int)(ms / 60000 % 60), (int)(ms / 1000 % 60),
             (int)(ms % 1000));
}

namespace {

// One whole line: time stamp, head (the rest of the colour sequence and the
// title), tag, message, newline and colour reset.
std::string format_line(const char* head, const char* tag, const char* format, va_list args) {
    char stamp[32];
    format_time_stamp(elapsed_ms(), stamp, sizeof stamp);
    std::string line = std::string(stamp) + "\033" + head;
    if (tag) line += std::string("[") + tag + "]";
    line += ": ";
    va_list copy;
    va_copy(copy, args);
    int size = vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    if (size > 0) {
        std::string message((size_t)size + 1, '\0');
        vsnprintf(&message[0], message.size(), format, args);
        line.append(message, 0, (size_t)size);
    }
    return line + "\n\033[0m";
}

std::string line_of(const char* head, const char* tag, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string line = format_line(head, tag, format, args);
    va_end(args);
    return line;
}

// An output that is never waited for: lines go out whole with one write,
// or are dropped and counted.
struct never_waiting {
    bool on = false;
    bool socket = false;  // send without waiting; else the descriptor does not block
    std::string rest;  // what the output has not taken of a line it took in part
    unsigned long lost = 0;
};

never_waiting s_out;

// Writes what the output takes now of text and keeps the rest; false when it
// took nothing.
bool put(const std::string& text) {
    ssize_t n = s_out.socket ? send(STDOUT_FILENO, text.data(), text.size(), MSG_DONTWAIT | MSG_NOSIGNAL)
                             : write(STDOUT_FILENO, text.data(), text.size());
    if (n <= 0) return false;
    std::string left = text.substr((size_t)n);
    s_out.rest.swap(left);
    return true;
}

// The rest of a line, then how many lines were lost: true once both are out.
bool owed_out() {
    if (!s_out.rest.empty()) {
        put(s_out.rest);
        if (!s_out.rest.empty()) return false;
    }
    if (s_out.lost == 0) return true;
    if (!put(line_of("[1;33mWARN", "ZzLog", "lost %lu log lines: the output did not take them", s_out.lost)))
        return false;
    s_out.lost = 0;
    return s_out.rest.empty();
}

// Descriptor fd, when it is a pipe, as a description of this process's own
// that does not block; false when it stays as it is.
bool reopen_without_waiting(int fd) {
    char path[32];
    snprintf(path, sizeof path, "/proc/self/fd/%d", fd);
    int own = open(path, O_WRONLY | O_NONBLOCK | O_CLOEXEC);
    if (own < 0) return false;
    bool moved = dup2(own, fd) == fd;
    close(own);
    return moved;
}

bool is(int fd, mode_t type) {
    struct stat st;
    return fstat(fd, &st) == 0 && (st.st_mode & S_IFMT) == type;
}

}  // namespace

void never_wait() {
    fflush(stdout);
    if (is(STDERR_FILENO, S_IFIFO)) reopen_without_waiting(STDERR_FILENO);
    if (is(STDOUT_FILENO, S_IFSOCK))
        s_out.socket = s_out.on = true;
    else if (is(STDOUT_FILENO, S_IFIFO))
        s_out.on = reopen_without_waiting(STDOUT_FILENO);
}

void catch_up() {
    if (s_out.on) owed_out();
}

void vline(const char* head, const char* tag, const char* format, va_list args) {
    if (!s_out.on) {
        const std::string line = format_line(head, tag, format, args);
        fwrite(line.data(), 1, line.size(), stdout);
    } else if (!owed_out() || !put(format_line(head, tag, format, args))) {
        ++s_out.lost;
    }
}

}  // namespace __zz_log__

void ZzLog::operator()(const char* format, ...) {
    if (mLevel < TARN_LOG_LEVEL) return;
    va_list args;
    va_start(args, format);
    __zz_log__::vline(mPrefix, nullptr, format, args);
    va_end(args);
}

#include "ZzLog.h"

#include <cerrno>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <climits>
#include <csignal>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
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

// How an output that is never waited for is written.
enum class output_kind {
    waited,   // a file or a terminal: through stdio, every line
    socket,   // sent without waiting
    own,      // a pipe reopened as this process's own description, which does not block
    shared,   // a pipe it could not reopen: a piece when poll says it has room, the write bounded in time
};

// How long a write to a shared pipe may wait: other writers of the pipe can
// fill it between poll and write.
const long kSharedWriteBoundUs = 2000;

// An output that is never waited for: lines go out whole, or are dropped and
// counted.
struct never_waiting {
    output_kind kind = output_kind::waited;
    std::string rest;  // what the output has not taken of a line it took in part
    unsigned long lost = 0;
};

never_waiting s_out;

void interrupt_write(int) {}

// A piece of at most PIPE_BUF bytes goes into a pipe whole or not at all, so
// a write that the interval timer interrupts has written nothing. The timer
// repeats: an expiry just before the write began does not leave it waiting.
ssize_t bounded_write(const char* text, size_t len) {
    const itimerval bound = {{0, kSharedWriteBoundUs}, {0, kSharedWriteBoundUs}};
    const itimerval off = {};
    setitimer(ITIMER_REAL, &bound, nullptr);
    const ssize_t n = write(STDOUT_FILENO, text, len < PIPE_BUF ? len : PIPE_BUF);
    setitimer(ITIMER_REAL, &off, nullptr);
    return n;
}

// What the output takes now of len bytes; 0 or less when it takes nothing.
ssize_t write_now(const char* text, size_t len) {
    switch (s_out.kind) {
    case output_kind::socket:
        return send(STDOUT_FILENO, text, len, MSG_DONTWAIT | MSG_NOSIGNAL);
    case output_kind::shared: {
        pollfd out = {STDOUT_FILENO, POLLOUT, 0};
        if (poll(&out, 1, 0) != 1 || out.revents != POLLOUT) return -1;
        return bounded_write(text, len);
    }
    default:
        return write(STDOUT_FILENO, text, len);
    }
}

// The timer's signal interrupts a write that waits (no SA_RESTART), whatever
// the starter left blocked or ignored.
void bound_shared_writes() {
    struct sigaction interrupt = {};
    interrupt.sa_handler = interrupt_write;
    sigemptyset(&interrupt.sa_mask);
    sigaction(SIGALRM, &interrupt, nullptr);
    sigset_t alarm;
    sigemptyset(&alarm);
    sigaddset(&alarm, SIGALRM);
    sigprocmask(SIG_UNBLOCK, &alarm, nullptr);
}

// Writes what the output takes now of text and keeps the rest; false when it
// took nothing.
bool put(const std::string& text) {
    size_t done = 0;
    for (ssize_t n; done < text.size() && (n = write_now(text.data() + done, text.size() - done)) > 0;)
        done += (size_t)n;
    if (done == 0) return false;
    std::string left = text.substr(done);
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

// Descriptor fd as a description of this process's own that does not block;
// false when it stays as it is.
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

void open_standard_descriptors() {
    // Each open takes the lowest free descriptor: the one just found closed.
    for (int fd = STDIN_FILENO; fd <= STDERR_FILENO; ++fd)
        if (fcntl(fd, F_GETFD) == -1 && errno == EBADF) open("/dev/null", O_RDWR);
}

void never_wait() {
    fflush(stdout);
    if (is(STDERR_FILENO, S_IFIFO)) reopen_without_waiting(STDERR_FILENO);
    if (is(STDOUT_FILENO, S_IFSOCK))
        s_out.kind = output_kind::socket;
    else if (is(STDOUT_FILENO, S_IFIFO))
        s_out.kind = reopen_without_waiting(STDOUT_FILENO) ? output_kind::own : output_kind::shared;
    if (s_out.kind == output_kind::shared) bound_shared_writes();
}

void catch_up() {
    if (s_out.kind != output_kind::waited) owed_out();
}

namespace {

// Whether a line may go out now: a never-waiting output first takes what it
// is owed. A line that may not is counted lost, and never formatted.
bool room_for_a_line() {
    if (s_out.kind == output_kind::waited || owed_out()) return true;
    ++s_out.lost;
    return false;
}

void write_line(const std::string& line) {
    if (s_out.kind == output_kind::waited)
        fwrite(line.data(), 1, line.size(), stdout);
    else if (!put(line))
        ++s_out.lost;
}

}  // namespace

void text(const std::string& line) {
    if (room_for_a_line()) write_line(line);
}

void vline(const char* head, const char* tag, const char* format, va_list args) {
    if (room_for_a_line()) write_line(format_line(head, tag, format, args));
}

}  // namespace __zz_log__

void ZzLog::operator()(const char* format, ...) {
    if (mLevel < TARN_LOG_LEVEL) return;
    va_list args;
    va_start(args, format);
    __zz_log__::vline(mPrefix, nullptr, format, args);
    va_end(args);
}

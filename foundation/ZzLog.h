#pragma once
#include <cstdarg>
#include <cstddef>
#include <string>

// Logging threshold: a line is printed when its level is at least this value.
extern int TARN_LOG_LEVEL;

namespace __zz_log__ {
void _init_();
void _uninit_();

// Prints one whole line: time stamp, head (the rest of the colour sequence
// and the title), message, newline and colour reset. The caller has already
// tested the level.
void vline(const char* head, const char* tag, const char* format, va_list args);
// Prints text as it is, as a line is printed, without stamp or colours: a
// line in another program's form.
void text(const std::string& line);

// Descriptors 0, 1 and 2, where closed, are opened on /dev/null: a file that
// the program opens later never takes one and receives its log lines. The
// first call of main, before anything is opened.
void open_standard_descriptors();

// From now on a line that the output cannot take at once is dropped and
// counted, never waited for, when standard output is a pipe or a socket; the
// count is told once the output takes lines again. A pipe is reopened as a
// description of this process's own (standard error too, when it is one), so
// the starter's keeps its flags; a pipe that cannot be reopened (another
// user's, a FIFO without a reader yet) is written only as far as poll says it
// takes now, and a write to it that still waits (another writer filled it
// first) is interrupted within milliseconds (SIGALRM, an interval timer).
// Files and terminals take their lines as before.
void never_wait();
// Sends what a stalled output is owed (the rest of a line, how many lines
// were lost) when it takes it now.
void catch_up();

// Milliseconds of the monotonic clock that stamp each line; read only for a
// line that is printed. Replaceable so the stamp can be tested.
extern long long (*elapsed_ms)();

// "[h:mm:ss:mmm] " of ms into out; hours are not wrapped.
void format_time_stamp(long long ms, char* out, size_t size);
}  // namespace __zz_log__

class ZzLog {
public:
    ZzLog(int level, const char* prefix) : mPrefix(prefix), mLevel(level) {}
    void operator()(const char* format, ...) __attribute__((format(printf, 2, 3)));

private:
    const char* mPrefix;
    int mLevel;
};

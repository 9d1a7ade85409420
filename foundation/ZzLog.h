#pragma once
#include <cstdarg>
#include <cstddef>

// Logging threshold: a line is printed when its level is at least this value.
extern int TARN_LOG_LEVEL;

namespace __zz_log__ {
void _init_();
void _uninit_();

// Prints one whole line: time stamp, head (the rest of the colour sequence
// and the title), message, newline and colour reset. The caller has already
// tested the level.
void vline(const char* head, const char* tag, const char* format, va_list args);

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

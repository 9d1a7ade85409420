#include "ZzLog.h"

#include <cstdio>
#include <ctime>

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

void vline(const char* head, const char* tag, const char* format, va_list args) {
    char stamp[32];
    format_time_stamp(elapsed_ms(), stamp, sizeof stamp);
    fputs(stamp, stdout);
    if (tag)
        printf("\033%s[%s]: ", head, tag);
    else
        printf("\033%s: ", head);
    vprintf(format, args);
    printf("\n\033[0m");
}

}  // namespace __zz_log__

void ZzLog::operator()(const char* format, ...) {
    if (mLevel < TARN_LOG_LEVEL) return;
    va_list args;
    va_start(args, format);
    __zz_log__::vline(mPrefix, nullptr, format, args);
    va_end(args);
}

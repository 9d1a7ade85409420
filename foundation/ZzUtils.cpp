/*
 * Reads integer settings from the environment, parses unsigned text and arms one-shot timers.
 * GetEnvIntValue goes through the strict parser, which refuses signs and trailing characters,
 * while GetEnvFlag and GetEnvDecimal go through the lenient atoi.
 */
#include "ZzUtils.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <sys/timerfd.h>

#define ZZ_LOG_TAG "ZzUtils"
#include "log_printers.h"

namespace ZzUtils {

int GetEnvIntValue(const char* name, int def) {
    const char* text = getenv(name);
    if (!text) return def;
    unsigned int value;
    if (!StrToNumber(text, &value)) return def;
    // Values above 2147483647 come out negative: "0xFFFFFFFF" gives -1.
    return (int)value;
}

// A set variable turns the flag on only with a nonzero number: "true" reads as 0.
bool GetEnvFlag(const char* name, bool def) { return GetEnvDecimal(name, def) != 0; }

int GetEnvDecimal(const char* name, int def) {
    const char* text = getenv(name);
    if (!text) return def;
    return atoi(text);
}

bool StrToNumber(const char* text, unsigned int* value) {
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        // atoulx would take the empty rest as 0, so a bare "0x" is refused here.
        if (text[2] == '\0') return false;
        return atoulx(text + 2, value);
    }
    return atoul(text, value);
}

bool atoul(const char* text, unsigned int* value) {
    unsigned int acc = 0;
    for (const char* p = text; *p; ++p) {
        if (*p < '0' || *p > '9') {
            *value = acc;
            return false;
        }
        // 4294967295 is the largest value: past 429496728 only "429496729" + '0'..'5' fits.
        if (acc > 429496728u && !(acc == 429496729u && *p <= '5')) {
            *value = acc;
            return false;
        }
        acc = acc * 10 + (unsigned int)(*p - '0');
    }
    *value = acc;
    return true;
}

bool atoulx(const char* text, unsigned int* value) {
    unsigned int acc = 0;
    for (const char* p = text; *p; ++p) {
        // Both 'a' and 'A' become 65, and 65 - 55 gives 10.
        int c = toupper((unsigned char)*p);
        unsigned int digit;
        if (c >= '0' && c <= '9')
            digit = (unsigned int)(c - '0');
        else if (c >= 'A' && c <= 'F')
            digit = (unsigned int)(c - 55);
        else {
            *value = acc;
            return false;
        }
        // Above this the top hex digit is in use and another would push it out: 0x12345678 takes
        // no ninth digit.
        if (acc > 0x0FFFFFFFu) {
            *value = acc;
            return false;
        }
        acc = acc * 16 + digit;
    }
    *value = acc;
    return true;
}

void SetNextTimer(int fd, long long us) {
    // The zeroed interval keeps the timer from repeating; 2500000 us becomes 2 s and 500000000 ns.
    itimerspec spec = {};
    spec.it_value.tv_sec = (time_t)(us / 1000000);
    spec.it_value.tv_nsec = (long)(us % 1000000 * 1000);
    if (timerfd_settime(fd, 0, &spec, nullptr) != 0)
        __log_print_error("%s(%d): timerfd_settime failed, err = %d", __FUNCTION__, __LINE__, errno);
}

}  // namespace ZzUtils

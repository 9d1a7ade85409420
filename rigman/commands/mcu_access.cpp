#include "mcu_access.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <string>

#include "board_codes.h"
#include "TARNBoardInfo.h"
#include "s_mcu.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {

void GetMCUROMVersion(HI3531ASOC_MCU& mcu, unsigned char* out) {
    memcpy(out, mcu.mAPROMVersion, sizeof mcu.mAPROMVersion);
    out[3] = mcu.mLDROMVersion;
}

namespace {

// The date as "date" prints it in the C locale, in local time. Written by
// the daemon itself: a child that runs "date" could hold it (its error output
// on a log reader that stalls, a "date" that takes long).
void log_date() {
    tzset();
    // The clock "date" reads: time() may lag it by a tick at a second's turn.
    timespec real = {};
    clock_gettime(CLOCK_REALTIME, &real);
    const time_t now = real.tv_sec;
    tm local;
    if (!localtime_r(&now, &local)) return;
    // The zone's name is as long as TZ makes it and strftime tells only that
    // the line did not fit: the room doubles until it does, up to a bound past
    // any TZ (exec takes no string of 128 KiB or more).
    const size_t kLongestLine = 256 * 1024;
    for (std::string line(64, '\0'); line.size() <= kLongestLine; line.resize(line.size() * 2)) {
        const size_t n = strftime(&line[0], line.size(), "%a %b %e %H:%M:%S %Z %Y\n", &local);
        if (n > 0) {
            line.resize(n);
            __zz_log__::text(line);
            return;
        }
    }
}

}  // namespace

void mcu_debug() {
    if (TARN_BOARD_TYPE != boards::LYNX40 && TARN_BOARD_TYPE != boards::LYNX40_V14) return;
    unsigned char b[20];
    if (!s_mcu.Read(0x64, 0x55, b, sizeof b)) {
        __log_print_error("%s(%d): mcu.Read failed", __FUNCTION__, __LINE__);
        return;
    }
    log_date();
    __log_print_debug("[ %02X %02X %02X %02X %02X %02X %02X %02X ]", b[0], b[1], b[2], b[3], b[4], b[5], b[6], b[7]);
    __log_print_debug("[ %02X %02X %02X %02X %02X %02X %02X %02X ]", b[8], b[9], b[10], b[11], b[12], b[13], b[14],
                      b[15]);
    __log_print_debug("[ %02X %02X %02X %02X ]", b[16], b[17], b[18], b[19]);
}

}  // namespace __rigman_detail__

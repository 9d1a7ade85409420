/*
 * Reaches one 32-bit register by mapping 4 bytes at its physical address, and hands the mapping
 * back to memunmap before returning.
 */
#include "ZzUtils.h"
#include "memmap.h"
#include "platform.h"

#define ZZ_LOG_TAG "ZzUtils_Hisiv"
#include "log_printers.h"

namespace ZzUtils {

bool writel(int phys, unsigned int value) {
    void* p = memmap((uint32_t)phys, 4);
    if (!p) {
        __log_print_error("%s(%d): map register address(%08X) failed", __FUNCTION__, __LINE__, phys);
        return false;
    }
    platform::write32(p, value);
    memunmap(p);
    return true;
}

unsigned int readl(int phys) {
    void* p = memmap((uint32_t)phys, 4);
    if (!p) {
        __log_print_error("%s(%d): map register address(%08X) failed", __FUNCTION__, __LINE__, phys);
        // A register that reads as all ones gives the same value; only the log line marks the
        // failure.
        return 0xFFFFFFFF;
    }
    unsigned int value = platform::read32(p);
    memunmap(p);
    return value;
}

}  // namespace ZzUtils

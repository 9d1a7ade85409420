/*
 * Reaches devices through file descriptors: memory_map opens /dev/mem for a single mapping and
 * closes it again, while enable_irq writes to a descriptor that the caller keeps. The CPU access
 * pair does nothing here.
 */
#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "media_utils.h"
#include "platform.h"

#define ZZ_LOG_TAG "ZzUtils"
#include "log_printers.h"

namespace ZzUtils {

void* memory_map(int phys, unsigned int* size, void** base) {
    int fd = platform::physmem_open("/dev/mem", O_RDWR | O_DSYNC);
    if (fd < 0) {
        __log_print_debug("%s(%d): open failed", __FUNCTION__, __LINE__);
        return 0;
    }
    uint32_t page = (uint32_t)sysconf(_SC_PAGESIZE);
    // A mapping has to start on a page boundary, so the address is split: with 4096-byte pages,
    // 0x12011020 maps from 0x12011000 and the result points 0x20 bytes in. *size counts from the
    // page start, so it must include this offset.
    uint32_t offset = (uint32_t)phys & (page - 1);
    void* map = platform::physmem_map(fd, (uint32_t)phys - offset, *size);
    if (!map) {
        __log_print_debug("%s(%d): mmap failed", __FUNCTION__, __LINE__);
        close(fd);
        return 0;
    }
    close(fd);  // the mapping stays
    *base = map;
    return (uint8_t*)map + offset;
}

void enable_irq(int fd, bool enable) {
    int value = enable ? 1 : 0;
    if (write(fd, &value, sizeof value) == -1) __log_print_error("%s(%d): write(), err=%d", __FUNCTION__, __LINE__, errno);
}

void begin_cpu_access(int, int) {}
void end_cpu_access(int, int) {}

}  // namespace ZzUtils

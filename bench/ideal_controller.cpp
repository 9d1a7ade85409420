// The platform of the driver-only benchmark: physical memory is plain memory,
// the I2C controller is always idle, never aborts and takes every byte, and
// sleeps take no time. What is measured on it is the driver's own code.
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

#include "bench_board.h"
#include "platform.h"

namespace {

const uint32_t kController = 0x120C0000;
const uint32_t kAutoStatus = 0xB0;
const uint32_t kAutoIdleTxNotFull = 0x300000;

alignas(4096) uint32_t s_controller[1024];

}  // namespace

namespace platform {

std::string path(const char* system_path) { return system_path; }

int physmem_open(const char*, int) { return open("/dev/null", O_RDWR | O_CLOEXEC); }

void* physmem_map(int, uint32_t base, uint32_t length) {
    if (base == kController && length <= sizeof s_controller) return s_controller;
    void* p = aligned_alloc(4096, length);
    if (p) memset(p, 0, length);
    return p;
}

int physmem_unmap(void* addr, uint32_t) {
    if (addr != s_controller) free(addr);
    return 0;
}

uint32_t read32(const volatile void* p) {
    if (p == &s_controller[kAutoStatus / 4]) return kAutoIdleTxNotFull;
    return *(const volatile uint32_t*)p;
}

void write32(volatile void* p, uint32_t value) { *(volatile uint32_t*)p = value; }

void sleep_us(unsigned long) {}

int dev_open(const char*, int) {
    errno = ENOENT;
    return -1;
}
int dev_ioctl(int, unsigned long, void*) { return -1; }
ssize_t dev_read(int, void*, size_t) { return -1; }
ssize_t dev_write(int, const void*, size_t) { return -1; }
int dev_close(int fd) { return close(fd); }

}  // namespace platform

namespace bench_board {

void open() {}
void between_runs() {}
void close() {}

}  // namespace bench_board

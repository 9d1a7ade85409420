#include <cerrno>
#include <fcntl.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <time.h>
#include <unistd.h>

#include "platform.h"

namespace platform {

std::string path(const char* system_path) { return system_path; }

bool paths_fit() { return true; }  // the system's paths are fixed, and short

int physmem_open(const char* device, int flags) { return open(device, flags); }

void* physmem_map(int fd, uint32_t base, uint32_t length) {
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, (off_t)base);
    return p == MAP_FAILED ? nullptr : p;
}

int physmem_unmap(void* addr, uint32_t length) { return munmap(addr, length); }

// The whole wait, whatever signal the process handles meanwhile: a quit
// request must not cut the pause that a busy MCU needs mid-update.
void sleep_us(unsigned long us) {
    timespec left;
    left.tv_sec = (time_t)(us / 1000000);
    left.tv_nsec = (long)(us % 1000000) * 1000;
    while (nanosleep(&left, &left) != 0 && errno == EINTR) {
    }
}

int dev_open(const char* system_path, int flags) { return open(system_path, flags); }
int dev_ioctl(int fd, unsigned long request, void* arg) { return ioctl(fd, request, arg); }
ssize_t dev_read(int fd, void* buf, size_t n) { return read(fd, buf, n); }
ssize_t dev_write(int fd, const void* buf, size_t n) { return write(fd, buf, n); }
int dev_close(int fd) { return close(fd); }

void* dev_map(int fd, size_t length, off_t offset) {
    void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, fd, offset);
    return p == MAP_FAILED ? nullptr : p;
}

int dev_unmap(void* addr, size_t length) { return munmap(addr, length); }

}  // namespace platform

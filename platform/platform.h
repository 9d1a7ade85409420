// The seam between the programs and the board's hardware. The board build
// makes plain system calls; the host build routes everything into the
// simulated board. Nothing outside this directory knows which one it is.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace platform {

// The path to open for one of the system's fixed paths ("/etc/board_info",
// "/var/rigman_mq", "/dev/i2c-0", ...).
std::string path(const char* system_path);

// Whether the system's fixed paths fit where the programs use them, as
// path() gives them: always on a board. A simulated root too long for the
// daemon's socket ("/var/rigman_mq" would not fit a socket address whole, and
// the path cut short could be another root's socket) is refused, said on
// standard error. Every program asks before it opens or makes a file of the
// system: a refused root is never made.
bool paths_fit();

// The physical-memory device: open, then map whole pages at a page-aligned
// physical base. physmem_map gives nullptr on failure.
int physmem_open(const char* device, int flags);
void* physmem_map(int fd, uint32_t base, uint32_t length);
int physmem_unmap(void* addr, uint32_t length);

void sleep_us(unsigned long us);

// Device nodes driven with ioctl/read/write; same results as the system calls.
int dev_open(const char* system_path, int flags);
int dev_ioctl(int fd, unsigned long request, void* arg);
ssize_t dev_read(int fd, void* buf, size_t n);
ssize_t dev_write(int fd, const void* buf, size_t n);
int dev_close(int fd);
// Memory of a device node, mapped read/write and shared (nullptr on failure,
// with errno); the mapping outlives the descriptor until dev_unmap.
void* dev_map(int fd, size_t length, off_t offset);
int dev_unmap(void* addr, size_t length);

}  // namespace platform

// read32(p) / write32(p, value): one 32-bit register access through a mapped pointer.
#include "platform_io.h"

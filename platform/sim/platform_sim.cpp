/*
 * Implements the platform interface for the host build by forwarding its calls to the simulated
 * board. No state is kept here: descriptors, mappings and register contents belong to boardsim,
 * and results come back unchanged. A change to a signature in platform.h has to be made here and
 * in the board build alike.
 */
#include "platform.h"

#include <cerrno>

#include "boardsim/devices.h"
#include "boardsim/physmem.h"
#include "boardsim/sim_clock.h"
#include "boardsim/sim_root.h"

namespace platform {

std::string path(const char* system_path) { return boardsim::host_path(system_path); }

// The program's name, a glibc global, goes along with the root's name.
bool paths_fit() { return boardsim::root_fits(program_invocation_name, boardsim::root_name()); }

int physmem_open(const char* device, int flags) { return boardsim::physmem_open(device, flags); }
void* physmem_map(int fd, uint32_t base, uint32_t length) { return boardsim::physmem_map(fd, base, length); }
int physmem_unmap(void* addr, uint32_t length) { return boardsim::physmem_unmap(addr, length); }

// The pointer is handed over as it is and not dereferenced here, so boardsim decides what a
// register read returns. Code that reads a mapped register directly would bypass that.
uint32_t read32(const volatile void* p) { return boardsim::reg_read(p); }
void write32(volatile void* p, uint32_t value) { boardsim::reg_write(p, value); }

void sleep_us(unsigned long us) { boardsim::sleep_us(us); }

int dev_open(const char* system_path, int flags) { return boardsim::dev_open(system_path, flags); }
int dev_ioctl(int fd, unsigned long request, void* arg) { return boardsim::dev_ioctl(fd, request, arg); }
ssize_t dev_read(int fd, void* buf, size_t n) { return boardsim::dev_read(fd, buf, n); }
ssize_t dev_write(int fd, const void* buf, size_t n) { return boardsim::dev_write(fd, buf, n); }
int dev_close(int fd) { return boardsim::dev_close(fd); }
void* dev_map(int fd, size_t length, off_t offset) { return boardsim::dev_map(fd, length, offset); }
int dev_unmap(void* addr, size_t length) { return boardsim::dev_unmap(addr, length); }

}  // namespace platform

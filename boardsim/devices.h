// Device nodes of the simulated board ("/dev/i2c-0", "/dev/tp2823dev", ...).
// Each open gets a real descriptor named after the node, so numbers are unique and
// close works; requests on it go to the node's model.
#pragma once
#include <cstddef>
#include <memory>
#include <sys/types.h>

namespace boardsim {

// Gives back a mapping that a node handed out; same result and errno as munmap.
using UnmapFn = int (*)(void* addr, size_t length);

class DeviceNode {
public:
    virtual ~DeviceNode() = default;
    // Same results and errno as the system calls.
    virtual int ioctl(unsigned long request, void* arg) = 0;
    virtual ssize_t read(void* buf, size_t n) = 0;
    virtual ssize_t write(const void* buf, size_t n) = 0;
    // Maps the node's memory and names how the mapping is given back; nodes
    // without memory fail with ENODEV.
    virtual void* map(size_t length, off_t offset, UnmapFn* unmap);
};

// A descriptor for a node that a driver hands out (a buffer, say); -1 with
// errno when none is left. A null node fails with the errno already set.
int add_node(std::unique_ptr<DeviceNode> node, const char* name);

// A real descriptor standing in for a device: unique, closed like the
// device's, and named after it where the process's descriptors are listed
// (/proc/PID/fd), so that a descriptor the device took is seen as the device.
int stand_in(const char* device);

int dev_open(const char* system_path, int flags);
int dev_ioctl(int fd, unsigned long request, void* arg);
ssize_t dev_read(int fd, void* buf, size_t n);
ssize_t dev_write(int fd, const void* buf, size_t n);
int dev_close(int fd);
void* dev_map(int fd, size_t length, off_t offset);
int dev_unmap(void* addr, size_t length);

}  // namespace boardsim

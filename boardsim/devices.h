// Device nodes of the simulated board ("/dev/i2c-0", "/dev/tp2823dev", ...).
// Each open gets a real descriptor (of /dev/null) so numbers are unique and
// close works; requests on it go to the node's model.
#pragma once
#include <cstddef>
#include <memory>
#include <sys/types.h>

namespace boardsim {

class DeviceNode {
public:
    virtual ~DeviceNode() = default;
    // Same results and errno as the system calls.
    virtual int ioctl(unsigned long request, void* arg) = 0;
    virtual ssize_t read(void* buf, size_t n) = 0;
    virtual ssize_t write(const void* buf, size_t n) = 0;
};

int dev_open(const char* system_path, int flags);
int dev_ioctl(int fd, unsigned long request, void* arg);
ssize_t dev_read(int fd, void* buf, size_t n);
ssize_t dev_write(int fd, const void* buf, size_t n);
int dev_close(int fd);

}  // namespace boardsim

/*
 * Keeps two process-wide tables: open nodes by descriptor, and the unmap function of each live
 * mapping by address. dev_open picks a factory by exact path, and add_node files the node under a
 * fresh memfd; later requests look it up by that number, and an unknown one fails with EBADF.
 * Mappings are tracked apart from descriptors, so dev_unmap still finds its function after
 * dev_close has destroyed the node.
 */
#include "boardsim/devices.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <sys/mman.h>
#include <unistd.h>

#include "boardsim/device_nodes.h"

namespace boardsim {

namespace {

std::map<int, std::unique_ptr<DeviceNode>>& open_nodes() {
    static std::map<int, std::unique_ptr<DeviceNode>> m;
    return m;
}

std::map<void*, UnmapFn>& live_mappings() {
    static std::map<void*, UnmapFn> m;
    return m;
}

DeviceNode* node(int fd) {
    auto it = open_nodes().find(fd);
    if (it == open_nodes().end()) {
        errno = EBADF;
        return nullptr;
    }
    return it->second.get();
}

}  // namespace

int dev_open(const char* system_path, int flags) {
    (void)flags;
    for (const DeviceNodeEntry* e = kDeviceNodes; e->system_path; ++e) {
        if (strcmp(e->system_path, system_path) != 0) continue;
        return add_node(e->open(), system_path);
    }
    errno = ENOENT;
    return -1;
}

void* DeviceNode::map(size_t, off_t, UnmapFn*) {
    errno = ENODEV;
    return nullptr;
}

int stand_in(const char* device) { return memfd_create(device, 0); }

int add_node(std::unique_ptr<DeviceNode> n, const char* name) {
    if (!n) return -1;  // the model set errno
    int fd = stand_in(name);
    // When memfd_create fails, nothing takes the node over, so it is destroyed on return.
    if (fd >= 0) open_nodes()[fd] = std::move(n);
    return fd;
}

int dev_ioctl(int fd, unsigned long request, void* arg) {
    DeviceNode* n = node(fd);
    return n ? n->ioctl(request, arg) : -1;
}

ssize_t dev_read(int fd, void* buf, size_t count) {
    DeviceNode* n = node(fd);
    return n ? n->read(buf, count) : -1;
}

ssize_t dev_write(int fd, const void* buf, size_t count) {
    DeviceNode* n = node(fd);
    return n ? n->write(buf, count) : -1;
}

int dev_close(int fd) {
    // Erasing comes before the close, so the number cannot be reused while the table still holds
    // the old node.
    if (!open_nodes().erase(fd)) {
        errno = EBADF;
        return -1;
    }
    return close(fd);
}

void* dev_map(int fd, size_t length, off_t offset) {
    DeviceNode* n = node(fd);
    if (!n) return nullptr;
    UnmapFn unmap = nullptr;
    void* addr = n->map(length, offset, &unmap);
    if (addr) live_mappings()[addr] = unmap;
    return addr;
}

int dev_unmap(void* addr, size_t length) {
    auto it = live_mappings().find(addr);
    if (it == live_mappings().end()) {
        errno = EINVAL;
        return -1;
    }
    int result = it->second(addr, length);
    // A failed unmap keeps its entry, so the caller can try the same address again.
    if (result == 0) live_mappings().erase(it);
    return result;
}

}  // namespace boardsim

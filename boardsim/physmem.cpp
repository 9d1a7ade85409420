/*
 * Simulates mapped physical memory with one 4096-byte file per page under the simulated root,
 * mapped shared so that processes using the same root see the same registers. physmem_map checks a
 * request, maps its pages and enters the region in a list that physmem_unmap takes it out of.
 * reg_read and reg_write look a pointer up in that list to get its physical address and pass the
 * access to the register model there; without a model or a listed region they access the memory
 * directly.
 */
#include "boardsim/physmem.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <map>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include "boardsim/devices.h"
#include "boardsim/faults.h"
#include "boardsim/register_model.h"
#include "boardsim/sim_root.h"

namespace boardsim {

namespace {

const uint32_t kPage = 4096;

struct Window {
    uint8_t* addr;
    uint32_t base;
    uint32_t length;
};

std::vector<Window>& windows() {
    static std::vector<Window> w;
    return w;
}

std::string page_file(uint32_t base) {
    char name[32];
    snprintf(name, sizeof name, "phys/%08X", base);
    return state_path(name);
}

// A page comes into being with the reset values of the registers in it; it is
// built aside and linked into place so that racing processes agree.
void create_page(const std::string& path, uint32_t base) {
    uint32_t words[kPage / 4];
    for (uint32_t i = 0; i < kPage / 4; ++i) {
        RegisterModel* m = model_at(base + i * 4);
        words[i] = m ? m->reset_value(base + i * 4) : 0;
    }
    // The process id keeps the temporary files of racing processes apart.
    std::string tmp = path + ".new." + std::to_string(getpid());
    write_file(tmp, "");  // with its directories
    int fd = open(tmp.c_str(), O_WRONLY | O_TRUNC, 0644);
    if (fd < 0) return;
    bool ok = write(fd, words, sizeof words) == (ssize_t)sizeof words;
    close(fd);
    // link fails when the path already exists, so the first process to finish wins and a page in
    // use is not reset. After a short write nothing is linked, and the page can be tried again on
    // the next call.
    if (ok) link(tmp.c_str(), path.c_str());
    unlink(tmp.c_str());
}

// A page's file, opened once per root and kept open, as the device is.
int page_fd(uint32_t base) {
    static unsigned epoch = 0;
    static std::map<uint32_t, int> fds;
    // Descriptors of an earlier root would lead to its files, so they are dropped when the root
    // changes. Closing them leaves existing mappings in place.
    if (epoch != root_epoch()) {
        for (auto& kv : fds) close(kv.second);
        fds.clear();
        epoch = root_epoch();
    }
    auto it = fds.find(base);
    if (it != fds.end()) return it->second;
    std::string path = page_file(base);
    int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    if (fd < 0) {
        create_page(path, base);
        // Opens whichever file got linked, this process's or another's.
        fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    }
    if (fd >= 0) fds[base] = fd;
    return fd;
}

// Maps one page's file at `at`, or anywhere when `at` is null.
uint8_t* map_page(uint8_t* at, uint32_t base) {
    int fd = page_fd(base);
    if (fd < 0) return nullptr;
    void* p = mmap(at, kPage, PROT_READ | PROT_WRITE, MAP_SHARED | (at ? MAP_FIXED : 0), fd, 0);
    return p == MAP_FAILED ? nullptr : (uint8_t*)p;
}

// Several pages side by side, each mapped into room reserved for all.
uint8_t* map_pages(uint32_t base, uint32_t length) {
    // Reserving the whole range first lets MAP_FIXED replace only pages that belong to this
    // region, not some other mapping of the process.
    void* room = mmap(nullptr, length, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (room == MAP_FAILED) return nullptr;
    uint8_t* at = (uint8_t*)room;
    for (uint32_t off = 0; off < length; off += kPage) {
        if (map_page(at + off, base + off) != at + off) {
            // Unmapping the full length removes the pages already placed as well as the rest of
            // the reservation.
            munmap(room, length);
            return nullptr;
        }
    }
    return at;
}

bool unmappable(uint32_t base, uint32_t length) {
    // The sum is made in 64 bits because a region may end at the top of the address space:
    // 0xFFFFF000 + 0x1000 would be 0 in 32 bits.
    for (unsigned long page : fault_numbers("unmappable_pages"))
        if (base <= page && page < (uint64_t)base + length) return true;
    return false;
}

// The window and physical address of a mapped pointer.
const Window* find(const volatile void* p, uint32_t* phys) {
    const uint8_t* a = (const uint8_t*)p;
    for (const Window& w : windows()) {
        if (w.addr <= a && a < w.addr + w.length) {
            *phys = w.base + (uint32_t)(a - w.addr);
            return &w;
        }
    }
    return nullptr;
}

}  // namespace

// The view is not entered in the window list, so reg_read and reg_write on it reach the stored
// word without running a model.
volatile uint32_t* page_view(uint32_t base) { return (volatile uint32_t*)map_page(nullptr, base); }

int physmem_open(const char* device, int flags) {
    (void)device, (void)flags;
    if (fault("physmem_open")) {
        errno = EACCES;
        return -1;
    }
    return stand_in("/dev/mem");
}

void* physmem_map(int fd, uint32_t base, uint32_t length) {
    if (fd < 0 || base % kPage || length == 0 || length % kPage || unmappable(base, length)) {
        errno = EINVAL;
        return nullptr;
    }
    // A single page needs no reservation, so the kernel picks its address.
    uint8_t* region = length == kPage ? map_page(nullptr, base) : map_pages(base, length);
    if (!region) {
        errno = EIO;
        return nullptr;
    }
    windows().push_back(Window{region, base, length});
    return region;
}

int physmem_unmap(void* addr, uint32_t length) {
    auto& w = windows();
    for (auto it = w.begin(); it != w.end(); ++it) {
        // Only a whole region, with the address and length it was mapped with, can be unmapped; a
        // part of one gives EINVAL.
        if (it->addr == addr && it->length == length) {
            // Taken out of the list so that a later mapping at the same address is not translated
            // with the old base.
            w.erase(it);
            return munmap(addr, length);
        }
    }
    errno = EINVAL;
    return -1;
}

uint32_t reg_read(const volatile void* p) {
    uint32_t phys;
    // For a window with base 0x10000000, a pointer 0x24 bytes into it looks up the model at
    // 0x10000024. The model also gets the pointer, to reach the stored word.
    if (find(p, &phys))
        if (RegisterModel* m = model_at(phys)) return m->read(phys, (volatile uint32_t*)p);
    return *(const volatile uint32_t*)p;
}

void reg_write(volatile void* p, uint32_t value) {
    uint32_t phys;
    if (find(p, &phys))
        if (RegisterModel* m = model_at(phys)) return m->write(phys, value, (volatile uint32_t*)p);
    *(volatile uint32_t*)p = value;
}

}  // namespace boardsim

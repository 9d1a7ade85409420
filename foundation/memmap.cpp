/*
 * Hands out pointers into physical memory and maps ordinary files. memmap reuses a listed mapping
 * that covers the whole request, or maps new pages and appends a node; memunmap finds the node by
 * virtual address and unmaps it when its last reference goes. The list and the device descriptor
 * are shared by these calls without a lock, so callers have to take turns. File mappings stay
 * outside the list.
 */
#include "memmap.h"

#include <cerrno>
#include <cstdlib>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include "ZzUtils.h"
#include "platform.h"

#define ZZ_LOG_TAG "memmap"
#include "log_printers.h"

TMMAPNode* pTMMAPNode = nullptr;

static const char* const kMemDevice = "/dev/mem";
static const uint32_t kPageMask = 0xFFF;
// Opened by the first memmap that needs new pages and then kept open for later ones. A failed open
// leaves it negative, so the next call tries again.
static int s_mem_fd = -1;

extern "C" void* memmap(uint32_t phys, uint32_t size) {
    if (size == 0) {
        __log_print_error("memmap():size can't be zero!");
        return 0;
    }
    for (TMMAPNode* n = pTMMAPNode; n; n = n->next) {
        // The sums are 64-bit because a range may end at 4 GiB: 0xFFFFF000 + 0x1000 would be 0 in
        // 32 bits. A request that merely overlaps a node gets a mapping of its own.
        if (n->base <= phys && (uint64_t)phys + size <= (uint64_t)n->base + n->length) {
            n->refs++;
            return (uint8_t*)n->addr + (phys - n->base);
        }
    }
    if (s_mem_fd < 0) {
        s_mem_fd = platform::physmem_open(kMemDevice, O_RDWR | O_DSYNC);
        if (s_mem_fd < 0) {
            __log_print_error("memmap():open %s error!", kMemDevice);
            return 0;
        }
    }
    uint32_t base = phys & ~kPageMask;
    // Rounds up to whole pages, counted from base. For phys 0x12010FFC and size 8, 8 + 0xFFC - 1 =
    // 0x1003, cut to 0x1000, plus 4096 gives two pages. The -1 keeps an exact page from growing to
    // two.
    uint32_t length = ((size + (phys - base) - 1) & ~kPageMask) + 4096;
    void* addr = platform::physmem_map(s_mem_fd, base, length);
    if (!addr) {
        __log_print_error("memmap():mmap @ 0x%x error!", base);
        return 0;
    }
    TMMAPNode* node = (TMMAPNode*)malloc(sizeof(TMMAPNode));
    if (!node) {
        __log_print_error("memmap():malloc new node failed!");
        // Without a node memunmap could never find this mapping, so it is undone here.
        platform::physmem_unmap(addr, length);
        return 0;
    }
    *node = TMMAPNode{base, addr, length, 1, nullptr};
    // Walks the links rather than the nodes, so an empty list needs no special case.
    TMMAPNode** tail = &pTMMAPNode;
    while (*tail) tail = &(*tail)->next;
    *tail = node;
    return (uint8_t*)addr + (phys - base);
}

extern "C" int memunmap(void* address) {
    TMMAPNode* prev = nullptr;
    TMMAPNode* n = pTMMAPNode;
    for (; n; prev = n, n = n->next) {
        uint8_t* start = (uint8_t*)n->addr;
        // An address inside the mapping will do, not just the one memmap returned; the end is
        // exclusive.
        if (start <= (uint8_t*)address && (uint8_t*)address < start + n->length) break;
    }
    if (!n) {
        __log_print_error("memunmap(): address have not been mmaped!");
        return -1;
    }
    if (--n->refs > 0) return 0;
    __log_print_debug("memunmap(): map node will be remove!");
    if (prev)
        prev->next = n->next;
    else
        pTMMAPNode = n->next;
    // The node has already left the list, so a failed unmap is logged and the call still returns
    // 0.
    if (platform::physmem_unmap(n->addr, n->length) != 0) __log_print_error("memunmap(): munmap failed!");
    free(n);
    return 0;
}

namespace ZzUtils {

// The caller owns the result and releases it with munmap and the same length; memunmap does not
// know it. The mapping is shared, so writes through a writable one reach the file, and it stays
// valid after the descriptor is closed.
static void* map_file(const char* path, uint32_t length, bool writable) {
    if (!path) return 0;
    int fd = writable ? open(path, O_RDWR | O_CREAT, 0770) : open(path, O_RDONLY | O_DSYNC);
    if (fd < 0) {
        if (writable)
            __log_print_error("Open file %s error: %i.", path, errno);
        else
            __log_print_error("Open file %s error: %d.", path, errno);
        return 0;
    }
    void* addr = mmap(nullptr, length, writable ? PROT_READ | PROT_WRITE : PROT_READ, MAP_SHARED, fd, 0);
    close(fd);
    if (addr == MAP_FAILED) {
        __log_print_error("Memory Map Failure. Map File %s, length:0x%08lX", path, (unsigned long)length);
        return 0;
    }
    __log_print_debug("Memory Map OK. Map File: %s, length:%#X, addr:0x%08lX", path, length, (unsigned long)addr);
    return addr;
}

void* mmapfile(const char* path, uint32_t length) { return map_file(path, length, true); }

void* mmapfile_r(const char* path, uint32_t length) { return map_file(path, length, false); }

}  // namespace ZzUtils

/*
 * Simulates the DMA-buffer device with memfd pages and one process-wide table of buffers. An
 * allocation makes a Buffer and puts it behind a descriptor of its own; info and prepare requests
 * then find it by that descriptor number. Mapping needs an earlier prepare on the same device node
 * and goes to the buffer chosen there. Descriptor, prepared choice and mappings share ownership of
 * the Buffer, so its pages outlast a close while a mapping remains. Injected faults are checked
 * before a step does its work.
 */
#include "boardsim/tarn_driver_model.h"

#include <cerrno>
#include <map>
#include <sys/mman.h>
#include <unistd.h>

#include "boardsim/trace.h"
#include "foundation/tarn_driver.h"

namespace boardsim {

using namespace tarn_driver;

namespace {

// The last shared_ptr to go closes the memfd, whether a descriptor's node, a prepared TarnNode or
// a mapping held it.
struct Buffer {
    int fd = -1;
    uint32_t length = 0;
    uint8_t direction = 0;
    uint32_t address = 0;
    int memory = -1;  // memfd holding the pages
    bool open = true;
    int mappings = 0;
    ~Buffer() {
        if (memory >= 0) close(memory);
    }
};

struct Mapping {
    std::shared_ptr<Buffer> buffer;
    size_t length;
};

// Never destroyed: buffer descriptors may still be open when the process ends.
struct State {
    std::map<int, std::shared_ptr<Buffer>> open;
    std::map<void*, Mapping> mapped;
    int faults[(int)TarnStep::count] = {};
    uint32_t next_address = kTarnFirstAddress;
};
State& state() {
    static State* s = new State;
    return *s;
}

int fail(int error) {
    errno = error;
    return -1;
}

// Touches errno only when a fault is set; the fault stays, so later calls of the step fail too
// until it is cleared.
bool failing(TarnStep step) {
    int error = state().faults[(int)step];
    if (error) errno = error;
    return error != 0;
}

uint32_t page_size() { return (uint32_t)sysconf(_SC_PAGESIZE); }

class BufferNode : public DeviceNode {
public:
    explicit BufferNode(std::shared_ptr<Buffer> b) : buffer_(std::move(b)) {}
    // Closing the descriptor takes the buffer out of the open table, but its mappings still hold
    // it and go on working.
    ~BufferNode() override {
        trace("close /dev/tarn buffer %d", buffer_->fd);
        buffer_->open = false;
        state().open.erase(buffer_->fd);
    }
    int ioctl(unsigned long, void*) override { return fail(ENOTTY); }
    ssize_t read(void*, size_t) override { return fail(EINVAL); }
    ssize_t write(const void*, size_t) override { return fail(EINVAL); }

private:
    std::shared_ptr<Buffer> buffer_;
};

// Takes only a whole mapping, by the exact address and length that map recorded. The bookkeeping
// changes after munmap succeeds, so a failed call leaves the mapping and its count as they were.
int unmap(void* addr, size_t length) {
    trace("munmap /dev/tarn %zu", length);
    if (failing(TarnStep::unmap)) return -1;
    auto it = state().mapped.find(addr);
    if (it == state().mapped.end() || it->second.length != length) return fail(EINVAL);
    if (munmap(addr, length) != 0) return -1;
    it->second.buffer->mappings--;
    state().mapped.erase(it);
    return 0;
}

class TarnNode : public DeviceNode {
public:
    int ioctl(unsigned long request, void* arg) override {
        uint8_t* record = static_cast<uint8_t*>(arg);
        switch (request) {
            case TARN_IOCTL_ALLOC_DMABUF:
                return alloc(record);
            case TARN_IOCTL_GET_DMABUF_INFO:
                if (auto b = requested_buffer(request, record, TarnStep::info)) {
                    put<uint32_t>(record, kInfoAddress, b->address);
                    return 0;
                }
                return -1;
            case TARN_IOCTL_PREPARE_MMAP:
                // A failed prepare also drops the earlier choice, so the next map is refused with
                // EINVAL.
                prepared_ = requested_buffer(request, record, TarnStep::prepare);
                return prepared_ ? 0 : -1;
            default:
                trace("ioctl /dev/tarn 0x%lX", request);
                return fail(ENOTTY);
        }
    }

    ssize_t read(void*, size_t) override { return fail(EINVAL); }
    ssize_t write(const void*, size_t) override { return fail(EINVAL); }

    void* map(size_t length, off_t offset, UnmapFn* release) override {
        trace("mmap /dev/tarn %zu at %lld", length, (long long)offset);
        if (failing(TarnStep::map)) return nullptr;
        // The choice stays after a map, so one prepare serves several; a map may cover just the
        // front of the buffer.
        if (!prepared_ || offset != 0 || length == 0 || length > prepared_->length) {
            errno = EINVAL;
            return nullptr;
        }
        void* p = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_SHARED, prepared_->memory, 0);
        if (p == MAP_FAILED) return nullptr;
        prepared_->mappings++;
        state().mapped[p] = Mapping{prepared_, length};
        *release = unmap;
        return p;
    }

private:
    // The open buffer that a request names; null with errno when failing or unknown.
    static std::shared_ptr<Buffer> requested_buffer(unsigned long request, const uint8_t* record, TarnStep step) {
        int fd = get<int32_t>(record, kBuffer);
        trace("ioctl /dev/tarn 0x%lX buffer %d", request, fd);
        if (failing(step)) return nullptr;
        auto it = state().open.find(fd);
        if (it == state().open.end()) {
            errno = EBADF;
            return nullptr;
        }
        return it->second;
    }

    int alloc(uint8_t* record) {
        uint32_t length = get<uint32_t>(record, kAllocLength);
        uint8_t direction = get<uint8_t>(record, kAllocDirection);
        trace("ioctl /dev/tarn 0x%lX length %u direction %u", TARN_IOCTL_ALLOC_DMABUF, length, direction);
        if (failing(TarnStep::alloc)) return -1;
        // With 4096-byte pages a length of 8192 passes, while 0 and 6000 are refused; a buffer of
        // exactly 64 MiB is still allowed.
        if (length == 0 || length % page_size() != 0 || direction > 2) return fail(EINVAL);
        if (length > kTarnLargestBuffer) return fail(ENOMEM);
        auto b = std::make_shared<Buffer>();
        b->memory = memfd_create("tarn-dmabuf", MFD_CLOEXEC);
        if (b->memory < 0 || ftruncate(b->memory, length) != 0) return fail(ENOMEM);
        b->length = length;
        b->direction = direction;
        b->address = state().next_address;
        int fd = add_node(std::make_unique<BufferNode>(b), "tarn buffer");
        if (fd < 0) return -1;
        b->fd = fd;
        // The address moves on only once the buffer has a descriptor, so failed allocations leave
        // no gap: after 8192 bytes at 0x90000000 the next buffer gets 0x90002000.
        state().next_address += length;
        state().open[fd] = b;
        put<int32_t>(record, kAllocBuffer, fd);
        return 0;
    }

    std::shared_ptr<Buffer> prepared_;
};

}  // namespace

std::unique_ptr<DeviceNode> open_tarn_node() {
    if (failing(TarnStep::open)) return nullptr;
    return std::make_unique<TarnNode>();
}

void set_tarn_fault(TarnStep step, int error) { state().faults[(int)step] = error; }

void clear_tarn_faults() {
    for (int& f : state().faults) f = 0;
}

// Keyed by address, a buffer both open and mapped, or mapped several times, is listed once; a
// closed one stays listed until its last mapping goes.
std::vector<TarnBuffer> tarn_buffers() {
    std::map<uint32_t, std::shared_ptr<Buffer>> alive;  // in the order handed out
    for (auto& kv : state().open) alive[kv.second->address] = kv.second;
    for (auto& kv : state().mapped) alive[kv.second.buffer->address] = kv.second.buffer;
    std::vector<TarnBuffer> out;
    for (auto& kv : alive) {
        const Buffer& b = *kv.second;
        out.push_back(TarnBuffer{b.fd, b.length, b.direction, b.address, b.open, b.mappings});
    }
    return out;
}

}  // namespace boardsim

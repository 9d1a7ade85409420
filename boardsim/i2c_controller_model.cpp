// The SoC's first I2C controller at 0x120C0000, as its driver uses it: the
// target address, a data port that queues bytes or read commands (0x100) and
// pops received bytes, the receive level, work and auto status, the raw
// status with bit 6 on an aborted transfer, the abort cause, the abort's
// clear (counted) and FIFO flush, and the enable.
//
// A transfer starts with the first queued byte after the previous one ended
// and runs at once on the bus; it ends (stop) at the next access that is not
// a queued byte of the same direction: by the time the CPU looks at the
// controller again, the FIFO has drained. All state is in the controller's
// page, so it belongs to the simulated root.
#include <cstdlib>
#include <sys/mman.h>

#include "boardsim/faults.h"
#include "boardsim/i2c_bus.h"
#include "boardsim/mcu_backdoor.h"
#include "boardsim/physmem.h"
#include "boardsim/soc_models.h"

namespace boardsim {

const char* const kI2cStuckBusy = "i2c_stuck_busy";

namespace {

const uint32_t kBase = 0x120C0000;

enum : uint32_t {
    kTarget = 0x04,
    kData = 0x10,
    kRawStatus = 0x34,
    kClearAbort = 0x40,
    kEnable = 0x6C,
    kWorkStatus = 0x70,
    kRxLevel = 0x78,
    kAbortCause = 0x80,
    kAutoStatus = 0xB0,
    // Words of the page that the driver never maps: the receive FIFO, and
    // how many aborts were cleared.
    kRxHead = 0x800,
    kRxRing = 0x804,
    kAbortsCleared = 0xA00,
};

const uint32_t kRxDepth = 64;
const uint32_t kReadCommand = 0x100;
const uint32_t kRawAborted = 0x40;
const uint32_t kCauseAddressNak = 0x1;
const uint32_t kCauseDataNak = 0x8;
const uint32_t kWorkBusy = 0x1;  // a transfer is open
const uint32_t kAutoRxNotEmpty = 0x100;
const uint32_t kAutoIdle = 0x100000;
const uint32_t kAutoTxNotFull = 0x200000;
const uint32_t kAutoFlush = 0x0F000000;

class Page {
public:
    explicit Page(volatile uint32_t* base) : base_(base) {}
    Page(uint32_t phys, volatile uint32_t* cell) : base_(cell - (phys - kBase) / 4) {}
    volatile uint32_t& operator[](uint32_t offset) { return base_[offset / 4]; }

    void push_rx(uint8_t byte) {
        uint32_t level = (*this)[kRxLevel];
        if (level >= kRxDepth) return;  // overrun: the byte is lost
        (*this)[kRxRing + ((*this)[kRxHead] + level) % kRxDepth * 4] = byte;
        (*this)[kRxLevel] = level + 1;
    }
    uint32_t pop_rx() {
        if ((*this)[kRxLevel] == 0) return 0;
        uint32_t head = (*this)[kRxHead];
        (*this)[kRxHead] = (head + 1) % kRxDepth;
        (*this)[kRxLevel] = (*this)[kRxLevel] - 1;
        return (*this)[kRxRing + head * 4];
    }
    void flush_rx() {
        (*this)[kRxHead] = 0;
        (*this)[kRxLevel] = 0;
    }

private:
    volatile uint32_t* base_;
};

class I2cController : public RegisterModel {
public:
    uint32_t read(uint32_t phys, volatile uint32_t* cell) override {
        Page page(phys, cell);
        uint32_t offset = phys - kBase;
        finish(page);
        switch (offset) {
            case kWorkStatus:
                return fault(kI2cStuckBusy) ? kWorkBusy : 0;
            case kAutoStatus:
                return (page[kRxLevel] ? kAutoRxNotEmpty : 0) | kAutoIdle | kAutoTxNotFull;
            case kData:
                return page.pop_rx();
            default:
                return *cell;
        }
    }

    void write(uint32_t phys, uint32_t value, volatile uint32_t* cell) override {
        Page page(phys, cell);
        uint32_t offset = phys - kBase;
        if (offset == kData) return queue(page, value);
        finish(page);
        switch (offset) {
            case kClearAbort:
                if (value & 1) {
                    page[kRawStatus] = page[kRawStatus] & ~kRawAborted;
                    page[kAbortCause] = 0;
                    page[kAbortsCleared] = page[kAbortsCleared] + 1;
                }
                break;
            case kAutoStatus:
                if (value & kAutoFlush) page.flush_rx();
                break;
            case kRawStatus:
            case kWorkStatus:
            case kRxLevel:
            case kAbortCause:
                break;  // read-only
            default:
                *cell = value;
        }
    }

private:
    // Bytes are held while the controller is off or an abort stands.
    void queue(Page& page, uint32_t value) {
        if (!(page[kEnable] & 1) || (page[kRawStatus] & kRawAborted)) return;
        bool read = (value & kReadCommand) != 0;
        if (open(page) && transfer_.reading() != read) finish(page);
        if (!open(page)) {
            page[kWorkStatus] = kWorkBusy;
            if (!transfer_.begin((uint8_t)(page[kTarget] & 0x7F), read)) {
                page[kRawStatus] = page[kRawStatus] | kRawAborted;
                page[kAbortCause] = kCauseAddressNak;
                return;
            }
        }
        uint8_t byte;
        if (!read) {
            if (!transfer_.send((uint8_t)value)) {
                page[kRawStatus] = page[kRawStatus] | kRawAborted;
                page[kAbortCause] = kCauseDataNak;
            }
        } else if (transfer_.receive(&byte)) {
            page.push_rx(byte);
        }
    }

    // The page says whether a transfer is open, so a fresh root has none.
    bool open(Page& page) { return (page[kWorkStatus] & kWorkBusy) && transfer_.is_open(); }

    void finish(Page& page) {
        if (!(page[kWorkStatus] & kWorkBusy)) return;
        page[kWorkStatus] = 0;
        transfer_.end();
    }

    I2cTransfer transfer_;
};

}  // namespace

RegisterModel& i2c_controller_model() {
    static I2cController model;
    return model;
}

void i2c_stale_rx(const std::vector<uint8_t>& bytes) {
    volatile uint32_t* base = page_view(kBase);
    if (!base) abort();
    Page page(base);
    for (uint8_t b : bytes) page.push_rx(b);
    munmap((void*)base, 4096);
}

unsigned i2c_aborts_cleared() {
    volatile uint32_t* base = page_view(kBase);
    if (!base) abort();
    unsigned cleared = Page(base)[kAbortsCleared];
    munmap((void*)base, 4096);
    return cleared;
}

}  // namespace boardsim

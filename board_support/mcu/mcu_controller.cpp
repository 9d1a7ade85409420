// The SoC I2C controller: mapping, start-up, waits, abort and raw transfers.
#include <fcntl.h>

#include "HI3531ASOC_MCU.h"
#include "mcu_details.h"
#include "memmap.h"
#include "platform.h"

#define ZZ_LOG_TAG "HI3531ASOC_MCU"
#include "log_printers.h"

namespace {

const unsigned int kControllerBase = 0x120C0000;
const int kRegisterSlots = 255;

// Controller registers, by byte offset.
enum : int {
    kTarget = 0x04,     // 7-bit address of the next transfer
    kData = 0x10,       // write: queue a byte (or kReadCommand); read: pop a received byte
    kRawStatus = 0x34,  // raw interrupt status
    kClock0 = 0x38,
    kClock1 = 0x3C,
    kClearAbort = 0x40,
    kEnable = 0x6C,
    kWorkStatus = 0x70,
    kRxLevel = 0x78,
    kAbortCause = 0x80,
    kAutoStatus = 0xB0,
};

// Mapped at Create, in this order.
const int kMappedRegisters[] = {0x00, 0x04, 0x10, 0x1C, 0x20, 0x2C, 0x30, 0x34, 0x38, 0x3C,
                                0x40, 0x48, 0x4C, 0x6C, 0x70, 0x74, 0x78, 0x7C, 0x80, 0x88,
                                0x8C, 0x90, 0xA8, 0xAC, 0xB0, 0xB4, 0xB8, 0xBC, 0xC0, 0x9C};

const unsigned int kReadCommand = 0x100;
const unsigned int kRawAborted = 0x40;
const unsigned int kWorkBusy = 0x1;
const unsigned int kAutoRxNotEmpty = 0x100;
const unsigned int kAutoIdle = 0x100000;
const unsigned int kAutoTxNotFull = 0x200000;
const unsigned int kAutoFlush = 0x0F000000;

const unsigned int kClockSetting = 15;
const unsigned int kPollLimit = 0x1000000;
const unsigned int kMaxRead = 16;
const int kMaxDrainPasses = 32;
const int kSettleMs = 8;
const int kLevelChecks = 2;

// Samples the status until ready() holds; false once kPollLimit further
// samples did not bring it. Polls do not sleep.
template <typename Sample, typename Ready>
bool Poll(Sample sample, Ready ready) {
    sample();
    for (unsigned int polls = 0; !ready(); ++polls) {
        if (polls > kPollLimit) return false;
        sample();
    }
    return true;
}

// Without its registers (never created, as on the board without MCU, or a
// page that could not be mapped) the controller would be polled for ever:
// a transfer fails at once.
bool Unmapped(const std::vector<void*>& regs, const char* where) {
    if (regs[kData] && regs[kWorkStatus] && regs[kAutoStatus] && regs[kRxLevel]) return false;
    __log_print_error("%s(%d): i2c controller not mapped", where, __LINE__);
    return true;
}

}  // namespace

HI3531ASOC_MCU::HI3531ASOC_MCU()
    : mUseKernelI2C(0),
      mAPROMVersion(),
      mAPROMVersionExtra(),
      mLDROMVersion(0),
      mFd(-1),
      mRegs(kRegisterSlots, nullptr),
      mTxBuf(),
      mRxBuf() {}

HI3531ASOC_MCU::~HI3531ASOC_MCU() {
    if (mFd != -1) platform::dev_close(mFd);
}

bool HI3531ASOC_MCU::Create() {
    __log_print_debug("HI3531ASOC_MCU Initializing...");
    for (int offset : kMappedRegisters) AddPtrCache(offset);
    if (!mUseKernelI2C) {
        StartController();
        DrainRxFifo();
        GetMCUROMVersion();
    } else {
        // The kernel's I2C driver owns this controller: lend it for the
        // version read, then hand it back as it was.
        const int kSaved[] = {kClock0, kClock1, kAutoStatus, kTarget};
        unsigned int saved[4];
        for (int i = 0; i < 4; ++i) saved[i] = readl(kSaved[i]);
        StartController();
        GetMCUROMVersion();
        writel(0, kEnable);
        for (int i = 0; i < 4; ++i) writel((int)saved[i], kSaved[i]);
        writel(1, kEnable);
        mFd = platform::dev_open("/dev/i2c-0", O_RDWR);
    }
    __log_print_notice("MCU Version: %d.%d.%d (%d)", mAPROMVersion[0], mAPROMVersion[1], mAPROMVersion[2],
                       mLDROMVersion);
    return true;
}

void HI3531ASOC_MCU::StartController() {
    writel(kClockSetting, kClock0);
    writel(kClockSetting, kClock1);
    writel(0, kAutoStatus);
    writel(1, kEnable);
}

void HI3531ASOC_MCU::Destroy() {
    __log_print_debug("HI3531ASOC_MCU destroy.");
    for (void*& reg : mRegs) {
        if (!reg) continue;
        memunmap(reg);
        reg = nullptr;
    }
    if (mFd != -1) {
        platform::dev_close(mFd);
        mFd = -1;
    }
}

void* HI3531ASOC_MCU::AddPtrCache(int offset) {
    if (offset < 0 || offset >= (int)mRegs.size()) return nullptr;
    void* p = memmap(kControllerBase + (unsigned int)offset, 4);
    mRegs[offset] = p;
    return p;
}

void* HI3531ASOC_MCU::Register(int offset) const {
    return (offset >= 0 && offset < (int)mRegs.size()) ? mRegs[offset] : nullptr;
}

void HI3531ASOC_MCU::writel(int value, int offset) {
    void* p = Register(offset);
    if (!p) {
        __log_print_error("write NULL pointer @ 0x%x !!", offset);
        return;
    }
    platform::write32(p, (unsigned int)value);
}

unsigned int HI3531ASOC_MCU::readl(int offset) {
    void* p = Register(offset);
    if (!p) {
        __log_print_error("read NULL pointer @ 0x%x !!", offset);
        return 0xFFFFFFFF;
    }
    return platform::read32(p);
}

void HI3531ASOC_MCU::hi_i2c_abortprocess() {
    readl(kAbortCause);
    writel(0, kEnable);
    writel((int)(readl(kAutoStatus) | kAutoFlush), kAutoStatus);
    writel(1, kClearAbort);
    writel(1, kEnable);
}

// After an aborted transfer (raw status bit 6): reports it, runs the abort
// sequence and says so. status_name is the status word's name in the report.
bool HI3531ASOC_MCU::Aborted(const char* status_name, bool with_cause) {
    unsigned int raw = readl(kRawStatus);
    if (!(raw & kRawAborted)) return false;
    __log_print_error("transmit error, %s: 0x%x!", status_name, raw);
    if (with_cause) __log_print_error("tx_abrt_cause is %x.", readl(kAbortCause));
    hi_i2c_abortprocess();
    return true;
}

int HI3531ASOC_MCU::hi_i2c_wait_idle() {
    unsigned int work = 0, autos = 0;
    bool idle = Poll(
        [&] {
            work = readl(kWorkStatus);
            autos = readl(kAutoStatus);
        },
        [&] { return !(autos & kAutoRxNotEmpty) && (autos & kAutoIdle) && !(work & kWorkBusy); });
    if (!idle) __log_print_error("wait i2c idle timeout!auto_status: 0x%x, work_status: 0x%x", autos, work);
    if (Aborted("int_raw_status", false)) return -1;
    return idle ? 0 : -1;
}

int HI3531ASOC_MCU::hi_i2c_wait_txfifo_notfull() {
    unsigned int autos = 0;
    bool ready = Poll([&] { autos = readl(kAutoStatus); }, [&] { return (autos & kAutoTxNotFull) != 0; });
    if (!ready) __log_print_error("wait timeout, auto_status: 0x%x!", autos);
    if (Aborted("int_raw_status", true)) return -1;
    return ready ? 0 : -1;
}

int HI3531ASOC_MCU::hi_i2c_wait_rxfifo_notempty() {
    unsigned int autos = 0;
    if (Poll([&] { autos = readl(kAutoStatus); }, [&] { return (autos & kAutoRxNotEmpty) != 0; })) return 0;
    __log_print_error("wait timeout! auto_status: 0x%x", autos);
    Aborted("int_raw_satatus", true);  // this message has always been spelled so
    return -1;
}

int HI3531ASOC_MCU::WaitUntilI2cIdle() {
    for (unsigned int busy = 0; readl(kWorkStatus) & kWorkBusy;)
        if (++busy >= kPollLimit) return 1;
    return 0;
}

// Received bytes that nobody read would be taken for the next reply.
void HI3531ASOC_MCU::DrainRxFifo() {
    readl(kWorkStatus);
    unsigned int level = readl(kRxLevel);
    if (!level) return;
    __log_print_debug("Clearing I2C FIFO...");
    for (int pass = 0; level && pass < kMaxDrainPasses; ++pass) {
        readl(kData);
        readl(kWorkStatus);
        level = readl(kRxLevel);
    }
}

// Setting the target and queuing the bytes is the whole transfer: the
// controller adds start and stop itself.
bool HI3531ASOC_MCU::hi_i2c_write_bytes(unsigned char addr, unsigned char* buf, unsigned int n) {
    if (Unmapped(mRegs, __FUNCTION__)) return false;
    if (hi_i2c_wait_idle() != 0) {
        __log_print_error("wait i2c idle time out.");
        return false;
    }
    writel(addr >> 1, kTarget);
    for (unsigned int i = 0; i < n; ++i) writel(buf[i], kData);
    if (hi_i2c_wait_txfifo_notfull() != 0) return false;
    __mcu_details__::MySleep(kSettleMs);
    return true;
}

bool HI3531ASOC_MCU::hi_i2c_read_bytes(unsigned char addr, unsigned char* buf, unsigned int n) {
    if (Unmapped(mRegs, __FUNCTION__)) return false;
    if (n > kMaxRead) {
        __log_print_error("hi_i2c_read_bytes overflow, %d", n);
        n = kMaxRead;
    }
    DrainRxFifo();
    if (hi_i2c_wait_idle() != 0) {
        __log_print_error("wait i2c idle time out.");
        return false;
    }
    writel(addr >> 1, kTarget);
    for (unsigned int i = 0; i < n; ++i) writel(kReadCommand, kData);
    for (int check = 0; check < kLevelChecks && readl(kRxLevel) != n; ++check) __mcu_details__::MySleep(kSettleMs);
    unsigned int level = readl(kRxLevel);
    if (level != n) {
        __log_print_error("hi_i2c_read_bytes failed, (%d != %d)", level, n);
        // A refused read leaves no abort behind for the next transfer to fail
        // on, and a short one no bytes: every access writes before it reads,
        // and the idle wait takes a non-empty receive FIFO for a busy bus.
        Aborted("int_raw_status", false);
        DrainRxFifo();
        return false;
    }
    for (unsigned int i = 0; i < n; ++i) buf[i] = (unsigned char)(readl(kData) & 0xFF);
    return true;
}

bool HI3531ASOC_MCU::i2c_write_bytes(unsigned char addr, unsigned char* buf, unsigned int n) {
    return hi_i2c_write_bytes(addr, buf, n);
}

bool HI3531ASOC_MCU::i2c_read_bytes(unsigned char addr, unsigned char* buf, unsigned int n) {
    return hi_i2c_read_bytes(addr, buf, n);
}

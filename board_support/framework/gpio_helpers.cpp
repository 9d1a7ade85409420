/*
 * Drives GPIO banks through mappings of single 4-byte registers. GPIO keeps its direction and data
 * registers mapped from Create to Destroy, and its pin methods test the typed pointers mDir and
 * mData, which Create sets only after its last step has succeeded. GPIOButton writes its direction
 * once and keeps just the data window. The public fields must be set before Create, which computes
 * its addresses from them.
 */
#include "gpio_helpers.h"

#include "memmap.h"
#include "platform.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _helper_detail_ {

namespace {

const uint32_t kDirReg = 0x400;
const uint32_t kIntEnableReg = 0x410;
const uint32_t kIntClearReg = 0x41C;
const uint32_t kRegSize = 4;

// One store through a mapping held only for it; false when it cannot be mapped.
bool StoreOnce(uint32_t phys, uint32_t value) {
    void* reg = memmap(phys, kRegSize);
    if (!reg) return false;
    platform::write32(reg, value);
    memunmap(reg);
    return true;
}

// Both pointers are taken by reference so that the mapping and its typed alias become null
// together; a second call then returns at the first test.
void Unmap(void*& map, volatile uint32_t*& reg) {
    if (!map) return;
    memunmap(map);
    map = nullptr;
    reg = nullptr;
}

}  // namespace

GPIO::GPIO()
    : mBase(0),
      mMask(0),
      mDataOffset(0x3FC),
      mDirMap(nullptr),
      mDir(nullptr),
      mDataMap(nullptr),
      mData(nullptr) {}

GPIO::~GPIO() { Destroy(); }

bool GPIO::Create() {
    Destroy();  // a second Create starts afresh instead of leaking the first mappings
    const char* failure = nullptr;
    // The chain stops at the first step that fails, so failure names that step and the later
    // registers stay untouched. Interrupts go off before the pending ones are cleared; in the
    // other order an enabled pin could interrupt again between the two writes.
    if (!(mDirMap = memmap(mBase + kDirReg, kRegSize)))
        failure = "map dir address failed";
    else if (!(mDataMap = memmap(mBase + mDataOffset, kRegSize)))
        failure = "map data address failed";
    else if (!StoreOnce(mBase + kIntEnableReg, 0))  // no pin of the bank interrupts
        failure = "map 0x410 address failed";
    else if (!StoreOnce(mBase + kIntClearReg, 0xFF))  // nothing left pending
        failure = "map 0x41C address failed";
    if (failure) {
        __log_print_error("%s", failure);
        Destroy();
        return false;
    }
    mDir = static_cast<volatile uint32_t*>(mDirMap);
    mData = static_cast<volatile uint32_t*>(mDataMap);
    return true;
}

void GPIO::Destroy() {
    Unmap(mDataMap, mData);
    Unmap(mDirMap, mDir);
}

void GPIO::SetOutput() {
    // With mMask 0x04, a register holding 0x81 becomes 0x85 here, and SetInput turns it back into
    // 0x81.
    if (mDir)
        platform::write32(mDir, platform::read32(mDir) | mMask);
    else
        __log_print_error("SetOutput failed, NULL pointer");
}

void GPIO::SetInput() {
    if (mDir)
        platform::write32(mDir, platform::read32(mDir) & ~mMask);
    else
        __log_print_error("SetInput failed, NULL pointer");
}

void GPIO::Write(unsigned int value) {
    // The value is stored unshifted, because the window's address selects the pins: at offset 0x10
    // only bit 2 counts, so a high level needs 4, not 1.
    if (mData)
        platform::write32(mData, value);
    else
        __log_print_error("Write failed, NULL pointer");
}

GPIOButton::GPIOButton() : mBase(0), mDirValue(0), mDataOffset(0x3FC), mDataMap(nullptr), mData(nullptr) {}

GPIOButton::~GPIOButton() { Destroy(); }

bool GPIOButton::Create() {
    Destroy();  // a second Create starts afresh instead of leaking the first mapping
    if (!StoreOnce(mBase + kDirReg, mDirValue)) {
        __log_print_error("map dir address failed");
        return false;
    }
    if (!(mDataMap = memmap(mBase + mDataOffset, kRegSize))) {
        __log_print_error("map reg data address failed");
        return false;
    }
    mData = static_cast<volatile uint32_t*>(mDataMap);
    return true;
}

void GPIOButton::Destroy() { Unmap(mDataMap, mData); }

}  // namespace _helper_detail_

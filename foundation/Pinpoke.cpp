#include "Pinpoke.h"

#include "memmap.h"
#include "platform.h"

#define ZZ_LOG_TAG "Pinpoke"
#include "log_printers.h"

const uint32_t Pinpoke::kGroups;

static const uint32_t kBank0 = 0x12150000;
static const uint32_t kMaxMask = 0xFF;  // a wider mask would reach the registers above the data window
static const uint32_t kDirReg = 0x400;
static const uint32_t kIntEnableReg = 0x410;
static const uint32_t kIntClearReg = 0x41C;

// One store through a mapping held only for it; false when it cannot be mapped.
static bool store_once(uint32_t phys, uint32_t value) {
    void* p = memmap(phys, 4);
    if (!p) return false;
    platform::write32(p, value);
    memunmap(p);
    return true;
}

// Operations on an object without its mappings are reported and do nothing.
static bool usable(const volatile uint32_t* reg, const char* name, const char* function, int line) {
    if (!reg) __log_print_error("%s(%d): unexpected value, %s = NULL", function, line, name);
    return reg != nullptr;
}

Pinpoke::Pinpoke()
    : mGroup(0),
      mMask(0xFF),
      mBase(0),
      mDirMask(0),
      mDataOffset(0),
      mDirMap(nullptr),
      mDir(nullptr),
      mDataMap(nullptr),
      mData(nullptr) {}

Pinpoke::~Pinpoke() { Destroy(); }

bool Pinpoke::Create() {
    Destroy();  // a second Create starts afresh instead of leaking the first mappings
    if (mMask > kMaxMask) {
        __log_print_error("%s(%d): unexpected value, mMask = 0x%X", __FUNCTION__, __LINE__, mMask);
        return false;
    }
    if (mGroup >= kGroups) {
        __log_print_error("%s(%d): unexpected value, mGroup = %u", __FUNCTION__, __LINE__, mGroup);
        return false;
    }
    mBase = kBank0 + (mGroup << 16);
    mDirMask = mMask;
    mDataOffset = mMask * 4;
    __log_print_debug("GPIO[0x%X.0x%X]: 0x%X 0x%0X", mGroup, mMask, mDirMask, mDataOffset);

    const char* failure = nullptr;
    if (!(mDirMap = memmap(mBase + kDirReg, 4)))
        failure = "map dir address failed";
    else if (!(mDataMap = memmap(mBase + mDataOffset, 4)))
        failure = "map data address failed";
    // Whatever the mask: no pin of the group raises an interrupt, none is pending.
    else if (!store_once(mBase + kIntEnableReg, 0))
        failure = "map 0x410 address failed";
    else if (!store_once(mBase + kIntClearReg, 0xFF))
        failure = "map 0x41C address failed";
    if (failure) {
        __log_print_error("%s(%d): %s", __FUNCTION__, __LINE__, failure);
        Destroy();
        return false;
    }
    mDir = (volatile uint32_t*)mDirMap;
    mData = (volatile uint32_t*)mDataMap;
    return true;
}

void Pinpoke::Destroy() {
    if (mDataMap) {
        memunmap(mDataMap);
        mDataMap = nullptr;
        mData = nullptr;
    }
    if (mDirMap) {
        memunmap(mDirMap);
        mDirMap = nullptr;
        mDir = nullptr;
    }
}

void Pinpoke::SetOutput() {
    if (usable(mDir, "mDir", __FUNCTION__, __LINE__)) platform::write32(mDir, platform::read32(mDir) | mDirMask);
}

void Pinpoke::SetInput() {
    if (usable(mDir, "mDir", __FUNCTION__, __LINE__)) platform::write32(mDir, platform::read32(mDir) & ~mDirMask);
}

uint32_t Pinpoke::Dir() { return usable(mDir, "mDir", __FUNCTION__, __LINE__) ? platform::read32(mDir) : 0; }

uint32_t Pinpoke::Read() {
    return usable(mData, "mData", __FUNCTION__, __LINE__) ? platform::read32(mData) : 0xFFFFFFFF;
}

void Pinpoke::Write(uint32_t value) {
    if (usable(mData, "mData", __FUNCTION__, __LINE__)) platform::write32(mData, value);
}

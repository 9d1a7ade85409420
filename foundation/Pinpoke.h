#pragma once
#include <cstdint>

// Some pins of one SoC GPIO group, driven through the group's registers
// (PL061 layout: masked data window, direction, interrupt enable and clear).
// Set mGroup and mMask, Create, use, then Destroy (or let the destructor).
class Pinpoke {
public:
    // The SoC's GPIO groups, 0 to 23: the banks past them belong to other
    // blocks of the SoC, or to memory.
    static const uint32_t kGroups = 24;

    Pinpoke();
    virtual ~Pinpoke();
    Pinpoke(const Pinpoke&) = delete;
    Pinpoke& operator=(const Pinpoke&) = delete;

    // Maps the direction register and the mask's data window and quiets the
    // interrupts of the whole group. False, with nothing held, on failure or
    // on a group or mask out of range.
    bool Create();
    // Gives the mappings back; safe to call again.
    void Destroy();

    void SetOutput();  // the mask's pins become outputs, the others keep theirs
    void SetInput();   // the mask's pins become inputs
    uint32_t Dir();    // the whole direction register
    uint32_t Read();   // the pin levels; pins outside the mask read 0
    void Write(uint32_t value);  // each pin of the mask takes its own bit

    uint32_t mGroup;       // set before Create
    uint32_t mMask;        // pins to drive, 0x00 to 0xFF; set before Create
    uint32_t mBase;        // bank base
    uint32_t mDirMask;     // the direction bits that SetOutput/SetInput change
    uint32_t mDataOffset;  // mask x 4: the data window that reaches only the mask's pins
    void* mDirMap;
    volatile uint32_t* mDir;
    void* mDataMap;
    volatile uint32_t* mData;
};

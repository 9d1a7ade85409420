// Single-pin access to a SoC GPIO bank for the board packages: a bank base
// and a data-window offset chosen by the caller (PL061 layout: masked data
// window at 0x000-0x3FC, direction at 0x400, interrupt enable at 0x410,
// interrupt clear at 0x41C). Allocate, set the fields, Create; Destroy (or
// delete) gives the mappings back.
#pragma once
#include <cstdint>

namespace _helper_detail_ {

// Drives or senses the pins of mMask.
class GPIO {
public:
    GPIO();
    virtual ~GPIO();
    GPIO(const GPIO&) = delete;
    GPIO& operator=(const GPIO&) = delete;

    // Maps the direction register and the data window, switches every
    // interrupt of the bank off and clears the pending ones. False, with
    // nothing held, when a register cannot be mapped.
    bool Create();
    // Gives the mappings back; safe to call again and on an object never created.
    void Destroy();

    void SetOutput();  // the mask's pins become outputs, the others keep theirs
    void SetInput();   // the mask's pins become inputs
    void Write(unsigned int value);  // through the window: only the window's pins change

    uint32_t mBase;        // physical address of the bank
    uint32_t mMask;        // the pins this object drives
    uint32_t mDataOffset;  // the data window used, normally mMask x 4
    void* mDirMap;
    volatile uint32_t* mDir;
    void* mDataMap;
    volatile uint32_t* mData;
};

// A bank prepared for key input, its data window held mapped.
class GPIOButton {
public:
    GPIOButton();
    virtual ~GPIOButton();
    GPIOButton(const GPIOButton&) = delete;
    GPIOButton& operator=(const GPIOButton&) = delete;

    // Writes mDirValue to the direction register, then maps the data window.
    // A failure after the first step leaves the direction written.
    bool Create();
    // Gives the data window back; safe to call again.
    void Destroy();

    uint32_t mBase;        // physical address of the bank
    uint8_t mDirValue;     // written once to the whole direction register
    uint32_t mDataOffset;  // the data window held mapped
    void* mDataMap;
    volatile uint32_t* mData;
};

}  // namespace _helper_detail_

// The SoC's GPIO groups: masked data window, direction and interrupt
// registers of each bank (layout in gpio_layout.h).
#include "boardsim/gpio_layout.h"
#include "boardsim/sim_root.h"
#include "boardsim/soc_models.h"
#include "boardsim/trace.h"

namespace boardsim {

uint32_t* gpio::input_levels() {
    return static_cast<uint32_t*>(map_state("gpio_inputs", gpio::kGroups * sizeof(uint32_t)));
}

namespace {

using namespace gpio;

const uint32_t kPins = 0xFF;

// Another register of the bank's first page, from the cell of the one at off.
volatile uint32_t* word(volatile uint32_t* cell, uint32_t off, uint32_t other) { return cell - off / 4 + other / 4; }

class GpioGroups : public RegisterModel {
public:
    uint32_t read(uint32_t phys, volatile uint32_t* cell) override {
        uint32_t off = phys & (kBankSize - 1);
        if (off >= kDir) return *cell;
        // Outputs show the latch, inputs the outside level; pins outside the mask read 0.
        uint32_t dir = *word(cell, off, kDir);
        uint32_t* inputs = input_levels();
        uint32_t outside = inputs ? inputs[group_of(phys)] : 0;
        return ((*word(cell, off, kLatch) & dir) | (outside & ~dir)) & mask_of(off);
    }

    void write(uint32_t phys, uint32_t value, volatile uint32_t* cell) override {
        unsigned group = group_of(phys);
        uint32_t off = phys & (kBankSize - 1);
        if (off < kDir) {
            uint32_t mask = mask_of(off);
            volatile uint32_t* latch = word(cell, off, kLatch);
            *latch = (*latch & ~mask) | (value & mask);
            trace("gpio %u w data[0x%02X] 0x%02X", group, mask, value);
        } else if (off == kDir) {
            *cell = value & kPins;
            trace("gpio %u w dir 0x%02X", group, value);
        } else if (off == kIntEnable) {
            *cell = value & kPins;
            trace("gpio %u w ie 0x%02X", group, value);
        } else if (off == kIntClear) {
            *word(cell, off, kPending) &= ~value;
            trace("gpio %u w ic 0x%02X", group, value);
        } else {
            *cell = value;
            trace("gpio %u w +0x%03X 0x%02X", group, off, value);
        }
    }

private:
    static unsigned group_of(uint32_t phys) { return (phys - kBank0) / kBankSize; }
    static uint32_t mask_of(uint32_t data_off) { return data_off >> 2; }
};

}  // namespace

RegisterModel& gpio_model() {
    static GpioGroups model;
    return model;
}

}  // namespace boardsim

/*
 * Lets a test stand in for what surrounds the pins: it sets outside levels in the shared input
 * words, and reads or seeds the bank registers through phys_peek and phys_poke. A group out of
 * range aborts.
 */
#include "boardsim/gpio_backdoor.h"

#include <cstdlib>

#include "boardsim/backdoor.h"
#include "boardsim/gpio_layout.h"

namespace boardsim {

using namespace gpio;

namespace {

uint32_t reg(unsigned group, uint32_t off) {
    if (group >= kGroups) abort();
    return phys_peek(bank(group) + off);
}

}  // namespace

void gpio_set_input(unsigned group, unsigned pin, bool high) {
    uint32_t* levels = input_levels();
    if (!levels || group >= kGroups) abort();
    levels[group] = high ? levels[group] | (1u << pin) : levels[group] & ~(1u << pin);
}

int gpio_driven_level(unsigned group, unsigned pin) {
    // A set direction bit means output: with direction and latch both 0x08, pin 3 gives 1 and pin
    // 2 gives -1.
    if (!(reg(group, kDir) >> pin & 1)) return -1;
    return (int)(reg(group, kLatch) >> pin & 1);
}

uint32_t gpio_direction(unsigned group) { return reg(group, kDir); }
uint32_t gpio_interrupt_enable(unsigned group) { return reg(group, kIntEnable); }
uint32_t gpio_pending(unsigned group) { return reg(group, kPending); }

void gpio_seed(unsigned group, uint32_t direction, uint32_t interrupt_enable, uint32_t pending) {
    if (group >= kGroups) abort();
    phys_poke(bank(group) + kDir, direction);
    phys_poke(bank(group) + kIntEnable, interrupt_enable);
    phys_poke(bank(group) + kPending, pending);
}

}  // namespace boardsim

// The test side of the simulated GPIO groups (groups 0 to 23).
#pragma once
#include <cstdint>

namespace boardsim {

// The level that the outside world puts on a pin; seen while it is an input.
void gpio_set_input(unsigned group, unsigned pin, bool high);

// The level that an output pin drives (0 or 1), or -1 while it is an input.
int gpio_driven_level(unsigned group, unsigned pin);

// A group's registers as the hardware holds them.
uint32_t gpio_direction(unsigned group);
uint32_t gpio_interrupt_enable(unsigned group);
uint32_t gpio_pending(unsigned group);

// Sets a group's registers as earlier software and pin events left them.
void gpio_seed(unsigned group, uint32_t direction, uint32_t interrupt_enable, uint32_t pending);

}  // namespace boardsim

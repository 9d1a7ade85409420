/*
 * Copies the LEDs of a property record into MCU slot order, both overloads sharing one template
 * with their own order table.
 */
#include "led_slots.h"

#include <cstddef>
#include <cstring>

namespace _board_detail_ {

// Entries are source indices, not destinations: slot 4 takes property LED 9, while property LED 4
// lands in slot 8.
const uint8_t kBacklightOrder[13] = {0, 1, 2, 3, 9, 10, 11, 12, 4, 5, 6, 7, 8};
const uint8_t kFiveLEDOrder[5] = {0, 4, 3, 1, 2};

namespace {

template <typename Property, size_t Count, size_t Width>
void Arrange(const Property& property, const uint8_t (&order)[Count], uint8_t (&slots)[Count][Width]) {
    // With differing widths the memcpy below would cut LEDs short or read beyond them.
    static_assert(sizeof property.led[0] == Width, "slots as wide as the property's LEDs");
    for (size_t j = 0; j < Count; ++j) memcpy(slots[j], property.led[order[j]].value, Width);
}

}  // namespace

void ArrangeLEDs(const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& property, uint8_t (&slots)[13][8]) {
    Arrange(property, kBacklightOrder, slots);
}

void ArrangeLEDs(const TARN_PROPERTY_WREN4SDI_LED_IN& property, uint8_t (&slots)[5][5]) {
    Arrange(property, kFiveLEDOrder, slots);
}

}  // namespace _board_detail_

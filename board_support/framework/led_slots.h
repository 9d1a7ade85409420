// The orders in which the LED property records reach the MCU's LED slots.
#pragma once
#include <cstdint>

#include "board_records.h"

namespace _board_detail_ {

// MCU slot j holds property LED kBacklightOrder[j].
extern const uint8_t kBacklightOrder[13];
// MCU slot j holds property LED kFiveLEDOrder[j].
extern const uint8_t kFiveLEDOrder[5];

// The thirteen 8-byte LEDs of the backlight property, in MCU slot order.
void ArrangeLEDs(const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN& property, uint8_t (&slots)[13][8]);
// The five 5-byte LEDs of the LED property, in MCU slot order.
void ArrangeLEDs(const TARN_PROPERTY_WREN4SDI_LED_IN& property, uint8_t (&slots)[5][5]);

}  // namespace _board_detail_

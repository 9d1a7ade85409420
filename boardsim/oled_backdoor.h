// The test side of the OLED panel controller (device 0x62).
#pragma once
#include <cstdint>
#include <vector>

namespace boardsim {

// The packets the controller received, oldest first (the last 64 at most).
std::vector<std::vector<uint8_t>> oled_packets();
void clear_oled_packets();

// A property's data, as a set packet leaves it; empty when never set.
void set_oled_property(uint8_t index, uint8_t channel, const std::vector<uint8_t>& data);
std::vector<uint8_t> oled_property(uint8_t index, uint8_t channel);

}  // namespace boardsim

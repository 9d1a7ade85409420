// The LED state cache of the boards whose LEDs the daemon's tick writes:
// the setters change only the wanted state (s_NextLEDStates of the package),
// and Idle sends it when it differs from what was sent last (s_LEDStates).
#pragma once
#include <cstddef>
#include <cstdint>

namespace _board_detail_ {

// Whether the wanted state differs from the one sent; when it does, logs
// "LED states changed...." and one line per LED (bytes 0, 2, 3, 4, 5 of an
// 8-byte LED, bytes 0 to 4 of a 5-byte one).
bool LEDStatesChanged(const uint8_t* next, const uint8_t* sent, size_t size, size_t ledWidth);

// Writes the whole wanted state at the LED block's register offset through
// the daemon's MCU object, then counts it as sent, also after a failed write
// (logged with where), so that a failed flush is not repeated until the
// wanted state changes again.
void FlushLEDStates(const uint8_t* next, uint8_t* sent, size_t size, int offset, const char* where);

}  // namespace _board_detail_

// A simulated board as it leaves the factory, whichever way its root is made
// (on first use, by simroot, by a test): the root's layout and the devices
// that the board line fits.
#pragma once
#include <cstdint>
#include <string>

namespace boardsim {

// The root's layout: /etc/board_info holding these lines (a board line and,
// optionally, a sub-board line), and the directories where the daemon binds
// its socket and opens its devices. False when a file cannot be written.
bool lay_out_root(const std::string& dir, const std::string& board_info);

// The layout, and the devices of the board with this code: an EEPROM on each
// EDID port, holding a plausible EDID of its own; on a board of TP2823
// decoders, their two files of detected modes and lost inputs, holding what
// the driver reports without them (nothing detected, no camera). The number
// of EDID memories fitted, -1 when the root cannot be written.
int fit_board(const std::string& dir, const std::string& board_info, uint32_t board);

}  // namespace boardsim

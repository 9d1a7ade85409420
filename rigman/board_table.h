// The daemon's board dispatch: one row per board code that has a board
// package, with the package functions the daemon calls.
#pragma once
#include <cstdint>
#include <vector>

#include "HI3531ASOC_MCU.h"
#include "TARNBase.h"

namespace __rigman_detail__ {

struct board_row {
    uint32_t board;  // TARN_BOARD_TYPE
    void (*run)(HI3531ASOC_MCU& mcu);
    void (*stop)();
    void (*idle)();  // null: nothing to do on the tick
    bool (*get_all_formats)(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
};

// Whether the daemon serves the board of this code: it has a package.
bool board_has_package(uint32_t code);

// Whether the daemon drives an MCU on this board (the TVI board has none, and
// its row's functions leave the MCU object alone).
bool board_has_mcu(uint32_t code);

// Creates the MCU object and brings the board of TARN_BOARD_TYPE up; false
// when the board has no package. A start that read no version says so, last.
bool daemon_start();
// After an MCU or FPGA update that answered 0: in a daemon whose start read no
// version, a line that says to start the daemon again where a new start can
// read one.
enum class update_of { mcu_firmware, fpga };
void daemon_warn_after_update(update_of updated);
// Stops the board and destroys the MCU object.
void daemon_stop();
// The board's idle work of one tick.
void daemon_idle();
// All input formats, one per input; empty when the MCU runs no application.
// False when the board could not be read.
bool daemon_get_formats(std::vector<TARNInputFormat>& formats);

}  // namespace __rigman_detail__

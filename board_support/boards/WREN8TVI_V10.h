// WREN8TVI_V10: eight TVI camera inputs on two TP2823 decoders of four
// channels each, driven through the decoders' kernel driver; the board has no
// MCU. Input i is chip chip_base + i / 4, channel i % 4.
#pragma once
#include <vector>

#include "TARNBase.h"
#include "tp2802_ioctl.h"

namespace _wren8tvi_v10_detail_ {

extern int fd_tp2802;  // the driver's descriptor; -1 when not open
extern int chip_base;  // the first of the board's two chips: 0 to 2
// The mode last pushed to the driver, per input; mode 7 until a detection differs.
extern tp2802::video_mode_record video_modes[8];

// Opens the driver, clears every decoder chip's registers 0x4D and 0x4E and
// sets those of the board's two chips; failures are logged only. A chip base
// from the environment outside 0 to 2 is logged as an error and 0 is used.
void Start();
void Stop();
// The eight inputs; a detected mode that differs from the one last pushed is
// pushed to the driver. Always true.
bool OnGetAllFormats(std::vector<TARNInputFormat>& formats);
// One decoder register (chip and channel as their low bytes); false after a
// failed request, *value then untouched.
bool WriteReg(int chip, int channel, int reg, int value);
bool ReadReg(int chip, int channel, int reg, int* value);
// Register 2 of every channel of the two chips, read twice, at DEBUG.
void DumpDebugRegisters();

}  // namespace _wren8tvi_v10_detail_

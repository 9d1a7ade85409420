// WREN2_V10: two SDI inputs and the SDI output rate.
#pragma once
#include <vector>

#include "TARNBase.h"
#include "mcu_resolution.h"

class HI3531ASOC_MCU;

namespace _wren2_v10_detail_ {

using _board_detail_::RESOLUTION;

void Run(HI3531ASOC_MCU& mcu);  // output rate for 60 frames per second
void Stop();
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
void ParseMCUResolution(int input, const RESOLUTION& record, TARNInputFormat& format);
bool SetSDIVOFPS(HI3531ASOC_MCU& mcu, int fps);  // 1 at 30 frames per second or less, else 0

}  // namespace _wren2_v10_detail_

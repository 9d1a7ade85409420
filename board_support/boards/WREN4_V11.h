// WREN4_V11: a first-generation four-input HDMI board that takes its 25 LED
// bytes as they come.
#pragma once
#include <vector>

#include "TARNBase.h"
#include "WREN4HDMI.h"
#include "board_records.h"

class HI3531ASOC_MCU;

namespace _wren4_v11_detail_ {

// Registers 0 to 43, as the WREN4HDMI first generation has them.
using _wren4hdmi_detail_::_mcu_info_t;
using _wren4hdmi_detail_::_mcu_resolution_t;
using ::TARN_PROPERTY_WREN4_LED_VALUE;

void Run(HI3531ASOC_MCU& mcu);
void Stop();
// Inputs 0-3 from records 2, 0, 1, 3.
bool OnGetAllFormats(HI3531ASOC_MCU& mcu, std::vector<TARNInputFormat>& formats);
void ParseMCUResolution(int input, const _mcu_resolution_t& record, TARNInputFormat& format);
bool SetLEDStatus(HI3531ASOC_MCU& mcu, const TARN_PROPERTY_WREN4_LED_VALUE& in);  // unchanged at 44

}  // namespace _wren4_v11_detail_

// Register values that several board families compute alike.
#pragma once

namespace _board_detail_ {

// How a board codes its SDI output rate.
enum class SDIRate {
    FourStep,  // above 50 -> 0, 31-50 -> 1, 26-30 -> 2, 25 and below -> 3
    LowRate,   // 30 and below -> 1, else 0
};

// Logs the requested rate and gives the byte of the board's output-rate register.
unsigned char SDIVOFPSByte(SDIRate coding, int fps);

// The noise-gate byte of a level (0 off, 1-7, 8-15) and a mode (3 at the most),
// sent as its low 8 bits.
unsigned char NoiseGateByte(int level, int mode);

}  // namespace _board_detail_

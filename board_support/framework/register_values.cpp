#include "register_values.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _board_detail_ {

unsigned char SDIVOFPSByte(SDIRate coding, int fps) {
    __log_print_debug("SDI VO FPS = %d", fps);
    if (coding == SDIRate::LowRate) return fps <= 30 ? 1 : 0;
    if (fps > 50) return 0;
    if (fps > 30) return 1;
    if (fps > 25) return 2;
    return 3;
}

// Unsigned arithmetic wraps where int would overflow for the largest levels,
// and its low 8 bits are those of the int sum.
unsigned char NoiseGateByte(int level, int mode) {
    unsigned int b = 0;
    if (level >= 1 && level <= 7) b += (unsigned int)(level + 7) * 4u;
    if (level > 7) b += ((unsigned int)level - 8u) * 4u;
    b += (unsigned int)(mode <= 3 ? mode : 3);
    if (level != 0) b += 0xC0u;
    return static_cast<unsigned char>(b);
}

}  // namespace _board_detail_

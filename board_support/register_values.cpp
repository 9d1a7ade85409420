/*
 * Packs settings into single register bytes by arithmetic alone.
 */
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

// Level 3 with mode 2 gives (3 + 7) * 4 + 2 + 0xC0 = 0xEA; level 8 restarts the level part at 0,
// giving 0xC2.
unsigned char NoiseGateByte(int level, int mode) {
    int b = 0;
    if (level >= 1 && level <= 7) b += (level + 7) * 4;
    if (level > 7) b += (level - 8) * 4;
    b += mode <= 3 ? mode : 3;
    if (level != 0) b += 0xC0;
    return static_cast<unsigned char>(b);
}

}  // namespace _board_detail_

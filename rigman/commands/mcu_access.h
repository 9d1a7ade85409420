// The daemon's own routines over the MCU object: version bytes cached at
// Create, and the register dump of the boards that want one on format events.
#pragma once
#include "HI3531ASOC_MCU.h"

namespace __rigman_detail__ {

// out[0..2]: the application firmware version (0.0.0: none was read),
// out[3]: the boot loader version; as mcu read them at Create, no bus traffic.
void GetMCUROMVersion(HI3531ASOC_MCU& mcu, unsigned char* out);

// On the LYNX40 boards: the date and 20 register-file bytes from 0x55, at
// DEBUG. Nothing on the others.
void mcu_debug();

}  // namespace __rigman_detail__

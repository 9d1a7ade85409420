// The one MCU driver object of the program, built before main. Only the
// daemon starts it (Create) and stops it (Destroy).
#pragma once
#include "HI3531ASOC_MCU.h"

namespace __rigman_detail__ {

extern HI3531ASOC_MCU s_mcu;

}  // namespace __rigman_detail__

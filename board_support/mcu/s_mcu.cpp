#include "s_mcu.h"

namespace __rigman_detail__ {

HI3531ASOC_MCU s_mcu;

}  // namespace __rigman_detail__

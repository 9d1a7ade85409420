/*
 * Takes the MCU driver's tracing switch from the environment in _init_, so tracing stays off until
 * that call, and gives the driver its millisecond wait.
 */
#include "mcu_details.h"

#include "ZzUtils.h"
#include "platform.h"

#define ZZ_LOG_TAG "HI3531ASOC_MCU"
#include "log_printers.h"

namespace __mcu_details__ {

bool TARN_MCU_DEBUG = false;

void _init_() {
    TARN_MCU_DEBUG = ZzUtils::GetEnvFlag("TARN_MCU_DEBUG", false);
    if (TARN_MCU_DEBUG) __log_print_debug("TARN_MCU_DEBUG");
}

void _uninit_() {}

void MySleep(int ms) { platform::sleep_us((unsigned long)ms * 1000); }

}  // namespace __mcu_details__

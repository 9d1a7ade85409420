#pragma once

namespace __mcu_details__ {

// Extra tracing of the MCU driver, from TARN_MCU_DEBUG.
extern bool TARN_MCU_DEBUG;

void _init_();
void _uninit_();

// Every delay of the MCU driver.
void MySleep(int ms);

}  // namespace __mcu_details__

// The SoC's temperature sensor: programmed at start-up of every rigman
// process, read by the daemon on request 0x123.
#pragma once
#include <cstdint>

#include "command.h"

namespace __rigman_detail__ {

// The mapped result register; null when unmapped.
extern volatile uint32_t* tsensor_R0114;

// Programs the sensor and maps its result register.
void _init_();
void _uninit_();

// Degrees Celsius in whole steps from -40 to 139; NaN when the result
// register is not mapped.
double get_tsensor_temperature();

namespace on_tarn_tsensor_detect {

bool on_parse(req_t& req, resp_t& resp);
bool on_req(req_t& req, resp_t& resp);
bool on_resp(req_t& req, resp_t& resp);

}  // namespace on_tarn_tsensor_detect
}  // namespace __rigman_detail__

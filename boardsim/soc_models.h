// The register-block models of the SoC map, one accessor each.
#pragma once
#include "boardsim/register_model.h"

namespace boardsim {

RegisterModel& tsensor_model();
RegisterModel& gpio_model();
RegisterModel& i2c_controller_model();
RegisterModel& pinmux_model();

}  // namespace boardsim

// "/dev/i2c-0": the kernel's I2C driver on the board's bus.
#pragma once
#include "boardsim/devices.h"

namespace boardsim {

std::unique_ptr<DeviceNode> open_i2c_dev_node();

// Fault: the requests (numbers) that fail with EIO.
extern const char* const kI2cDevIoctlFails;

}  // namespace boardsim

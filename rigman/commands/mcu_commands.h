// The MCU access commands: board identity and MCU versions, the MCU's
// hardware-version and storage bytes, its EDID self-update, one MCU output
// line, the FPGA's device id, the fan speed, and raw access to the MCU
// register file, to any device on the bus and to any device behind the MCU's
// tunnel. Every executor keeps the connection.
#pragma once
#include "command.h"

namespace __rigman_detail__ {

RIGMAN_COMMAND(on_board_type)
RIGMAN_COMMAND(on_mcu_version)
RIGMAN_COMMAND(on_mcu_set_hwver)
RIGMAN_COMMAND(on_mcu_hwver)
RIGMAN_COMMAND(on_mcu_update_edid)
RIGMAN_COMMAND(on_mcu_gpio_out)
RIGMAN_COMMAND(on_mcu_get_xo3_device_id)
RIGMAN_COMMAND(on_mcu_i2c_access)
RIGMAN_COMMAND(on_mcu_set_fan_speed)
RIGMAN_COMMAND(on_xxx_mcu_read)
RIGMAN_COMMAND(on_xxx_mcu_write)
RIGMAN_COMMAND(on_xxx_mcu_set_storage)
RIGMAN_COMMAND(on_xxx_mcu_get_storage)
RIGMAN_COMMAND(on_xxx_read)
RIGMAN_COMMAND(on_xxx_write)

}  // namespace __rigman_detail__

// The MCU access commands: board identity and MCU versions, the MCU's
// hardware-version and storage bytes, its EDID self-update, one MCU output
// line, the FPGA's device id, the fan speed, and raw access to the MCU
// register file, to any device on the bus and to any device behind the MCU's
// tunnel. Every executor keeps the connection.
#pragma once
#include "command.h"

#define RIGMAN_MCU_COMMAND(name)             \
    namespace name {                         \
    bool on_parse(req_t& req, resp_t& resp); \
    bool on_req(req_t& req, resp_t& resp);   \
    bool on_resp(req_t& req, resp_t& resp);  \
    }

namespace __rigman_detail__ {

RIGMAN_MCU_COMMAND(on_board_type)
RIGMAN_MCU_COMMAND(on_mcu_version)
RIGMAN_MCU_COMMAND(on_mcu_set_hwver)
RIGMAN_MCU_COMMAND(on_mcu_hwver)
RIGMAN_MCU_COMMAND(on_mcu_update_edid)
RIGMAN_MCU_COMMAND(on_mcu_gpio_out)
RIGMAN_MCU_COMMAND(on_mcu_get_xo3_device_id)
RIGMAN_MCU_COMMAND(on_mcu_i2c_access)
RIGMAN_MCU_COMMAND(on_mcu_set_fan_speed)
RIGMAN_MCU_COMMAND(on_xxx_mcu_read)
RIGMAN_MCU_COMMAND(on_xxx_mcu_write)
RIGMAN_MCU_COMMAND(on_xxx_mcu_set_storage)
RIGMAN_MCU_COMMAND(on_xxx_mcu_get_storage)
RIGMAN_MCU_COMMAND(on_xxx_read)
RIGMAN_MCU_COMMAND(on_xxx_write)

}  // namespace __rigman_detail__

#undef RIGMAN_MCU_COMMAND

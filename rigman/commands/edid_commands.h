// The EDID EEPROMs of the HDMI inputs, one per port, all at 7-bit 0x50
// behind the MCU's tunnel; an MCU output line per port connects its EEPROM.
// "--mcu_check_edid" reads a port's 256 bytes, "--mcu_burn_edid" writes a
// 256-byte file into it.
#pragma once
#include "command.h"

namespace __rigman_detail__ {

// The select line (group, pin) of each port, the EEPROM address and the port
// count of this board; false on a board without EDID ports.
bool get_hdmi_edid_port_info(int* groups, int* pins, int& address, int& count);

namespace on_mcu_check_edid {
bool on_parse(req_t& req, resp_t& resp);
bool on_req(req_t& req, resp_t& resp);
bool on_resp(req_t& req, resp_t& resp);
}  // namespace on_mcu_check_edid

namespace on_mcu_burn_edid {
bool on_parse(req_t& req, resp_t& resp);
bool on_req(req_t& req, resp_t& resp);
bool on_resp(req_t& req, resp_t& resp);
}  // namespace on_mcu_burn_edid

}  // namespace __rigman_detail__

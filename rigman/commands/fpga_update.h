// The FPGA flash update: "--mcu_burn_fpga_image" makes the daemon stream a
// MachXO3 bitstream to the MCU, which programs the FPGA's configuration
// flash; progress goes to "/var/xo3_progress.log".
#pragma once
#include "command.h"

namespace __rigman_detail__ {

// Checks the image, then updates the flash with its configuration data.
bool UpdateXO3(unsigned char* data, unsigned int len);

// The length of the configuration data: up to and with the first all-0xFF
// 16-byte block at a multiple of 16; 0 when the preamble is wrong, there is
// no such block, or it is the image's last 16 bytes.
unsigned int CheckXO3Binary(unsigned char* data, unsigned int len);

// The update loop over len bytes of configuration data; true once the end
// mark has been sent.
bool UpdateXO3_l(unsigned char* data, unsigned int len);

namespace on_mcu_burn_fpga_image {
bool on_parse(req_t& req, resp_t& resp);
bool on_req(req_t& req, resp_t& resp);
bool on_resp(req_t& req, resp_t& resp);
}  // namespace on_mcu_burn_fpga_image

}  // namespace __rigman_detail__

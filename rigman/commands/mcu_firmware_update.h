// The MCU firmware update: "--mcu_burn_image" makes the daemon switch the MCU
// into its boot loader, program a new application image from a file page by
// page over the boot loader's port (0x6C), and start the new application.
#pragma once
#include "command.h"

namespace __rigman_detail__ {

// The boot loader's single-byte commands and their replies.
extern unsigned char UpdateAP_Tx[64];
extern unsigned char UpdateAP_Rx[64];

// The whole update from the image file at path: 0 when the new application
// answers (and its flash verified, on the boards that verify), else the step
// that failed: 1 no idle boot loader, 2 no usable image, 3 erase time-out,
// 4 the erase command was not taken, 5 page write failed, 6 the flash's
// checksum is not the image's (the rest of the update ran all the same), 8 the
// application does not answer, 9 the boot loader stayed busy.
int UpdateAPROM(const char* path);

// One page of len bytes (at most 512): 0 programmed, 1 or 2 the boot loader's
// failure status B or A, 3 no known status, 10 a packet not acknowledged.
int UpdateOnePage(unsigned int page, unsigned char* data, unsigned int len);

// 0 when the boot loader gives its idle answer, 1 when it did not in 6 tries.
int CheckLD_ROM_Idle();

// Asks the running application to start its boot loader; stores the boot
// loader's version, or 0, through ldrom_version.
void Jump2LDROM(unsigned char* ldrom_version);

namespace on_mcu_burn_image {
bool on_parse(req_t& req, resp_t& resp);
bool on_req(req_t& req, resp_t& resp);
bool on_resp(req_t& req, resp_t& resp);
}  // namespace on_mcu_burn_image

}  // namespace __rigman_detail__

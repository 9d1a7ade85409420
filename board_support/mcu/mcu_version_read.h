// What the MCU's version read saw beside the versions it leaves in the MCU
// object. It leaves 0.0.0 in two ways: no application answered its
// identification (the MCU sits in its boot loader or in its FPGA update loop),
// or the application answered as itself and then gave no version the read
// takes.
#pragma once

namespace __mcu_details__ {

struct VersionRead {
    bool application;        // the application answered its identification
    bool replied;            // and answered the version query at least once
    unsigned char reply[3];  // the version of its last such answer
};

// What the program's last version read (HI3531ASOC_MCU::GetMCUROMVersion) saw.
const VersionRead& last_version_read();

}  // namespace __mcu_details__

// The MCU boot loader: its port (an opcode written, the answer read back once
// ready) and its busy byte, which reads 0 once the answer is ready. It answers
// only while the MCU runs it instead of the application. Its queries are here,
// the programming of the application flash in mcu_flash_programming.cpp.
#include "board_support/mcu/mcu_firmware.h"
#include "boardsim/maintenance_models.h"
#include "boardsim/mcu_model.h"
#include "boardsim/sim_clock.h"

namespace boardsim {

namespace {

const uint8_t kIdleQuery = 0xAC;
const uint8_t kInformationQuery = 0xA8;

// Information block: version, a free byte, the marker; the configuration,
// checksum and length of the programmed application follow.
void run_command(McuState& s, const uint8_t* command, size_t n) {
    switch (command[0]) {
        case kIdleQuery:
            post_answer(s.loader, boot_loader_busy() ? kBusyAnswer : __mcu_firmware__::kIdleAnswer, 3,
                        kLoaderAnswerDelayUs);
            break;
        case kInformationQuery: {
            uint8_t info[20] = {s.version[6], 0, __mcu_firmware__::kInformationMarker[0],
                                __mcu_firmware__::kInformationMarker[1]};
            programming_information(info + 4);
            post_answer(s.loader, info, sizeof info, kLoaderAnswerDelayUs);
            break;
        }
        default:
            run_programming_command(s, command, n);
    }
}

class BusyByte : public I2cDevice {
public:
    bool start(bool) override { return !mcu_runs_application(); }
    uint8_t receive() override { return now_us() < mcu_state().loader.ready_at_us ? 1 : 0; }
};

}  // namespace

I2cDevice& mcu_boot_loader_port() {
    static MailboxDevice device(false, &McuState::loader, run_command);
    return device;
}

I2cDevice& mcu_boot_loader_busy() {
    static BusyByte device;
    return device;
}

}  // namespace boardsim

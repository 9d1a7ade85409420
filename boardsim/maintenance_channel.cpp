// The MCU application's command channel with what the maintenance commands
// add to the mailbox of tunnel frames: while the FPGA update loop runs it
// owns the channel; otherwise frames pass the EDID relay as they arrive, and
// a read may complete the hand-over to the boot loader.
#include <vector>

#include "boardsim/maintenance_models.h"

namespace boardsim {

namespace {

class MaintenanceChannel : public I2cDevice {
public:
    explicit MaintenanceChannel(I2cDevice& mailbox) : mailbox_(mailbox) {}

    bool start(bool read) override {
        read_ = read;
        in_loop_ = fpga_update_active();
        acked_ = true;
        if (!in_loop_) {
            relay_.begin();
            return mailbox_.start(read);
        }
        written_.clear();
        status_pos_ = 0;
        return mcu_runs_application();
    }

    void send(uint8_t byte) override {
        if (in_loop_) {
            written_.push_back(byte);
            return;
        }
        mailbox_.send(byte);
        acked_ = relay_.relay(byte);
    }

    bool acknowledged() override { return acked_; }

    uint8_t receive() override { return in_loop_ ? fpga_update_status(status_pos_++) : mailbox_.receive(); }

    void stop() override {
        if (in_loop_) {
            if (!read_) fpga_update_write(written_.data(), written_.size());
            return;
        }
        mailbox_.stop();
        relay_.end(mcu_state());
        if (read_) hand_over_after_read(mcu_state());
    }

private:
    I2cDevice& mailbox_;
    EdidRelay relay_;
    std::vector<uint8_t> written_;
    size_t status_pos_ = 0;
    bool read_ = false;
    bool in_loop_ = false;
    bool acked_ = true;
};

}  // namespace

I2cDevice& maintenance_channel(I2cDevice& mailbox) {
    static MaintenanceChannel channel(mailbox);
    return channel;
}

}  // namespace boardsim

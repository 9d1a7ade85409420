// The SoC's I2C driver as "/dev/i2c-0" offers it: I2C_SLAVE_FORCE takes the
// device in the 8-bit form, the driver's register- and data-width requests
// take 0 (8 bits; the only width modelled). With 8-bit registers, a write
// sends the buffer as one transfer, and a read sends the register number
// found in the buffer's first byte, then reads the register's bytes into it.
#include "boardsim/i2c_dev_node.h"

#include <cerrno>

#include "boardsim/faults.h"
#include "boardsim/i2c_bus.h"
#include "boardsim/trace.h"

namespace boardsim {

const char* const kI2cDevIoctlFails = "i2c_dev_ioctl_fails";

namespace {

const unsigned long kI2cSlaveForce = 0x706;
const unsigned long kI2c16BitReg = 0x709;
const unsigned long kI2c16BitData = 0x70A;

class I2cDevNode : public DeviceNode {
public:
    int ioctl(unsigned long request, void* arg) override {
        unsigned long value = (unsigned long)arg;
        trace("ioctl /dev/i2c-0 0x%lX 0x%lX", request, value);
        for (unsigned long failing : fault_numbers(kI2cDevIoctlFails))
            if (failing == request) return fail(EIO);
        switch (request) {
            case kI2cSlaveForce:
                if (value > 0xFF) return fail(EINVAL);
                addr7_ = (uint8_t)(value >> 1);
                return 0;
            case kI2c16BitReg:
            case kI2c16BitData:
                return value == 0 ? 0 : fail(EINVAL);
            default:
                return fail(ENOTTY);
        }
    }

    ssize_t write(const void* buf, size_t n) override {
        if (!i2c_write(addr7_, static_cast<const uint8_t*>(buf), n)) return fail(EIO);
        return (ssize_t)n;
    }

    ssize_t read(void* buf, size_t n) override {
        uint8_t* bytes = static_cast<uint8_t*>(buf);
        if (n == 0) return 0;
        if (!i2c_write(addr7_, bytes, 1) || i2c_read(addr7_, bytes, n) != (ssize_t)n) return fail(EIO);
        return (ssize_t)n;
    }

private:
    static int fail(int error) {
        errno = error;
        return -1;
    }

    uint8_t addr7_ = 0;
};

}  // namespace

std::unique_ptr<DeviceNode> open_i2c_dev_node() { return std::make_unique<I2cDevNode>(); }

}  // namespace boardsim

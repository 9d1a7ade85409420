// The board's I2C bus: its devices by address and the transfers that a
// master (the SoC controller model, the "/dev/i2c-0" node) runs on it. Every
// transfer passes through I2cTransfer, which traces it and applies the bus
// faults. Addresses are 7-bit here; traces and fault names use the 8-bit form
// that the programs use.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/types.h>

namespace boardsim {

// A device on the bus: told of each transfer's start (and may not
// acknowledge it), then given or asked for bytes (and may not acknowledge a
// byte given), then told of the stop.
class I2cDevice {
public:
    virtual ~I2cDevice() = default;
    virtual bool start(bool read) = 0;
    virtual void send(uint8_t byte) { (void)byte; }
    // Whether the device acknowledged the byte it was just sent.
    virtual bool acknowledged() { return true; }
    virtual uint8_t receive() { return 0xFF; }
    virtual void stop() {}
};

// One transfer from start to stop; the stop writes its trace line.
class I2cTransfer {
public:
    // False when no device acknowledged the address.
    bool begin(uint8_t addr7, bool read);
    bool is_open() const { return open_; }
    bool reading() const { return read_; }
    // False when the device did not acknowledge the byte (or an earlier one):
    // the master ends the transfer without sending more.
    bool send(uint8_t byte);
    // False when the byte did not come (a short read).
    bool receive(uint8_t* byte);
    void end();

private:
    I2cDevice* device_ = nullptr;
    uint8_t addr7_ = 0;
    bool read_ = false;
    bool open_ = false;
    bool acked_ = false;
    bool refused_ = false;     // a byte was not acknowledged
    unsigned long delivered_ = 0;
    unsigned long limit_ = 0;  // bytes a read delivers at most
    std::string bytes_;        // for the trace line
};

// Whole transfers, for masters that do not stream.
bool i2c_write(uint8_t addr7, const uint8_t* data, size_t n);
// The bytes delivered, or -1 when the device did not acknowledge.
ssize_t i2c_read(uint8_t addr7, uint8_t* data, size_t n);

// Bus faults, by device (8-bit form): one that does not acknowledge (text
// empty: every transfer; numbers N ...: only its Nth transfers counted from
// reset_i2c_transfer_count), and one whose reads deliver at most N bytes.
std::string i2c_nak_fault(uint8_t addr8);
std::string i2c_short_read_fault(uint8_t addr8);
void reset_i2c_transfer_count(uint8_t addr8);

// The SoC controller's work status stays busy.
extern const char* const kI2cStuckBusy;

}  // namespace boardsim

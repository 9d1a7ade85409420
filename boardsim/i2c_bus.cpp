// Trace lines of the bus, one per transfer, written at its stop. The device
// is in the 8-bit form, the bytes in hexadecimal:
//   i2c w 0x66 AB 07 12 34 57     a write and the bytes the device took
//   i2c r 0x66 4D 43 03 00        a read and the bytes the device delivered;
//                                 "--" stands for a byte asked for that did not come
//   i2c w 0x64 nak                the device did not acknowledge: nothing moved
//   i2c w 0x66 A0 20 nak          the device did not acknowledge the last byte shown
// The MCU adds one line per output line it drives:
//   mcu line 0x91 3 0             port, pin, level
// and "/dev/i2c-0" one per request:
//   ioctl /dev/i2c-0 0x706 0x64   request, argument
#include "boardsim/i2c_bus.h"

#include <algorithm>
#include <cstdio>

#include "boardsim/faults.h"
#include "boardsim/mcu_model.h"
#include "boardsim/oled_model.h"
#include "boardsim/sim_root.h"
#include "boardsim/trace.h"

namespace boardsim {

namespace {

struct BusSlot {
    uint8_t addr8;
    I2cDevice& (*device)();
};

const BusSlot kBus[] = {
    {0x60, mcu_boot_loader_busy},
    {0x62, oled_controller},
    {0x64, mcu_register_file},
    {0x66, mcu_command_channel},
    {0x6C, mcu_boot_loader_port},
};

I2cDevice* device_at(uint8_t addr7) {
    for (const BusSlot& s : kBus)
        if (s.addr8 >> 1 == addr7) return &s.device();
    return nullptr;
}

uint32_t* transfer_counts() {
    static StateMap<uint32_t> counts("i2c/transfers", 128 * sizeof(uint32_t));
    return counts.get();
}

std::string fault_name(const char* kind, uint8_t addr8) {
    char name[32];
    snprintf(name, sizeof name, "i2c_%s_0x%02X", kind, addr8);
    return name;
}

// Whether the device refuses this transfer, its count-th since the reset.
bool refused(uint8_t addr8, uint32_t count) {
    std::string name = i2c_nak_fault(addr8);
    if (!fault(name.c_str())) return false;
    std::vector<unsigned long> nth = fault_numbers(name.c_str());
    return nth.empty() || std::find(nth.begin(), nth.end(), count) != nth.end();
}

void append_byte(std::string& text, uint8_t byte) {
    char hex[4];
    snprintf(hex, sizeof hex, " %02X", byte);
    text += hex;
}

}  // namespace

std::string i2c_nak_fault(uint8_t addr8) { return fault_name("nak", addr8 & 0xFE); }

std::string i2c_short_read_fault(uint8_t addr8) { return fault_name("short_read", addr8 & 0xFE); }

void reset_i2c_transfer_count(uint8_t addr8) {
    if (uint32_t* counts = transfer_counts()) counts[(addr8 >> 1) & 0x7F] = 0;
}

bool I2cTransfer::begin(uint8_t addr7, bool read) {
    addr7_ = addr7 & 0x7F;
    read_ = read;
    open_ = true;
    delivered_ = 0;
    refused_ = false;
    bytes_.clear();
    uint8_t addr8 = (uint8_t)(addr7_ << 1);
    uint32_t* counts = transfer_counts();
    uint32_t count = counts ? ++counts[addr7_] : 0;
    device_ = device_at(addr7_);
    acked_ = device_ && !refused(addr8, count) && device_->start(read);
    if (!acked_) bytes_ = " nak";
    std::string short_read = i2c_short_read_fault(addr8);
    limit_ = ~0ul;
    if (fault(short_read.c_str())) {
        std::vector<unsigned long> limit = fault_numbers(short_read.c_str());
        limit_ = limit.empty() ? 0 : limit[0];
    }
    return acked_;
}

bool I2cTransfer::send(uint8_t byte) {
    if (!acked_ || refused_) return false;
    device_->send(byte);
    append_byte(bytes_, byte);
    if (device_->acknowledged()) return true;
    refused_ = true;
    bytes_ += " nak";
    return false;
}

bool I2cTransfer::receive(uint8_t* byte) {
    if (!acked_) return false;
    if (delivered_ >= limit_) {
        bytes_ += " --";
        return false;
    }
    ++delivered_;
    *byte = device_->receive();
    append_byte(bytes_, *byte);
    return true;
}

void I2cTransfer::end() {
    if (!open_) return;
    open_ = false;
    trace("i2c %c 0x%02X%s", read_ ? 'r' : 'w', addr7_ << 1, bytes_.c_str());
    if (acked_) device_->stop();
}

bool i2c_write(uint8_t addr7, const uint8_t* data, size_t n) {
    I2cTransfer t;
    bool acked = t.begin(addr7, false);
    for (size_t i = 0; acked && i < n; ++i) acked = t.send(data[i]);
    t.end();
    return acked;
}

ssize_t i2c_read(uint8_t addr7, uint8_t* data, size_t n) {
    I2cTransfer t;
    if (!t.begin(addr7, true)) {
        t.end();
        return -1;
    }
    size_t got = 0;
    for (size_t i = 0; i < n; ++i)
        if (t.receive(&data[got])) ++got;
    t.end();
    return (ssize_t)got;
}

}  // namespace boardsim

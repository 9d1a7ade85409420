/*
 * Gives tests direct access to the simulated MCU and its I2C bus. Seeding and inspection go
 * straight to the MCU's register bytes and its shared state, with no bus transfer, so the models
 * see a change at their next access. Bus and timing failures are instead stored as named faults
 * with a text value, which the models read when they reach the matching step.
 */
#include "boardsim/mcu_backdoor.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>

#include "board_codes.h"
#include "boardsim/backdoor.h"
#include "boardsim/i2c_bus.h"
#include "boardsim/i2c_dev_node.h"
#include "boardsim/mcu_model.h"

namespace boardsim {

namespace {

void set_or_clear(const std::string& name, bool on, const std::string& value = "") {
    if (on)
        set_fault(name, value);
    else
        clear_fault(name);
}

// Byte stores of up to 256 bytes, from offset on, wrapping at 256.
void seed_bytes(uint8_t* store, uint8_t offset, const std::vector<uint8_t>& bytes) {
    for (uint8_t b : bytes) store[offset++] = b;
}

// The index wraps at 256, which suits the register file only. For smaller arrays, such as the
// storage bytes, callers start at 0 and ask for no more than the array holds.
std::vector<uint8_t> read_bytes(const uint8_t* store, uint8_t offset, size_t n) {
    std::vector<uint8_t> out;
    while (n--) out.push_back(store[offset++]);
    return out;
}

}  // namespace

void seed_mcu_registers(uint8_t offset, const std::vector<uint8_t>& bytes) { seed_bytes(mcu_registers(), offset, bytes); }

void seed_input_resolution(unsigned input, uint16_t lines_per_field, uint16_t width, uint8_t rate, uint8_t flags) {
    const unsigned kRecords = 4, kRecordSize = 6;
    // Records lie in reverse order, six bytes each: input 0 starts at offset 18 and input 3 at 0.
    // Inputs above 3 wrap, so 5 lands on the record of input 1. Both 16-bit values go low byte
    // first: width 1920 is stored as 0x80, 0x07.
    seed_mcu_registers((uint8_t)(kRecordSize * (kRecords - 1 - input % kRecords)),
                       {(uint8_t)lines_per_field, (uint8_t)(lines_per_field >> 8), (uint8_t)width,
                        (uint8_t)(width >> 8), rate, flags});
}

bool board_reads_seeded_inputs(uint32_t board) {
    static const uint32_t kBoards[] = {
        boards::WREN4HDMI, boards::WREN4HDMIQL,  boards::WREN4HDMI_V12, boards::WREN4HDMI_V13, boards::WREN4HDMI_V14,
        boards::WREN4SDI,  boards::WREN4SDIQL,   boards::WREN4SDI_V11,  boards::WREN4SDI_V12,  boards::WREN4SDI_V13,
        boards::WREN4SDI_V14, boards::WREN4SDI_V14B, boards::LYNX40,    boards::LYNX40_V14,    boards::LYNX45_V10,
        boards::OTTER50_V10,
    };
    return std::find(std::begin(kBoards), std::end(kBoards), board) != std::end(kBoards);
}

std::vector<uint8_t> mcu_register_bytes(uint8_t offset, size_t n) { return read_bytes(mcu_registers(), offset, n); }

void set_mcu_hardware_version(uint8_t major, uint8_t minor) {
    mcu_state().hardware_version[0] = major;
    mcu_state().hardware_version[1] = minor;
}

std::vector<uint8_t> mcu_hardware_version() { return read_bytes(mcu_state().hardware_version, 0, 2); }

void set_mcu_storage(const std::vector<uint8_t>& twelve) {
    McuState& s = mcu_state();
    // A shorter vector leaves the remaining storage bytes as they were, and a longer one is cut
    // off.
    memcpy(s.storage, twelve.data(), std::min(twelve.size(), sizeof s.storage));
}

std::vector<uint8_t> mcu_storage() { return read_bytes(mcu_state().storage, 0, sizeof mcu_state().storage); }

void set_mcu_fpga_id(uint8_t b0, uint8_t b1, uint8_t b2) { seed_bytes(mcu_state().fpga_id, 0, {b0, b1, b2}); }

int mcu_fan_speed() {
    const McuState& s = mcu_state();
    // The separate flag keeps a speed set to 0 distinct from one never set.
    return s.fan_set ? s.fan_speed : -1;
}

unsigned mcu_edid_updates() { return mcu_state().edid_updates; }

void set_mcu_edid_result(uint8_t result) { mcu_state().edid_result = result; }

void set_mcu_versions(const McuVersions& versions) {
    McuState& s = mcu_state();
    memcpy(s.version, versions.application, 3);
    memcpy(s.version + 3, versions.extra, 3);
    // The boot loader's information block takes its version from this same byte, so both replies
    // agree.
    s.version[6] = versions.boot_loader;
}

void set_mcu_identification(uint8_t identity0, uint8_t identity1, uint8_t revision) {
    McuState& s = mcu_state();
    s.identification[0] = identity0;
    s.identification[1] = identity1;
    s.identification[2] = revision;
}

void set_mcu_in_boot_loader(bool in_boot_loader) { mcu_state().in_boot_loader = in_boot_loader; }

int mcu_line_level(unsigned port, unsigned pin) {
    if (port < kMcuFirstPort || port > kMcuLastPort || pin > 7) return -1;
    const McuState& s = mcu_state();
    // Each port has a mask with one bit per pin, so pin 3 tests 0x08. Without this test an
    // undriven line would look like a driven level.
    if (!(s.lines_driven[port - kMcuFirstPort] & (1u << pin))) return -1;
    return s.lines[port - kMcuFirstPort][pin];
}

void set_mcu_line(unsigned port, unsigned pin, uint8_t level) {
    // A line outside the modelled ports stops the test at once, whereas mcu_line_level() answers
    // -1 for it.
    if (port < kMcuFirstPort || port > kMcuLastPort || pin > 7) abort();
    set_line(mcu_state(), port, pin, level);
}

// An nth of 0 becomes an empty list, and so a fault text without numbers, which stands for every
// transfer.
void set_i2c_nak(uint8_t dev, unsigned nth) { set_i2c_nak(dev, nth ? std::vector<unsigned>{nth} : std::vector<unsigned>{}); }

void set_i2c_nak(uint8_t dev, const std::vector<unsigned>& transfers) {
    // Restarting the count makes the numbers relative to this call: {1, 3} means the first and
    // third transfers from here on.
    reset_i2c_transfer_count(dev);
    std::string numbers;
    for (unsigned n : transfers) numbers += std::to_string(n) + " ";
    set_fault(i2c_nak_fault(dev), numbers);
}

void set_i2c_short_read(uint8_t dev, unsigned delivered) {
    set_fault(i2c_short_read_fault(dev), std::to_string(delivered));
}

void clear_i2c_faults(uint8_t dev) {
    clear_fault(i2c_nak_fault(dev));
    clear_fault(i2c_short_read_fault(dev));
}

void set_i2c_stuck_busy(bool on) { set_or_clear(kI2cStuckBusy, on); }

void set_mcu_without_application(bool on) { set_or_clear(kMcuNoApplication, on); }

void set_mcu_reply_delay(unsigned ms) { set_fault(kMcuReplyDelay, std::to_string(ms)); }

void set_i2c_dev_ioctl_fails(const std::vector<unsigned long>& requests) {
    std::string text;
    for (unsigned long r : requests) text += std::to_string(r) + " ";
    // An empty list removes the fault. Otherwise the numbers are written in decimal, so request
    // 0x706 becomes 1798, and the device node compares each with the incoming request.
    set_or_clear(kI2cDevIoctlFails, !requests.empty(), text);
}

}  // namespace boardsim

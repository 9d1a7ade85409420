// The test side of the board's I2C bus and MCU: seed and inspect the MCU,
// inject bus and MCU faults. Devices are named in the 8-bit form (0x64).
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace boardsim {

// The MCU register file (device 0x64), from offset on, wrapping at 256.
void seed_mcu_registers(uint8_t offset, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> mcu_register_bytes(uint8_t offset, size_t n);

// The MCU's resolution record of board input i (the WREN4HDMI boards report
// input i in record 3 - i): lines per field, width, rate, flags (bit 0
// interlaced, bit 1 rate x 1000/1001).
void seed_input_resolution(unsigned input, uint16_t lines_per_field, uint16_t width, uint8_t rate, uint8_t flags);

// Whether the board of this code reads its input i (0 to 3) from the record
// that seed_input_resolution sets for input i: the WREN4HDMI, WREN4SDI, LYNX
// and OTTER boards. The others read their inputs from other records, other
// registers, or (WREN8TVI_V10) decoders.
bool board_reads_seeded_inputs(uint32_t board);

// What the MCU tells of itself: the version reply (version, three more bytes,
// the boot loader's version, which its information block gives too).
struct McuVersions {
    uint8_t application[3];
    uint8_t extra[3];
    uint8_t boot_loader;
};
void set_mcu_versions(const McuVersions& versions);
// The reply to the identification query: two identity bytes and the revision.
void set_mcu_identification(uint8_t identity0, uint8_t identity1, uint8_t revision);
// The program the MCU runs: its boot loader, or its application.
void set_mcu_in_boot_loader(bool in_boot_loader);
// The level last driven on an output line, -1 when never driven; and an
// output line driven from the test side.
int mcu_line_level(unsigned port, unsigned pin);
void set_mcu_line(unsigned port, unsigned pin, uint8_t level);

// Bytes the MCU keeps in its flash: the hardware version (major, minor) and
// the 12 storage bytes.
void set_mcu_hardware_version(uint8_t major, uint8_t minor);
std::vector<uint8_t> mcu_hardware_version();
void set_mcu_storage(const std::vector<uint8_t>& twelve);
std::vector<uint8_t> mcu_storage();
// The FPGA device id the MCU reports (three bytes).
void set_mcu_fpga_id(uint8_t b0, uint8_t b1, uint8_t b2);
// The fan speed last set, -1 when never set.
int mcu_fan_speed();
// EDID self-updates started (0xE2), and the result byte that the check
// (0xE3) answers once an update has ended (default 1).
unsigned mcu_edid_updates();
void set_mcu_edid_result(uint8_t result);

// Received bytes left in the SoC controller's receive FIFO.
void i2c_stale_rx(const std::vector<uint8_t>& bytes);
// How many times the SoC controller's abort was cleared (the last step but
// one of the driver's abort sequence) since the root was made.
unsigned i2c_aborts_cleared();

// Faults; each setter with false (or clear_i2c_faults) takes it away.
// A device that does not acknowledge: every transfer (nth 0), or only its
// nth transfer from now on, or only the transfers of these numbers.
void set_i2c_nak(uint8_t dev, unsigned nth = 0);
void set_i2c_nak(uint8_t dev, const std::vector<unsigned>& transfers);
// A device whose reads deliver at most this many bytes.
void set_i2c_short_read(uint8_t dev, unsigned delivered);
void clear_i2c_faults(uint8_t dev);
// The controller's work status stays busy.
void set_i2c_stuck_busy(bool on);
// The MCU has no application: it answers only as its boot loader.
void set_mcu_without_application(bool on);
// The application takes this long to prepare a reply (default 50 ms).
void set_mcu_reply_delay(unsigned ms);
// Requests of "/dev/i2c-0" that fail.
void set_i2c_dev_ioctl_fails(const std::vector<unsigned long>& requests);

}  // namespace boardsim

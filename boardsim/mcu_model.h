// The board MCU as the bus sees it. Its application serves the register file
// (0x64) and the command channel (0x66); its boot loader serves its port
// (0x6C) and busy byte (0x60). Only one of the two programs runs at a time.
// The state lives in files of the simulated root, so every process sees one
// MCU: the register file in "mcu/regs" (256 bytes), the rest in "mcu/state".
#pragma once
#include <cstddef>
#include <cstdint>

#include "boardsim/i2c_bus.h"

namespace boardsim {

// A request-and-answer port: a request is one write; its answer is read,
// from its first byte on every read, once ready (0xFF before).
struct Mailbox {
    uint8_t writing;
    uint8_t request_len;
    uint8_t request[32];
    uint8_t answer_len;
    uint8_t answer_pos;
    uint8_t answer[20];
    uint64_t ready_at_us;  // virtual time
};

// The MCU's output ports.
const uint8_t kMcuFirstPort = 0x90;
const uint8_t kMcuLastPort = 0x93;

struct McuState {
    uint32_t magic;  // the defaults are in (for this layout)
    uint8_t in_boot_loader;
    uint8_t identification[3];  // reply to {0x12, 0x34, 0x57}: identity, revision
    uint8_t version[7];         // reply to {0x12, 0x34, 0x58}: version, 3 more bytes, boot loader version
    uint8_t lines_driven[kMcuLastPort - kMcuFirstPort + 1];  // a bit per pin driven at least once
    uint8_t lines[kMcuLastPort - kMcuFirstPort + 1][8];      // the level last driven
    uint8_t cursor;             // register file: the register the next byte reads or writes
    uint8_t cursor_next;        // register file: the next byte written sets the cursor
    Mailbox channel;            // the application's command channel
    Mailbox loader;             // the boot loader's port
    // Kept in the MCU's flash: hardware version (major, minor) and the storage bytes.
    uint8_t hardware_version[2];
    uint8_t storage[12];
    uint8_t fpga_id[3];       // the FPGA's device id, as the MCU reads it
    uint8_t fan_set;          // the fan speed was set at least once
    uint8_t fan_speed;        // the speed last set
    uint8_t edid_result;      // what the EDID check tells after a finished self-update
    uint32_t edid_updates;    // EDID self-updates started
    uint64_t edid_done_at_us;  // virtual time the last self-update ends; 0: none started
};

McuState& mcu_state();
// Drives an output line (port from kMcuFirstPort to kMcuLastPort, pin 0-7).
void set_line(McuState& s, unsigned port, unsigned pin, uint8_t level);
// The register file's state under the root, and its size.
const char kMcuRegistersState[] = "mcu/regs";
const size_t kMcuRegistersSize = 256;
uint8_t* mcu_registers();  // kMcuRegistersSize bytes
bool mcu_runs_application();

// Faults of the MCU (boardsim::fault names).
extern const char* const kMcuNoApplication;  // no application: the boot loader answers instead
extern const char* const kMcuReplyDelay;     // ms the application takes to prepare a reply

// Sets the answer of a mailbox, readable after delay_us.
void post_answer(Mailbox& box, const uint8_t* bytes, size_t n, uint64_t delay_us);

// The application's answer on its command channel, ready after its reply
// delay (kMcuReplyDelay, default 50 ms).
void prepare_reply(McuState& s, const uint8_t* bytes, size_t n);
// The boot loader answers within this time: before any sender reads.
const uint64_t kLoaderAnswerDelayUs = 2000;

// A mailbox of the application or of the boot loader, with the handler of
// its requests.
class MailboxDevice : public I2cDevice {
public:
    MailboxDevice(bool application, Mailbox McuState::*box, void (*run)(McuState&, const uint8_t*, size_t))
        : application_(application), box_(box), run_(run) {}
    bool start(bool read) override;
    void send(uint8_t byte) override;
    uint8_t receive() override;
    void stop() override;

private:
    bool application_;
    Mailbox McuState::*box_;
    void (*run_)(McuState&, const uint8_t* request, size_t n);
};

// The devices, for the bus.
I2cDevice& mcu_register_file();
I2cDevice& mcu_command_channel();
I2cDevice& mcu_boot_loader_port();
I2cDevice& mcu_boot_loader_busy();

}  // namespace boardsim

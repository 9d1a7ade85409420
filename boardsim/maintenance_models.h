// What the MCU model hands to the maintenance side of the board: the EDID
// memories behind the MCU, the boot loader's programming of the application
// flash, and the MCU application's FPGA update loop.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "boardsim/i2c_bus.h"
#include "boardsim/mcu_model.h"

namespace boardsim {

// The application's command channel: the mailbox of tunnel frames and MCU
// commands, with the relay of frames to the EDID memories, the FPGA update
// loop and the hand-over to the boot loader after a jump request.
I2cDevice& maintenance_channel(I2cDevice& mailbox);

// The state file of the EDID EEPROM wired to MCU output line (port, pin).
std::string edid_eeprom_file(unsigned port, unsigned pin);

// The MCU's relay of one frame on its command channel to the EDID memories
// (sub-device 0x50), fed the frame's bytes as they arrive; other frames pass.
class EdidRelay {
public:
    void begin();
    // False when the byte's relay was refused.
    bool relay(uint8_t byte);
    // At the frame's end: the bytes that a read frame asks for become the reply.
    void end(McuState& s);

private:
    size_t pos_ = 0;
    bool active_ = false;
    bool read_ = false;
    bool refused_ = false;
    uint8_t rlen_ = 0;
    uint8_t cursor_ = 0;
    std::vector<uint8_t*> connected_;
};

// MCU commands, {0x12, 0x34, code, ...}: the jump request (the application
// acknowledges and hands over to its boot loader once the acknowledgement
// has been read) and the entry into the FPGA update loop.
void request_jump(McuState& s, const uint8_t* data, size_t n);
void enter_fpga_update(McuState& s, const uint8_t* data, size_t n);
// After each read of the command channel.
void hand_over_after_read(McuState& s);

// The FPGA update loop: whether it runs, a write on the command channel
// while it runs, and byte i of its status.
bool fpga_update_active();
void fpga_update_write(const uint8_t* bytes, size_t n);
uint8_t fpga_update_status(size_t i);

// Boot loader: whether it answers its idle query with kBusyAnswer instead of
// the idle answer, its opcodes beyond the two queries, and bytes 4-19 of its
// information block (configuration words, checksum and length of the
// programmed application).
extern const uint8_t kBusyAnswer[3];
bool boot_loader_busy();
void run_programming_command(McuState& s, const uint8_t* command, size_t n);
void programming_information(uint8_t* block_from_4);
void reset_mcu_erase_count();

// Faults of the maintenance side (boardsim::fault names).
extern const char* const kEdidBlockFails;      // the EEPROMs refuse this block's offset byte
extern const char* const kLoaderStaysBusy;     // busy from the given opcode on (empty: always)
extern const char* const kPageStatus;          // "A", "B" or other: the status after every page trailer
extern const char* const kJumpAnswer;          // how the application answers the jump request
extern const char* const kEraseRestarts;       // the first N erases end with the restart status
extern const char* const kEraseNeverEnds;      // the erase status never comes
extern const char* const kBlankCheck;          // "fail" or "silent"
extern const char* const kFlashStuckByte;      // the flash byte at this offset does not program
extern const char* const kPacketsRefused;      // every page packet is refused
extern const char* const kImageDoesNotStart;   // the run command leaves the MCU in its boot loader
extern const char* const kFpgaStuckErasing;    // the FPGA update loop never leaves its erase
extern const char* const kFpgaNoAck;           // chunks from the given number on are not taken

}  // namespace boardsim

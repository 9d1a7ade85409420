// The test side of the board's maintenance paths: the EDID memories behind
// the MCU, the MCU's application flash and boot loader, and the FPGA flash
// that the MCU programs; their faults. Each fault setter with false takes it
// away.
#pragma once
#include <cstddef>
#include <cstdint>
#include <vector>

namespace boardsim {

// The EDID EEPROM wired to the MCU output line (port, pin): seeding creates it
// (bytes beyond those given are 0xFF); its 256 bytes, empty when there is none.
void seed_edid(unsigned port, unsigned pin, const std::vector<uint8_t>& bytes);
std::vector<uint8_t> edid_bytes(unsigned port, unsigned pin);
// Takes the EEPROM off the line: nothing answers there any more.
void remove_edid(unsigned port, unsigned pin);
// The EEPROMs refuse the address byte of the 8-byte block holding offset.
void set_edid_block_fails(bool on, uint8_t offset = 0);

// The application image that a new MCU holds (its flash erased beyond it).
std::vector<uint8_t> factory_mcu_image();
// The MCU's application flash (32768 bytes) and the boot loader's
// configuration words.
std::vector<uint8_t> mcu_application_flash();
uint32_t mcu_config_word(unsigned i);
// The boot loader answers its idle query as busy: always (opcode 0), or once
// it has received the opcode after this call.
void set_boot_loader_stays_busy(bool on, uint8_t opcode = 0);
// Every page trailer is answered with page status 'A' or 'B', or with a
// status that is neither (any other character) and stays so.
void set_page_status(bool on, char status = 'A');
// The run command leaves the MCU in its boot loader.
void set_mcu_image_does_not_start(bool on);
// The configuration words of a new MCU: bit 1 of word 0 clear (the
// application starts after a reset), many other bits set in both.
extern const uint32_t kFactoryMcuConfig[2];
// The configuration words that the boot loader keeps.
void set_mcu_config_words(uint32_t word0, uint32_t word1);
// How the application answers the jump request: not at all, by starting its
// boot loader at once without acknowledging, or with an acknowledgement
// ready only late_ms after the request.
enum class JumpAnswer { kNone, kSilent, kLate };
void set_mcu_jump_answer(bool on, JumpAnswer how = JumpAnswer::kNone, unsigned late_ms = 0);
// The next `restarts` erases end with the erase-restart status (0: none).
void set_mcu_erase_restarts(unsigned restarts);
// The erase status never comes.
void set_mcu_erase_never_ends(bool on);
// The blank check fails, or (silent) its status never comes.
void set_mcu_blank_check_fails(bool on, bool silent = false);
// The application flash byte at offset keeps its erased value when programmed.
void set_mcu_flash_stuck_byte(bool on, unsigned offset = 0);
// Every page packet is refused.
void set_mcu_packets_refused(bool on);

// The first n bytes of the FPGA's configuration flash.
std::vector<uint8_t> fpga_flash(size_t n);
// The MCU's FPGA update loop never ends its erase; never takes a chunk from
// chunk number first_refused on.
void set_fpga_stuck_erasing(bool on);
void set_fpga_no_ack(bool on, unsigned first_refused = 0);

}  // namespace boardsim

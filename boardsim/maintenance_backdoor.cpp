/*
 * Turns test calls into named faults that the board's models look up while they run. Switching a
 * fault on stores its parameter as text and switching it off removes the entry. The models parse
 * that text, so both sides must agree on its format.
 */
#include "boardsim/maintenance_backdoor.h"

#include <string>

#include "boardsim/backdoor.h"
#include "boardsim/maintenance_models.h"
#include "boardsim/sim_clock.h"

namespace boardsim {

namespace {

void set_or_clear(const char* name, bool on, const std::string& value = "") {
    if (on)
        set_fault(name, value);
    else
        clear_fault(name);
}

}  // namespace

void set_edid_block_fails(bool on, uint8_t offset) { set_or_clear(kEdidBlockFails, on, std::to_string(offset)); }

void set_boot_loader_stays_busy(bool on, uint8_t opcode) {
    // Opcode 0 leaves the text empty, which boot_loader_busy() takes as always busy; otherwise the
    // added time keeps opcodes received earlier from counting.
    set_or_clear(kLoaderStaysBusy, on, opcode ? std::to_string(opcode) + " " + std::to_string(now_us()) : "");
}

void set_page_status(bool on, char status) { set_or_clear(kPageStatus, on, std::string(1, status)); }

void set_mcu_image_does_not_start(bool on) { set_or_clear(kImageDoesNotStart, on); }

void set_mcu_jump_answer(bool on, JumpAnswer how, unsigned late_ms) {
    // Entries follow the order of JumpAnswer. The space ending the last one is needed, as
    // request_jump() matches five characters and parses the number after them.
    const char* const kHow[] = {"none", "silent", "late "};
    std::string text = kHow[(int)how];
    if (how == JumpAnswer::kLate) text += std::to_string(late_ms);
    set_or_clear(kJumpAnswer, on, text);
}

void set_mcu_erase_restarts(unsigned restarts) {
    // The count is kept in the loader's state, so without this reset erases counted earlier would
    // use up the new restarts.
    reset_mcu_erase_count();
    set_or_clear(kEraseRestarts, restarts != 0, std::to_string(restarts));
}

void set_mcu_erase_never_ends(bool on) { set_or_clear(kEraseNeverEnds, on); }

void set_mcu_blank_check_fails(bool on, bool silent) { set_or_clear(kBlankCheck, on, silent ? "silent" : "fail"); }

void set_mcu_flash_stuck_byte(bool on, unsigned offset) {
    set_or_clear(kFlashStuckByte, on, std::to_string(offset));
}

void set_mcu_packets_refused(bool on) { set_or_clear(kPacketsRefused, on); }

void set_fpga_stuck_erasing(bool on) { set_or_clear(kFpgaStuckErasing, on); }

void set_fpga_no_ack(bool on, unsigned first_refused) {
    set_or_clear(kFpgaNoAck, on, std::to_string(first_refused));
}

}  // namespace boardsim

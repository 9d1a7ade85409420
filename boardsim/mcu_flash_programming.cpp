// Programming of the MCU's application flash: the application's hand-over to
// its boot loader on the jump request, and the boot loader's programming
// dialogue (configuration words, erase, blank check, pages of up to 512 bytes
// sent as packets of up to 13 data bytes and closed by a trailer, run). A page
// shorter than 512 bytes ends the image: the loader then records the
// checksum and length of what it programmed, which its information block
// gives. The flash is "mcu/aprom" (32768 bytes), the loader's state
// "mcu/programming".
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "board_support/mcu/mcu_firmware.h"
#include "boardsim/faults.h"
#include "boardsim/maintenance_backdoor.h"
#include "boardsim/maintenance_models.h"
#include "boardsim/sim_clock.h"
#include "boardsim/sim_root.h"
#include "boardsim/trace.h"

namespace boardsim {

const char* const kLoaderStaysBusy = "mcu_loader_stays_busy";
const char* const kPageStatus = "mcu_page_status";
const char* const kImageDoesNotStart = "mcu_image_does_not_start";
const char* const kJumpAnswer = "mcu_jump_answer";
const char* const kEraseRestarts = "mcu_erase_restarts";
const char* const kEraseNeverEnds = "mcu_erase_never_ends";
const char* const kBlankCheck = "mcu_blank_check";
const char* const kFlashStuckByte = "mcu_flash_stuck_byte";
const char* const kPacketsRefused = "mcu_packets_refused";

const uint8_t kBusyAnswer[3] = {0x42, 0x53, 0x59};
const uint32_t kFactoryMcuConfig[2] = {0xF7FFFF7D, 0x1234FFFF};

namespace {

const size_t kFlashSize = 32768;
const uint32_t kPageSize = 512;
const size_t kPacketSize = 16;
const uint8_t kMaxPacketData = 13;
const size_t kTrailerSize = 8;
const size_t kConfigSize = 12;
const uint8_t kPacketRefused = 0x15;
const uint8_t kUnknownPageStatus[2] = {0xEE, 0xEE};
const uint64_t kEraseUs = 4000000;
const uint64_t kNever = ~0ull;
const uint8_t kFurtherPacket = 0xFF;  // page byte of every packet after a page's first

struct ProgrammingState {
    uint32_t magic;
    uint32_t config[2];
    uint32_t checksum;  // of the programmed application
    uint32_t length;
    uint8_t page;       // the page being received
    uint32_t page_fill;
    uint32_t page_sum;
    uint8_t page_data[kPageSize];
    uint64_t erase_done_at_us;
    uint64_t opcode_at_us[16];  // virtual time + 1 at which each opcode (by its low nibble) last came
    uint8_t handing_over;       // the jump acknowledgement waits to be read
    uint32_t erases;            // since the erase-restart fault was set
};

const uint32_t kMagic = 0x50520000 + sizeof(ProgrammingState);

uint8_t* flash_file() {
    static StateMap<uint8_t> file("mcu/aprom", kFlashSize);
    uint8_t* f = file.get();
    if (!f) abort();
    return f;
}

uint32_t sum_of(const uint8_t* bytes, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += bytes[i];
    return sum;
}

// A new MCU holds the factory's application, programmed as the loader does it,
// and the factory's configuration words.
ProgrammingState& state() {
    static StateMap<ProgrammingState> file("mcu/programming");
    ProgrammingState* p = file.get();
    if (!p) abort();
    if (p->magic != kMagic) {
        memset(p, 0, sizeof *p);
        std::vector<uint8_t> image = factory_mcu_image();
        uint8_t* f = flash_file();
        memset(f, 0xFF, kFlashSize);
        memcpy(f, image.data(), image.size());
        p->length = (uint32_t)image.size();
        p->checksum = sum_of(f, image.size());
        memcpy(p->config, kFactoryMcuConfig, sizeof p->config);
        p->magic = kMagic;
    }
    return *p;
}

uint8_t* flash() {
    state();
    return flash_file();
}

uint32_t get_le32(const uint8_t* b) { return b[0] | b[1] << 8 | b[2] << 16 | (uint32_t)b[3] << 24; }

void put_le32(uint8_t* b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[i] = (uint8_t)(v >> (8 * i));
}

void answer(McuState& s, const uint8_t* bytes, size_t n) { post_answer(s.loader, bytes, n, kLoaderAnswerDelayUs); }

// 0xA1, guard bytes, configuration words 0 and 1.
void configure(McuState&, ProgrammingState& p, const uint8_t* c, size_t n) {
    if (n != kConfigSize || memcmp(c + 1, __mcu_firmware__::kConfigGuard, 3) != 0) return;
    p.config[0] = get_le32(c + 4);
    p.config[1] = get_le32(c + 8);
}

// 0xA2: the erase-done status becomes readable when the erase has finished
// (the restart status instead for the first erases under kEraseRestarts).
void erase(McuState& s, ProgrammingState& p, const uint8_t*, size_t) {
    memset(flash(), 0xFF, kFlashSize);
    p.checksum = p.length = 0;
    p.page_fill = 0;
    p.erase_done_at_us = now_us() + kEraseUs;
    std::vector<unsigned long> restarts = fault_numbers(kEraseRestarts);
    bool restart = !restarts.empty() && ++p.erases <= restarts[0];
    post_answer(s.loader, restart ? __mcu_firmware__::kEraseRestart : __mcu_firmware__::kEraseDone, 3,
                fault(kEraseNeverEnds) ? kNever : kEraseUs);
}

// 0xAB; kBlankCheck "fail" or "silent" (the status never comes).
void blank_check(McuState& s, ProgrammingState&, const uint8_t*, size_t) {
    std::string forced;
    fault(kBlankCheck, &forced);
    const uint8_t* f = flash();
    bool blank = true;
    for (size_t i = 0; blank && i < kFlashSize; ++i) blank = f[i] == 0xFF;
    if (forced == "fail") blank = false;
    post_answer(s.loader, blank ? __mcu_firmware__::kBlankPass : __mcu_firmware__::kBlankFail, 3,
                forced == "silent" ? kNever : kLoaderAnswerDelayUs);
}

// 0xA0, page (or 0xFF after a page's first packet), count, data: gathered
// into the page; acknowledged with the page number.
void page_packet(McuState& s, ProgrammingState& p, const uint8_t* c, size_t n) {
    if (c[1] != kFurtherPacket) {
        p.page = c[1];
        p.page_fill = p.page_sum = 0;
    }
    uint8_t count = n == kPacketSize ? c[2] : kMaxPacketData + 1;
    bool fits = !fault(kPacketsRefused) && count <= kMaxPacketData && p.page_fill + count <= kPageSize &&
                p.page * kPageSize + p.page_fill + count <= kFlashSize;
    if (fits) {
        for (uint8_t i = 0; i < count; ++i) {
            p.page_data[p.page_fill++] = c[3 + i];
            p.page_sum += c[3 + i];
        }
    }
    const uint8_t reply[2] = {fits ? __mcu_firmware__::kPacketAcknowledgement : kPacketRefused, p.page};
    answer(s, reply, sizeof reply);
}

// 0xA7, count (low 8 bits), guard bytes, sum: a page that matches is
// programmed (bits only cleared, as flash goes); a short one ends the image.
void page_trailer(McuState& s, ProgrammingState& p, const uint8_t* c, size_t n) {
    std::string forced;
    if (fault(kPageStatus, &forced)) {
        answer(s,
               forced == "A"   ? __mcu_firmware__::kPageStatusA
               : forced == "B" ? __mcu_firmware__::kPageStatusB
                               : kUnknownPageStatus,
               2);
        return;
    }
    bool matches = n == kTrailerSize && c[1] == (uint8_t)p.page_fill &&
                   memcmp(c + 2, __mcu_firmware__::kTrailerGuard, 2) == 0 && get_le32(c + 4) == p.page_sum;
    if (!matches) {
        answer(s, __mcu_firmware__::kPageStatusA, 2);
        return;
    }
    uint8_t* f = flash() + p.page * kPageSize;
    for (uint32_t i = 0; i < p.page_fill; ++i) f[i] &= p.page_data[i];
    // A byte that does not program keeps its erased value.
    std::vector<unsigned long> stuck = fault_numbers(kFlashStuckByte);
    if (!stuck.empty() && stuck[0] / kPageSize == p.page && stuck[0] % kPageSize < p.page_fill)
        f[stuck[0] % kPageSize] = 0xFF;
    if (p.page_fill < kPageSize) {
        p.length = p.page * kPageSize + p.page_fill;
        p.checksum = sum_of(flash(), p.length);
    }
    answer(s, __mcu_firmware__::kPageSuccess, 2);
}

// 0xA4
void run_application(McuState& s, ProgrammingState&, const uint8_t*, size_t) {
    if (fault(kImageDoesNotStart)) return;
    s.in_boot_loader = 0;
    trace("mcu runs its application");
}

struct ProgrammingCommand {
    uint8_t opcode;
    void (*run)(McuState&, ProgrammingState&, const uint8_t* command, size_t n);
};

const ProgrammingCommand kCommands[] = {
    {0xA0, page_packet}, {0xA1, configure}, {0xA2, erase}, {0xA4, run_application},
    {0xA7, page_trailer}, {0xAB, blank_check},
};

}  // namespace

// kJumpAnswer: "none" (the request is ignored), "silent" (the boot loader
// starts at once, unacknowledged) or "late MS" (the acknowledgement takes MS).
void request_jump(McuState& s, const uint8_t* data, size_t n) {
    const uint8_t* capable = __mcu_firmware__::kJumpCapableRevisions;
    if (n != sizeof __mcu_firmware__::kJumpRequest || memcmp(data, __mcu_firmware__::kJumpRequest, n) != 0) return;
    if (s.identification[2] != capable[0] && s.identification[2] != capable[1]) return;
    std::string how;
    fault(kJumpAnswer, &how);
    if (how == "none") return;
    if (how == "silent") {
        s.in_boot_loader = 1;
        s.loader.answer_len = 0;
        trace("mcu runs its boot loader");
        return;
    }
    if (how.compare(0, 5, "late ") == 0)
        post_answer(s.channel, __mcu_firmware__::kJumpAcknowledgement, 3, strtoull(how.c_str() + 5, nullptr, 10) * 1000);
    else
        prepare_reply(s, __mcu_firmware__::kJumpAcknowledgement, 3);
    state().handing_over = 1;
}

// Once the acknowledgement itself has been read (a later reply replaces it).
void hand_over_after_read(McuState& s) {
    ProgrammingState& p = state();
    if (!p.handing_over || now_us() < s.channel.ready_at_us) return;
    if (memcmp(s.channel.answer, __mcu_firmware__::kJumpAcknowledgement, 3) != 0) {
        p.handing_over = 0;
        return;
    }
    p.handing_over = 0;
    s.in_boot_loader = 1;
    s.loader.answer_len = 0;
    trace("mcu runs its boot loader");
}

bool boot_loader_busy() {
    ProgrammingState& p = state();
    if (now_us() < p.erase_done_at_us) return true;
    if (!fault(kLoaderStaysBusy)) return false;
    // "opcode set_time": busy once the opcode has come after the fault was set.
    std::vector<unsigned long> after = fault_numbers(kLoaderStaysBusy);
    return after.size() < 2 || p.opcode_at_us[after[0] & 0x0F] > after[1];
}

void run_programming_command(McuState& s, const uint8_t* command, size_t n) {
    ProgrammingState& p = state();
    p.opcode_at_us[command[0] & 0x0F] = now_us() + 1;
    for (const ProgrammingCommand& c : kCommands)
        if (c.opcode == command[0]) c.run(s, p, command, n);
}

void programming_information(uint8_t* block_from_4) {
    const ProgrammingState& p = state();
    put_le32(block_from_4, p.config[0]);
    put_le32(block_from_4 + 4, p.config[1]);
    put_le32(block_from_4 + 8, p.checksum);
    put_le32(block_from_4 + 12, p.length);
}

std::vector<uint8_t> mcu_application_flash() {
    const uint8_t* f = flash();
    return std::vector<uint8_t>(f, f + kFlashSize);
}

uint32_t mcu_config_word(unsigned i) { return state().config[i & 1]; }

void set_mcu_config_words(uint32_t word0, uint32_t word1) {
    state().config[0] = word0;
    state().config[1] = word1;
}

void reset_mcu_erase_count() { state().erases = 0; }

}  // namespace boardsim

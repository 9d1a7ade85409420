// The FPGA update loop of the MCU application. The MCU command
// {0x12, 0x34, 0x61} enters it, unless the application carries no FPGA
// support (the third byte of its version above 100) and ignores it. In the
// loop the MCU erases the MachXO3's configuration flash (kEraseUs of virtual
// time, status 0x0E), then takes each 16-byte write on its command channel as
// the next chunk of the flash (status 0x70 and the number of chunks taken,
// u16 little-endian), until a 2-byte write ends the loop. Meanwhile every read
// of the channel gives the 3-byte status, and nothing written is taken for a
// tunnel frame. The flash is "fpga/flash", the loop's state "fpga/update".
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "boardsim/faults.h"
#include "boardsim/maintenance_backdoor.h"
#include "boardsim/maintenance_models.h"
#include "boardsim/sim_clock.h"
#include "boardsim/sim_root.h"
#include "boardsim/trace.h"

namespace boardsim {

const char* const kFpgaStuckErasing = "fpga_stuck_erasing";
const char* const kFpgaNoAck = "fpga_no_ack";

namespace {

const size_t kFlashSize = 512 * 1024;
const size_t kChunk = 16;
const size_t kEndMark = 2;
const uint64_t kEraseUs = 4500000;
const uint8_t kErasing = 0x0E;
const uint8_t kProgramming = 0x70;
const uint8_t kLastFpgaVersion = 100;

struct LoopState {
    uint32_t magic;
    uint8_t active;
    uint64_t erase_done_at_us;
    uint32_t chunks;  // taken so far
};

const uint32_t kMagic = 0x58330000 + sizeof(LoopState);

LoopState& state() {
    static StateMap<LoopState> file("fpga/update");
    LoopState* s = file.get();
    if (!s) abort();
    if (s->magic != kMagic) {
        memset(s, 0, sizeof *s);
        s->magic = kMagic;
    }
    return *s;
}

uint8_t* flash() {
    static StateMap<uint8_t> file("fpga/flash", kFlashSize);
    uint8_t* f = file.get();
    if (!f) abort();
    return f;
}

bool erasing(const LoopState& s) { return now_us() < s.erase_done_at_us || fault(kFpgaStuckErasing); }

bool takes_chunk(const LoopState& s) {
    if ((s.chunks + 1) * kChunk > kFlashSize) return false;
    if (!fault(kFpgaNoAck)) return true;
    std::vector<unsigned long> from = fault_numbers(kFpgaNoAck);
    return !from.empty() && s.chunks < from[0];
}

}  // namespace

void enter_fpga_update(McuState& mcu, const uint8_t*, size_t) {
    if (mcu.version[2] > kLastFpgaVersion) return;
    LoopState& s = state();
    memset(flash(), 0xFF, kFlashSize);
    s.active = 1;
    s.chunks = 0;
    s.erase_done_at_us = now_us() + kEraseUs;
    trace("fpga update begins");
}

bool fpga_update_active() { return state().active; }

void fpga_update_write(const uint8_t* bytes, size_t n) {
    LoopState& s = state();
    if (n == kEndMark) {
        s.active = 0;
        trace("fpga update ends, %u chunks", s.chunks);
    } else if (n == kChunk && !erasing(s) && takes_chunk(s)) {
        memcpy(flash() + s.chunks * kChunk, bytes, kChunk);
        ++s.chunks;
    }
}

uint8_t fpga_update_status(size_t i) {
    const LoopState& s = state();
    const uint8_t status[3] = {erasing(s) ? kErasing : kProgramming, (uint8_t)s.chunks, (uint8_t)(s.chunks >> 8)};
    return i < sizeof status ? status[i] : 0;
}

std::vector<uint8_t> fpga_flash(size_t n) {
    const uint8_t* f = flash();
    return std::vector<uint8_t>(f, f + std::min(n, kFlashSize));
}

}  // namespace boardsim

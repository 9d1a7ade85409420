// The EDID memories: 256-byte EEPROMs, all at 7-bit 0x50 on the MCU's own bus,
// each wired to one MCU output line that connects it while the line is high.
// An EEPROM exists where the board is fitted with one or a test has put one:
// the file "edid/0x90-4" is the one on port 0x90, pin 4. The MCU relays tunnel
// frames for sub-device 0x50 as they arrive, byte by byte: with no EEPROM
// connected nothing acknowledges the frame, and the EEPROMs refuse the address
// byte of a failing block. The address byte sets the EEPROMs' cursor, further
// bytes are written from it, and a read frame's reply is read from it
// (wrapping at 256). The bus reads 0xFF where no EEPROM drives it, so
// EEPROMs connected together answer the AND of their bytes, and none 0xFF.
#include <cstdio>
#include <cstdlib>

#include "boardsim/faults.h"
#include "boardsim/maintenance_backdoor.h"
#include "boardsim/maintenance_models.h"
#include "boardsim/sim_root.h"

namespace boardsim {

const char* const kEdidBlockFails = "edid_block_fails";

namespace {

const uint8_t kEdidSub = 0x50;
const size_t kEdidSize = 256;
const uint8_t kBlockMask = 0xF8;

// Null when no EEPROM is wired to the line.
uint8_t* eeprom(unsigned port, unsigned pin) {
    return static_cast<uint8_t*>(map_existing_state(edid_eeprom_file(port, pin), kEdidSize));
}

bool block_fails(uint8_t offset) {
    std::vector<unsigned long> failing = fault_numbers(kEdidBlockFails);
    return !failing.empty() && (failing[0] & kBlockMask) == (offset & kBlockMask);
}

}  // namespace

std::string edid_eeprom_file(unsigned port, unsigned pin) {
    char name[32];
    snprintf(name, sizeof name, "edid/0x%02X-%u", port, pin);
    return name;
}

void EdidRelay::begin() {
    pos_ = 0;
    active_ = read_ = refused_ = false;
    connected_.clear();
}

bool EdidRelay::relay(uint8_t byte) {
    size_t at = pos_++;
    if (at == 0) {
        active_ = byte >> 1 == kEdidSub;
        read_ = byte & 1;
        if (!active_) return true;
        const McuState& s = mcu_state();
        for (unsigned port = kMcuFirstPort; port <= kMcuLastPort; ++port)
            for (unsigned pin = 0; pin < 8; ++pin)
                if ((s.lines_driven[port - kMcuFirstPort] >> pin & 1) && s.lines[port - kMcuFirstPort][pin])
                    if (uint8_t* e = eeprom(port, pin)) connected_.push_back(e);
        refused_ = connected_.empty();
        return !refused_;
    }
    if (!active_) return true;
    size_t address_at = read_ ? 2 : 1;
    if (read_ && at == 1) {
        rlen_ = byte;
    } else if (at == address_at) {
        refused_ = refused_ || block_fails(byte);
        cursor_ = byte;
    } else {
        for (uint8_t* e : connected_) e[cursor_] = byte;
        ++cursor_;
    }
    return !refused_;
}

void EdidRelay::end(McuState& s) {
    if (!active_ || refused_ || !read_ || pos_ < 3) return;
    uint8_t reply[kEdidSize];
    size_t n = rlen_;
    for (size_t i = 0; i < n; ++i) {
        reply[i] = 0xFF;
        for (const uint8_t* e : connected_) reply[i] &= e[(uint8_t)(cursor_ + i)];
    }
    prepare_reply(s, reply, n);
}

void seed_edid(unsigned port, unsigned pin, const std::vector<uint8_t>& bytes) {
    auto* e = static_cast<uint8_t*>(map_state(edid_eeprom_file(port, pin), kEdidSize));
    if (!e) abort();
    for (size_t i = 0; i < kEdidSize; ++i) e[i] = i < bytes.size() ? bytes[i] : 0xFF;
}

void remove_edid(unsigned port, unsigned pin) { remove_state(edid_eeprom_file(port, pin)); }

std::vector<uint8_t> edid_bytes(unsigned port, unsigned pin) {
    const uint8_t* e = eeprom(port, pin);
    return e ? std::vector<uint8_t>(e, e + kEdidSize) : std::vector<uint8_t>();
}

}  // namespace boardsim

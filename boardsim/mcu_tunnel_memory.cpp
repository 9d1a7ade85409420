// Byte-register memories that the MCU reaches behind its tunnel.
#include <cstdio>
#include <cstdlib>

#include "boardsim/mcu_model.h"
#include "boardsim/sim_root.h"

namespace boardsim {

namespace {

const size_t kMaxReply = sizeof(Mailbox::answer);

}  // namespace

// The file is named after the address, so address 0x50 keeps its bytes in "mcu/tunnel_0x50". Its
// 256 bytes cover all that a uint8_t offset can reach.
uint8_t* tunnel_memory(uint8_t addr7) {
    char rel[32];
    snprintf(rel, sizeof rel, "mcu/tunnel_0x%02X", addr7);
    uint8_t* bytes = static_cast<uint8_t*>(map_state(rel, 256));
    if (!bytes) abort();
    return bytes;
}

void tunnel_memory_access(McuState& s, uint8_t addr7, const uint8_t* data, size_t n, uint8_t rlen) {
    if (n == 0) return;
    uint8_t* memory = tunnel_memory(addr7);
    // The offset wraps from 0xFF to 0x00. A write moves it before the reply is read: {0x10, 0xAA,
    // 0xBB} fills 0x10 and 0x11, and the reply starts at 0x12.
    uint8_t at = data[0];
    for (size_t i = 1; i < n; ++i) memory[at++] = data[i];
    if (rlen == 0) return;
    uint8_t reply[kMaxReply];
    size_t len = rlen < kMaxReply ? rlen : kMaxReply;
    for (size_t i = 0; i < len; ++i) reply[i] = memory[at++];
    prepare_reply(s, reply, len);
}

}  // namespace boardsim

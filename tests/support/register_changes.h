// The simulated MCU's register file as a command's tests see it: filled with
// one byte beforehand, then read back as the bytes that no longer hold it.
#pragma once
#include <cstdint>
#include <map>
#include <vector>

#include "boardsim/mcu_backdoor.h"

using RegisterChanges = std::map<int, uint8_t>;  // register offset: byte

const uint8_t kRegisterFill = 0xEE;

inline void fill_mcu_registers() { boardsim::seed_mcu_registers(0, std::vector<uint8_t>(256, kRegisterFill)); }

inline RegisterChanges mcu_register_changes() {
    RegisterChanges out;
    std::vector<uint8_t> file = boardsim::mcu_register_bytes(0, 256);
    for (int offset = 0; offset < 256; ++offset)
        if (file[offset] != kRegisterFill) out[offset] = file[offset];
    return out;
}

// The bytes of a run of registers from offset on.
inline RegisterChanges register_run(int offset, const std::vector<uint8_t>& bytes) {
    RegisterChanges out;
    for (size_t i = 0; i < bytes.size(); ++i) out[offset + static_cast<int>(i)] = bytes[i];
    return out;
}

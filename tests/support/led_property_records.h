// What the LED and property tests of both kinds share: the MCU register file
// filled with a known byte before a command, and property requests as another
// program builds them.
#pragma once
#include <cstring>
#include <initializer_list>
#include <vector>

#include "boardsim/mcu_backdoor.h"
#include "protocol.h"

using Bytes = std::vector<uint8_t>;

const uint8_t kFill = 0xEE;  // what the register file holds before a command

inline void fill_register_file() { boardsim::seed_mcu_registers(0, Bytes(256, kFill)); }
inline Bytes register_file() { return boardsim::mcu_register_bytes(0, 256); }

// The register file as kFill everywhere but at offset.
inline Bytes file_with(int offset, const Bytes& bytes) {
    Bytes file(256, kFill);
    std::copy(bytes.begin(), bytes.end(), file.begin() + offset);
    return file;
}

// One field of the register file and its bytes.
struct Field {
    int offset;
    Bytes bytes;
};
// The register file as kFill everywhere but the given fields.
inline Bytes file_with(std::initializer_list<Field> fields) {
    Bytes file(256, kFill);
    for (const Field& f : fields) std::copy(f.bytes.begin(), f.bytes.end(), file.begin() + f.offset);
    return file;
}

// A property request: the record at byte 8, sent whole.
template <typename Record>
__rigman_detail__::req_t property(uint32_t id, const Record& record) {
    __rigman_detail__::req_t req{};
    req.h = {id, sizeof record};
    memcpy(req.u.raw, &record, sizeof record);
    return req;
}

// Backlight LED k with every byte base + k; the closing word as given.
inline TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN backlight(uint8_t base, uint32_t no_response) {
    TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN record;
    for (int k = 0; k < 13; ++k) memset(record.led[k].value, base + k, 8);
    record.no_response = no_response;
    return record;
}

// The WREN4HDMI V12 to V14 LED block that such a backlight gives.
inline Bytes backlight_slots(uint8_t base) {
    Bytes slots;
    for (int held : {0, 1, 2, 3, 9, 10, 11, 12, 4, 5, 6, 7, 8})
        slots.insert(slots.end(), 8, static_cast<uint8_t>(base + held));
    return slots;
}

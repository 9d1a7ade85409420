/*
 * Reads and seeds the panel controller's stored state directly, without a bus transfer, through
 * the same state and property slots that the controller itself uses.
 */
#include "boardsim/oled_backdoor.h"

#include <cstring>

#include "boardsim/oled_model.h"

namespace boardsim {

std::vector<std::vector<uint8_t>> oled_packets() {
    const OledState& s = oled_state();
    std::vector<std::vector<uint8_t>> packets;
    for (unsigned i = 0; i < s.packet_count; ++i)
        packets.emplace_back(s.packets[i].bytes, s.packets[i].bytes + s.packets[i].len);
    return packets;
}

// Properties and an open get stay as they are. The old bytes need no wiping, as a record is zeroed
// when it is next opened.
void clear_oled_packets() { oled_state().packet_count = 0; }

void set_oled_property(uint8_t index, uint8_t channel, const std::vector<uint8_t>& data) {
    OledProperty* prop = oled_property_slot(index, channel, true);
    // Data beyond 64 bytes is cut off to fit the slot.
    prop->len = (uint8_t)(data.size() < kOledPacketSize ? data.size() : kOledPacketSize);
    memcpy(prop->data, data.data(), prop->len);
}

std::vector<uint8_t> oled_property(uint8_t index, uint8_t channel) {
    const OledProperty* prop = oled_property_slot(index, channel, false);
    return prop ? std::vector<uint8_t>(prop->data, prop->data + prop->len) : std::vector<uint8_t>();
}

}  // namespace boardsim

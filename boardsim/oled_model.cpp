/*
 * Simulates the panel controller on the bus on top of one mapped state block. The first byte of a
 * write transfer sets the cursor, and the bytes after it go into the newest recorded packet. When
 * the transfer stops, that packet is run as a whole: it stores a property, selects one for reading
 * or ends the get. Reads then take their bytes from the selected property at the cursor.
 */
#include "boardsim/oled_model.h"

#include <cstdlib>
#include <cstring>

#include "boardsim/sim_root.h"

namespace boardsim {

namespace {

const uint8_t kGet = 0;
const uint8_t kSet = 1;
const uint8_t kHeader = 3;  // operation, index, channel

void record_byte(OledState& s, uint8_t byte) {
    // Only a transfer's first data byte, at offset 0, opens a packet. A transfer at another offset
    // goes on with the last one, and a cursor that wraps past 255 opens no second one.
    if (s.cursor == 0 && !s.wrote) {
        if (s.packet_count == kOledPackets) {
            memmove(s.packets, s.packets + 1, sizeof s.packets - sizeof s.packets[0]);
            --s.packet_count;
        }
        memset(&s.packets[s.packet_count++], 0, sizeof s.packets[0]);
    }
    s.wrote = 1;
    if (s.packet_count == 0 || s.cursor >= kOledPacketSize) return;
    OledPacket& p = s.packets[s.packet_count - 1];
    p.bytes[s.cursor] = byte;
    // The length follows the highest offset written, so rewriting an earlier byte does not shorten
    // the packet.
    if (p.len < s.cursor + 1) p.len = (uint8_t)(s.cursor + 1);
}

// The packet that ends a get: {1, 0, 0, 0} while a get request's selection is open.
bool closes_get(const OledState& s, const OledPacket& p) {
    // With no get open, the same four bytes are an ordinary set that gives property 0, channel 0 a
    // single zero byte.
    static const uint8_t kClosing[] = {kSet, 0, 0, 0};
    return s.selected && p.len == sizeof kClosing && memcmp(p.bytes, kClosing, sizeof kClosing) == 0;
}

void run_packet(OledState& s, const OledPacket& p) {
    if (p.len < kHeader) return;
    if (closes_get(s, p)) {
        s.selected = 0;
        return;
    }
    uint8_t op = p.bytes[0], index = p.bytes[1], channel = p.bytes[2];
    if (op == kGet) {
        s.selected = 1;
        s.selected_index = index;
        s.selected_channel = channel;
    } else if (op == kSet) {
        OledProperty* prop = oled_property_slot(index, channel, true);
        // A packet continued by a later transfer is run again from its start: {1, 5, 0, 0xAA}
        // stores one byte, and 0xBB then sent at offset 4 makes the data AA BB.
        prop->len = (uint8_t)(p.len - kHeader);
        memcpy(prop->data, p.bytes + kHeader, prop->len);
    }
}

class Controller : public I2cDevice {
public:
    bool start(bool read) override {
        OledState& s = oled_state();
        // Cleared for reads too, so that the stop after a read, or after a write of the offset
        // alone, does not run the last packet again.
        s.wrote = 0;
        if (!read) s.cursor_next = 1;
        return true;
    }
    void send(uint8_t byte) override {
        OledState& s = oled_state();
        if (s.cursor_next) {
            s.cursor = byte;
            s.cursor_next = 0;
            return;
        }
        record_byte(s, byte);
        ++s.cursor;
    }
    uint8_t receive() override {
        OledState& s = oled_state();
        const OledProperty* prop =
            s.selected ? oled_property_slot(s.selected_index, s.selected_channel, false) : nullptr;
        uint8_t at = s.cursor++;
        return prop && at < prop->len ? prop->data[at] : 0;
    }
    void stop() override {
        OledState& s = oled_state();
        if (s.wrote && s.packet_count) run_packet(s, s.packets[s.packet_count - 1]);
    }
};

}  // namespace

OledState& oled_state() {
    OledState* s = static_cast<OledState*>(map_state("oled/state", sizeof(OledState)));
    if (!s) abort();
    return *s;
}

OledProperty* oled_property_slot(uint8_t index, uint8_t channel, bool make) {
    OledProperty* props = oled_state().properties;
    for (unsigned i = 0; i < kOledProperties; ++i)
        if (props[i].used && props[i].index == index && props[i].channel == channel) return &props[i];
    if (!make) return nullptr;
    unsigned free = 0;
    while (free < kOledProperties && props[free].used) ++free;
    if (free == kOledProperties) {
        // Slots fill from the front and are not freed one by one, so slot 0 holds the property
        // made first; setting it again does not renew its age. The move shifts the others down, so
        // a slot pointer kept from before may then show another property.
        memmove(props, props + 1, sizeof(OledProperty) * (kOledProperties - 1));
        free = kOledProperties - 1;
    }
    memset(&props[free], 0, sizeof props[free]);
    props[free].used = 1;
    props[free].index = index;
    props[free].channel = channel;
    return &props[free];
}

I2cDevice& oled_controller() {
    static Controller device;
    return device;
}

}  // namespace boardsim

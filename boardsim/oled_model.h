// The OLED panel controller (device 0x62) as the bus sees it: byte registers
// from an offset, written with packets at offset 0 (byte 0: 1 set, 0 get
// request; byte 1 the property index; byte 2 the channel; then the data of a
// set). A set keeps the property's data; a get request selects a property,
// whose data the following reads return from the offset on, until the
// closing packet {1, 0, 0, 0} ends the get (it sets nothing). Every packet is
// recorded for the test side. State in "oled/state".
#pragma once
#include <cstdint>

#include "boardsim/i2c_bus.h"

namespace boardsim {

const unsigned kOledPacketSize = 64;
const unsigned kOledPackets = 64;     // the most recent ones are kept
const unsigned kOledProperties = 16;  // properties set or seeded; the oldest goes first

struct OledPacket {
    uint8_t len;
    uint8_t bytes[kOledPacketSize];
};

struct OledProperty {
    uint8_t used;
    uint8_t index;
    uint8_t channel;
    uint8_t len;
    uint8_t data[kOledPacketSize];
};

struct OledState {
    uint8_t cursor;       // the register the next byte reads or writes
    uint8_t cursor_next;  // the next byte written sets the cursor
    uint8_t wrote;        // this transfer wrote a packet byte
    uint8_t selected;     // a get request selected a property
    uint8_t selected_index;
    uint8_t selected_channel;
    uint8_t packet_count;  // recorded packets; the last one is open for more bytes
    OledPacket packets[kOledPackets];
    OledProperty properties[kOledProperties];
};

OledState& oled_state();
// The property's slot, made (the oldest dropped when all are used) when make is set.
OledProperty* oled_property_slot(uint8_t index, uint8_t channel, bool make);

I2cDevice& oled_controller();

}  // namespace boardsim

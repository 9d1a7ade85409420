#include "mcu_transfers.h"

#include <cstring>

#include "mcu_details.h"
#include "s_mcu.h"

namespace __rigman_detail__ {

namespace {

const u8 kCommandChannel = 0x66;
const u8 kBootLoader = 0x6C;
const u32 kMaxRead = 16;  // what the controller reads in one transfer

// How a tunnel routine frames and waits: the room for its frame (header,
// reply length, data), and its turnaround, waited on every transfer or only
// between a write and its read.
struct tunnel_kind {
    u32 frame_size;
    int turnaround_ms;
    bool always_waits;
};

const tunnel_kind kTunnel = {15, 100, true};
const tunnel_kind kMcuTunnel = {31, 150, false};

bool tunnel(const tunnel_kind& kind, u8 dev7, u32 wlen, u8* w, u32 rlen, u8* r) {
    u32 header = rlen ? 2 : 1;
    if (wlen > kind.frame_size - header || rlen > kMaxRead) return false;
    if (wlen) {
        u8 frame[32] = {};
        frame[0] = (u8)(dev7 << 1 | (rlen ? 1 : 0));
        frame[1] = (u8)rlen;
        memcpy(frame + header, w, wlen);
        if (!i2c_write_bytes(kCommandChannel, frame, wlen + header)) return false;
    }
    if (kind.always_waits || (wlen && rlen)) MySleep(kind.turnaround_ms);
    if (!rlen) return true;
    u8 reply[kMaxRead] = {};
    if (!i2c_read_bytes(kCommandChannel, reply, rlen)) return false;
    memcpy(r, reply, rlen);
    return true;
}

}  // namespace

bool i2c_write_bytes(u8 dev, u8* buf, u32 len) { return s_mcu.i2c_write_bytes(dev, buf, len); }

bool i2c_read_bytes(u8 dev, u8* buf, u32 len) { return s_mcu.i2c_read_bytes(dev, buf, len); }

void MySleep(int ms) { __mcu_details__::MySleep(ms); }

bool i2c_access(u8 dev7, u32 wlen, u8* w, u32 rlen, u8* r) { return tunnel(kTunnel, dev7, wlen, w, rlen, r); }

bool mcu_i2c_access(u8 dev7, u32 wlen, u8* w, u32 rlen, u8* r) { return tunnel(kMcuTunnel, dev7, wlen, w, rlen, r); }

bool i2c_access_LDROM(u8, u32 wlen, u8* w, u32 rlen, u8* r) { return i2c_access_XO3(kBootLoader, wlen, w, rlen, r); }

bool i2c_access_XO3(u8 dev, u32 wlen, u8* w, u32 rlen, u8* r) {
    if (wlen && !i2c_write_bytes(dev, w, wlen)) return false;
    return !rlen || i2c_read_bytes(dev, r, rlen);
}

}  // namespace __rigman_detail__

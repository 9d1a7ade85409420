// The daemon's own transfers over the global MCU object: raw single
// transfers, the command channel's tunnel with a fixed turnaround, and the raw
// transfers of the boot loader and of the FPGA update. All return true when
// every transfer succeeded; none of them logs. Device addresses are in the
// 8-bit form, except dev7 (the 7-bit address of a device behind the tunnel).
#pragma once
#include <cstdint>

namespace __rigman_detail__ {

typedef uint8_t u8;
typedef uint32_t u32;

// Raw write or read at dev; a read moves at most 16 bytes.
bool i2c_write_bytes(u8 dev, u8* buf, u32 len);
bool i2c_read_bytes(u8 dev, u8* buf, u32 len);

void MySleep(int ms);

// One tunnel transfer: the frame written to the command channel 0x66, 100 ms
// of turnaround (also when nothing was written or nothing is read), then rlen
// bytes read back from 0x66. At most 13 write bytes with a read, 14 without,
// and 16 read bytes: a larger transfer is refused untried.
bool i2c_access(u8 dev7, u32 wlen, u8* w, u32 rlen, u8* r);
// As i2c_access, with room for 29 write bytes with a read, 30 without, and a
// turnaround of 150 ms only when it both writes and reads.
bool mcu_i2c_access(u8 dev7, u32 wlen, u8* w, u32 rlen, u8* r);

// Write then read at once, no delay: at the boot loader (0x6C, whatever dev
// says), or at dev itself.
bool i2c_access_LDROM(u8 dev, u32 wlen, u8* w, u32 rlen, u8* r);
bool i2c_access_XO3(u8 dev, u32 wlen, u8* w, u32 rlen, u8* r);

}  // namespace __rigman_detail__

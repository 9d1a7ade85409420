#include "boardsim/edid_image.h"

#include <cstdio>
#include <cstring>

namespace boardsim {

namespace {

const size_t kBlock = 128;

void close_block(uint8_t* block) {
    uint8_t sum = 0;
    for (size_t i = 0; i < kBlock - 1; ++i) sum = (uint8_t)(sum + block[i]);
    block[kBlock - 1] = (uint8_t)(0x100 - sum);
}

// A display descriptor (18 bytes): tag, then 13 bytes of text ended by a line feed.
void text_descriptor(uint8_t* d, uint8_t tag, const char* text) {
    memset(d, 0, 18);
    d[3] = tag;
    size_t n = strlen(text);
    memset(d + 5, ' ', 13);
    memcpy(d + 5, text, n);
    if (n < 13) d[5 + n] = '\n';
}

}  // namespace

std::vector<uint8_t> plausible_edid(unsigned port) {
    std::vector<uint8_t> e(2 * kBlock, 0);
    uint8_t* b = e.data();
    const uint8_t header[8] = {0x00, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x00};
    memcpy(b, header, sizeof header);
    b[8] = 0x48, b[9] = 0x73;      // maker "RIS"
    b[10] = (uint8_t)port, b[11] = 0x00;  // product code
    b[12] = 0x01;                  // serial
    b[16] = 1, b[17] = 34;         // week 1 of 2024
    b[18] = 1, b[19] = 3;          // EDID 1.3
    b[20] = 0x80;                  // digital input
    b[21] = 0x50, b[22] = 0x2D;    // 80 x 45 cm
    b[23] = 0x78;                  // gamma 2.2
    b[24] = 0x0A;                  // RGB, preferred timing first
    const uint8_t chroma[10] = {0xEE, 0x91, 0xA3, 0x54, 0x4C, 0x99, 0x26, 0x0F, 0x50, 0x54};
    memcpy(b + 25, chroma, sizeof chroma);
    b[35] = 0x21, b[36] = 0x08;    // 640x480, 800x600, 1024x768 at 60
    for (int i = 38; i < 54; ++i) b[i] = 0x01;  // no standard timings
    // 1920 x 1080 at 60 Hz: 148.5 MHz, blanking 280 x 45.
    const uint8_t timing[18] = {0x02, 0x3A, 0x80, 0x18, 0x71, 0x38, 0x2D, 0x40, 0x58,
                                0x2C, 0x45, 0x00, 0x20, 0xC2, 0x31, 0x00, 0x00, 0x1E};
    memcpy(b + 54, timing, sizeof timing);
    char name[14];
    snprintf(name, sizeof name, "RIGSIM IN%u", port);
    text_descriptor(b + 72, 0xFC, name);
    // Range limits: 50-75 Hz, 30-83 kHz, 170 MHz.
    const uint8_t range[18] = {0, 0, 0, 0xFD, 0, 0x32, 0x4B, 0x1E, 0x53, 0x11, 0x00, 0x0A, 0x20, 0x20, 0x20, 0x20, 0x20, 0x20};
    memcpy(b + 90, range, sizeof range);
    text_descriptor(b + 108, 0xFF, "0000000001");
    b[126] = 1;  // one extension
    close_block(b);
    uint8_t* x = b + kBlock;
    x[0] = 0x02, x[1] = 0x03;  // CEA-861, revision 3
    x[2] = 4;                  // no data blocks; no detailed timings follow
    x[3] = 0x40;               // basic audio
    close_block(x);
    return e;
}

}  // namespace boardsim

// Files for the maintenance commands' tests: EDIDs, MCU application images
// and MachXO3 bitstreams.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

using Bytes = std::vector<uint8_t>;

// Two 128-byte blocks whose last bytes make each block sum to 0.
inline Bytes well_formed_edid() {
    Bytes edid(256);
    for (size_t i = 0; i < edid.size(); ++i) edid[i] = (uint8_t)(i * 7 + 3);
    for (size_t block = 0; block < 2; ++block) {
        uint8_t sum = 0;
        for (size_t i = 0; i < 127; ++i) sum = (uint8_t)(sum + edid[block * 128 + i]);
        edid[block * 128 + 127] = (uint8_t)(0x100 - sum);
    }
    return edid;
}

// An MCU application image of n bytes: bytes 14 to 43 zero, the others varied
// from `from` on (another `from`, another image).
inline Bytes aprom_image(size_t n, uint8_t from = 7) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = (i >= 14 && i < 44) ? 0 : (uint8_t)(i * 31 + from);
    return b;
}

const Bytes kXo3Preamble = {0xFF, 0xFF, 0xBD, 0xB3, 0xFF, 0xFF, 0x3B, 0x00};

// A MachXO3 bitstream: the preamble, configuration data of `blocks` 16-byte
// blocks in all, the last of them all 0xFF, then `tail` bytes after the data.
inline Bytes bitstream(size_t blocks, size_t tail = 16) {
    Bytes b(blocks * 16 + tail);
    for (size_t i = 0; i < b.size(); ++i) b[i] = (uint8_t)(i % 251);
    std::copy(kXo3Preamble.begin(), kXo3Preamble.end(), b.begin());
    std::fill(b.begin() + (long)(blocks - 1) * 16, b.begin() + (long)blocks * 16, 0xFF);
    return b;
}

// The DMA-buffer driver "/dev/tarn": its three requests and their 12-byte
// records ('g', read and write). Shared by the buffer class and the
// simulated driver.
#pragma once
#include <cstdint>
#include <cstring>

namespace tarn_driver {

const char* const kDevice = "/dev/tarn";

const unsigned long TARN_IOCTL_GET_DMABUF_INFO = 0xC00C6700;
const unsigned long TARN_IOCTL_ALLOC_DMABUF = 0xC00C6701;
const unsigned long TARN_IOCTL_PREPARE_MMAP = 0xC00C6702;  // buffer to map next on the device

const int kRecordSize = 12;

// Offsets in the records.
const int kAllocLength = 0;     // u32 in
const int kAllocDirection = 4;  // u8 in
const int kAllocBuffer = 5;     // i32 out, unaligned
const int kBuffer = 0;          // i32 in: info and prepare
const int kInfoAddress = 8;     // u32 out

template <typename T>
T get(const uint8_t* record, int offset) {
    T v;
    memcpy(&v, record + offset, sizeof v);
    return v;
}

template <typename T>
void put(uint8_t* record, int offset, T v) {
    memcpy(record + offset, &v, sizeof v);
}

}  // namespace tarn_driver

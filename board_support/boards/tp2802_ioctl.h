// The requests of the TP2823 video decoders' kernel driver ("/dev/tp2823dev")
// and their argument records: the driver's interface, which the TVI board
// package sends and the simulated driver answers. Numbers follow the Linux
// ioctl encoding with type 'v'; records are native little-endian.
#pragma once
#include <cstddef>
#include <cstdint>

namespace tp2802 {

const char* const kDevice = "/dev/tp2823dev";

const unsigned long READ_REG = 0xC00C7601;        // register record: in chip, channel, register; out value
const unsigned long WRITE_REG = 0x400C7602;       // register record, all in
const unsigned long SET_VIDEO_MODE = 0x40047603;  // video-mode record, all in
const unsigned long GET_VIDEO_MODE = 0xC0047604;  // video-mode record: in chip, channel; out mode, std
const unsigned long GET_VIDEO_LOSS = 0xC0037605;  // video-loss record: in chip, channel; out lost

struct register_record {
    uint8_t chip;
    uint8_t channel;
    uint8_t padding[2];
    uint32_t reg;
    uint32_t value;
};

struct video_mode_record {
    uint8_t chip;
    uint8_t channel;
    uint8_t mode;  // the low three bits tell the detected format
    uint8_t std;
};

struct video_loss_record {
    uint8_t chip;
    uint8_t channel;
    uint8_t lost;  // non-zero: the channel has no signal
};

static_assert(sizeof(register_record) == 12 && offsetof(register_record, reg) == 4 &&
                  offsetof(register_record, value) == 8,
              "register record: chip, channel, padding, u32 register at 4, u32 value at 8");
static_assert(sizeof(video_mode_record) == 4, "video-mode record: four bytes");
static_assert(sizeof(video_loss_record) == 3, "video-loss record: three bytes");

// The record size that a request number carries (bits 16 to 29).
constexpr size_t record_size(unsigned long request) { return (request >> 16) & 0x3FFF; }
static_assert(record_size(READ_REG) == sizeof(register_record) && record_size(WRITE_REG) == sizeof(register_record) &&
                  record_size(SET_VIDEO_MODE) == sizeof(video_mode_record) &&
                  record_size(GET_VIDEO_MODE) == sizeof(video_mode_record) &&
                  record_size(GET_VIDEO_LOSS) == sizeof(video_loss_record),
              "each request number carries its record's size");

}  // namespace tp2802

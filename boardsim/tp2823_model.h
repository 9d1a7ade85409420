// The TP2823 decoders' kernel driver as "/dev/tp2823dev" offers it: the five
// requests of the driver's interface (board_support/boards/tp2802_ioctl.h) on up to
// four chips of four channels. Registers keep the low byte of what is
// written; a channel's detected mode and loss flag come from two text files
// under the root, which a test or a person edits while the programs run:
// "sim/tp2823/video_mode" and "sim/tp2823/video_loss", one line per chip from
// chip 0, one word per channel, read whole as a number (decimal, leading
// zeros too, or 0x-hex); a word not given, or no number, means mode 7
// (nothing detected) and lost 1 (no camera).
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "boardsim/devices.h"

namespace boardsim {

const int kTp2823Chips = 4;
const int kTp2823Channels = 4;
const int kTp2823Registers = 256;

const char* const kTp2823ModeFile = "tp2823/video_mode";
const char* const kTp2823LossFile = "tp2823/video_loss";

// Shared by every process: "tp2823/decoders".
struct Tp2823Decoders {
    uint8_t registers[kTp2823Chips][kTp2823Channels][kTp2823Registers];
    // What TP2802_SET_VIDEO_MODE last set, and how often it was sent.
    uint8_t set_mode[kTp2823Chips][kTp2823Channels];
    uint8_t set_std[kTp2823Chips][kTp2823Channels];
    uint32_t set_count[kTp2823Chips][kTp2823Channels];
};
Tp2823Decoders& tp2823_decoders();

// What the cameras give, by chip and channel.
struct Tp2823Signals {
    uint8_t mode[kTp2823Chips][kTp2823Channels];
    uint8_t lost[kTp2823Chips][kTp2823Channels];
};
const Tp2823Signals& tp2823_signals();

// What the driver reports of every channel when neither file gives a number:
// mode 7 and lost 1.
Tp2823Signals tp2823_unplugged();

// The text of one of the two files for a table.
std::string tp2823_table_text(const uint8_t (&table)[kTp2823Chips][kTp2823Channels]);

// Null with errno when the open fault is set.
std::unique_ptr<DeviceNode> open_tp2823_node();

// Faults: the node does not open (the text: the errno, by default ENOENT);
// the requests (numbers) that fail with EIO.
extern const char* const kTp2823OpenFails;
extern const char* const kTp2823IoctlFails;

}  // namespace boardsim

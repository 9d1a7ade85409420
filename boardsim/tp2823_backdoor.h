// The test side of the TP2823 decoders' driver ("/dev/tp2823dev"): what the
// cameras give, the decoder registers, the modes the driver was set to.
#pragma once
#include <cstdint>

namespace boardsim {

// A channel's detected mode byte and loss flag, as the driver will report
// them from the next request on (the root's text files, rewritten).
void set_tp2823_input(int chip, int channel, uint8_t mode, bool lost);

uint8_t tp2823_register(int chip, int channel, int reg);
void seed_tp2823_register(int chip, int channel, int reg, uint8_t value);

// The mode that TP2802_SET_VIDEO_MODE last set on a channel, and how often it was sent.
uint8_t tp2823_set_mode(int chip, int channel);
uint32_t tp2823_set_count(int chip, int channel);

// The node fails to open with errno (ENOENT: missing), or opens again.
void set_tp2823_missing(bool missing, int error = 2);

}  // namespace boardsim

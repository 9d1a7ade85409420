// A plausible EDID for a simulated HDMI input: what a board's EDID memories
// hold when it leaves the factory.
#pragma once
#include <cstdint>
#include <vector>

namespace boardsim {

// 256 bytes: a base block (EDID 1.3, 1920 x 1080 at 60 Hz preferred, the
// monitor name "RIGSIM IN<port>") and a CEA-861 extension, each block summing
// to 0.
std::vector<uint8_t> plausible_edid(unsigned port);

}  // namespace boardsim

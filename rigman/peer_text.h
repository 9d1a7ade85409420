// Text that peers send (paths of maintenance requests), made safe to log.
#pragma once
#include <string>

namespace __rigman_detail__ {

// text with every control byte (below 0x20, and 0x7F) written as \xNN, so
// that a peer can neither end a log line nor send the terminal an escape
// sequence.
std::string printable(const char* text);

}  // namespace __rigman_detail__

// Text from outside (the paths that peers send, a board file's lines) made
// safe to log or print.
#pragma once
#include <string>

namespace ZzUtils {

// text with every control character (below 0x20, 0x7F, and U+0080-U+009F,
// which some terminals take as the start of a control sequence), the
// backslash, and every byte that is not well-formed UTF-8 written as \xNN, so
// that a peer can neither end a log line nor send the terminal an escape
// sequence, and every byte can be told apart. Other UTF-8 passes unchanged.
std::string printable(const char* text);

}  // namespace ZzUtils

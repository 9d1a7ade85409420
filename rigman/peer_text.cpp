/*
 * Escapes control bytes in text so that it can be logged on one line.
 */
#include "peer_text.h"

#include <cstdio>

namespace __rigman_detail__ {

std::string printable(const char* text) {
    std::string out;
    for (const char* p = text; *p; ++p) {
        // Unsigned, so UTF-8 bytes above 0x7F pass unchanged instead of comparing as negative.
        unsigned char c = (unsigned char)*p;
        if (c >= 0x20 && c != 0x7F) {
            out += (char)c;
            continue;
        }
        char escaped[5];
        snprintf(escaped, sizeof escaped, "\\x%02X", c);
        out += escaped;
    }
    return out;
}

}  // namespace __rigman_detail__

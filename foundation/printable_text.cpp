#include "printable_text.h"

#include <cstdio>

namespace ZzUtils {

namespace {

// The length of the well-formed UTF-8 sequence at p (1 to 4), or 0: overlong
// forms, surrogates and code points beyond U+10FFFF are not well formed.
size_t sequence_length(const unsigned char* p) {
    const unsigned char c = p[0];
    size_t len;
    unsigned char low = 0x80, high = 0xBF;  // the second byte's range
    if (c < 0x80) return 1;
    if (c >= 0xC2 && c <= 0xDF) {
        len = 2;
    } else if (c >= 0xE0 && c <= 0xEF) {
        len = 3;
        if (c == 0xE0) low = 0xA0;
        if (c == 0xED) high = 0x9F;
    } else if (c >= 0xF0 && c <= 0xF4) {
        len = 4;
        if (c == 0xF0) low = 0x90;
        if (c == 0xF4) high = 0x8F;
    } else {
        return 0;
    }
    if (p[1] < low || p[1] > high) return 0;  // also the text's end
    for (size_t i = 2; i < len; ++i)
        if (p[i] < 0x80 || p[i] > 0xBF) return 0;
    return len;
}

// C0 controls, DEL, the C1 controls U+0080-U+009F (0xC2 0x80-0x9F), and the
// backslash, which starts every escape.
bool escaped(const unsigned char* p, size_t len) {
    if (len == 1) return p[0] < 0x20 || p[0] == 0x7F || p[0] == '\\';
    return len == 2 && p[0] == 0xC2 && p[1] <= 0x9F;
}

}  // namespace

std::string printable(const char* text) {
    std::string out;
    const unsigned char* p = (const unsigned char*)text;
    while (*p) {
        size_t len = sequence_length(p);
        if (len != 0 && !escaped(p, len)) {
            out.append((const char*)p, len);
            p += len;
            continue;
        }
        // An escaped character's whole sequence, or the one byte that starts none.
        for (size_t i = 0; i < (len ? len : 1); ++i) {
            char hex[5];
            snprintf(hex, sizeof hex, "\\x%02X", p[i]);
            out += hex;
        }
        p += len ? len : 1;
    }
    return out;
}

}  // namespace ZzUtils

/*
 * Compares C strings and renders FourCC codes as text. FourCCToStr passes the four bytes through
 * FourCCChar, so unprintable bytes cannot reach the output.
 */
#include <cctype>
#include <cstdio>
#include <cstring>

#include "media_utils.h"

namespace ZzUtils {

bool StartsWith(const char* text, const char* prefix) { return strncmp(text, prefix, strlen(prefix)) == 0; }

bool strstri(const char* text, const char* pattern) {
    for (const char* start = text; *start; ++start) {
        const char* t = start;
        // The characters are cast to unsigned char before toupper, which is undefined for negative
        // values other than EOF.
        const char* p = pattern;
        while (*p && *t && toupper((unsigned char)*t) == toupper((unsigned char)*p)) ++t, ++p;
        if (!*p) return true;
        if (!*t) return false;  // the rest of the text is shorter than the pattern
    }
    return false;
}

char FourCCChar(unsigned int c) {
    bool alnum = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    return alnum ? (char)c : '#';
}

void FourCCToStr(unsigned int fourcc, std::string& out) {
    // Needs 17 bytes: four characters, twelve for the bracketed hex, and the terminator.
    char text[24];
    snprintf(text, sizeof text, "%c%c%c%c(0x%08X)", FourCCChar(fourcc & 0xFF), FourCCChar((fourcc >> 8) & 0xFF),
             FourCCChar((fourcc >> 16) & 0xFF), FourCCChar(fourcc >> 24), fourcc);
    out = text;
}

}  // namespace ZzUtils

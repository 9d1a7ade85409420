// Text from outside, printed: well-formed UTF-8 passes, controls, backslashes and
// malformed bytes are written as \xNN.
#include <gtest/gtest.h>

#include "printable_text.h"

using ZzUtils::printable;

namespace {

TEST(PrintableText, ControlsBackslashesAndMalformedBytesAreEscaped) {
    const struct {
        const char* text;
        const char* logged;
    } cases[] = {
        {"/tmp/edid.bin", "/tmp/edid.bin"},
        {"caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80", "caf\xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x98\x80"},  // 2, 3, 4 bytes
        {"\xC2\xA0 \xC2\xBF", "\xC2\xA0 \xC2\xBF"},  // just past the C1 range
        {"a\nb\x1B[2Jc\x7F", "a\\x0Ab\\x1B[2Jc\\x7F"},
        {"\xC2\x80|\xC2\x9B|\xC2\x9F", "\\xC2\\x80|\\xC2\\x9B|\\xC2\\x9F"},  // C1 controls as UTF-8
        {"x\x9B" "31m", "x\\x9B31m"},  // a lone 8-bit CSI
        {"\x80\xBF\xFE\xFF", "\\x80\\xBF\\xFE\\xFF"},
        {"\xC0\xAF \xE0\x80\xAF \xF0\x80\x80\xAF", "\\xC0\\xAF \\xE0\\x80\\xAF \\xF0\\x80\\x80\\xAF"},  // overlong
        {"\xED\xA0\x80", "\\xED\\xA0\\x80"},  // a surrogate
        {"\xF4\x90\x80\x80", "\\xF4\\x90\\x80\\x80"},  // beyond U+10FFFF
        {"\xF5\x80\x80\x80|\xF6|\xF7\xBF", "\\xF5\\x80\\x80\\x80|\\xF6|\\xF7\\xBF"},  // leads beyond U+10FFFF
        {"a\\x0Ab", "a\\x5Cx0Ab"},  // spells a newline's escape: logged unlike one
        {"C:\\d\\", "C:\\x5Cd\\x5C"},
        {"ab\xE4\xB8", "ab\\xE4\\xB8"},  // cut at the end
        {"\xE4" "a\xB8", "\\xE4a\\xB8"},  // cut by an ASCII byte, which stays
    };
    for (const auto& c : cases) EXPECT_EQ(c.logged, printable(c.text)) << c.logged;
    EXPECT_NE(printable("a\nb"), printable("a\\x0Ab"));
}

}  // namespace

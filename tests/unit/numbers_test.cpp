/*
 * Checks how text becomes numbers: StrToNumber directly, then the environment readers
 * GetEnvIntValue and GetEnvFlag with their fallback values. The tests pin down what is left in the
 * output after a failure and when a fallback applies.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "ZzUtils.h"

namespace {

struct NumberCase {
    const char* text;
    bool ok;
    // What the output must hold afterwards, on failure too: the value of the digits accepted
    // before the one that could not be taken.
    unsigned int value;
};

TEST(StrToNumber, ParsesAndKeepsPartialValueOnFailure) {
    // Overflow is caught before a digit is added. For "4294967296" the value is 429496729 when the
    // 6 arrives; ten times that plus 6 exceeds 32 bits, so 429496729 stays.
    const NumberCase cases[] = {
        {"0", true, 0},
        {"", true, 0},
        {"012", true, 12},  // a leading zero is still decimal
        {"0X1f", true, 31},
        {"0xffffffff", true, 0xFFFFFFFF},
        {"0x00000000FFFFFFFF", true, 0xFFFFFFFF},  // leading zeros never overflow
        {"0x100000000", false, 0x10000000},
        {"12a", false, 12},
        {"4294967295", true, 4294967295u},
        {"4294967296", false, 429496729},
        {"4294967300", false, 429496730},
        {"99999999999", false, 999999999},
        {"42949672950", false, 4294967295u},  // overflow after the largest value
        {"0xFFFFFFFF0", false, 0xFFFFFFFF},
        {"-1", false, 0},
        {" 1", false, 0},
        {"0x1g", false, 1},
    };
    for (const NumberCase& c : cases) {
        // The odd starting value shows that the output is really written, even for the empty text
        // and for "-1", which both leave 0.
        unsigned int v = 0xDEADBEEF;
        EXPECT_EQ(c.ok, ZzUtils::StrToNumber(c.text, &v)) << c.text;
        EXPECT_EQ(c.value, v) << c.text;
    }
}

// Unlike the empty text, which counts as 0, a prefix without digits fails and stores nothing.
TEST(StrToNumber, BarePrefixLeavesOutputUntouched) {
    unsigned int v = 77;
    EXPECT_FALSE(ZzUtils::StrToNumber("0x", &v));
    EXPECT_EQ(77u, v);
}

TEST(GetEnv, IntValueFallsBackOnlyWhenUnsetOrUnparsable) {
    const struct {
        const char* text;  // null: unset
        int expected;
    } cases[] = {{nullptr, 4}, {"abc", 4}, {"-1", 4}, {"", 0}, {"0x10", 16}, {"0xFFFFFFFF", -1}, {"7", 7},
                 {"2147483648", -2147483647 - 1},  // the 32-bit value taken as int
                 {"4294967296", 4}};
    for (const auto& c : cases) {
        if (c.text)
            setenv("RIGMAN_TEST_INT", c.text, 1);
        else
            unsetenv("RIGMAN_TEST_INT");
        EXPECT_EQ(c.expected, ZzUtils::GetEnvIntValue("RIGMAN_TEST_INT", 4)) << (c.text ? c.text : "(unset)");
    }
}

TEST(GetEnv, FlagIsDecimalAtoi) {
    const struct {
        const char* text;
        bool expected;
    } cases[] = {{"1", true}, {"0", false}, {"0x1", false}, {"-3", true}, {"", false}};
    for (const auto& c : cases) {
        setenv("RIGMAN_TEST_FLAG", c.text, 1);
        // The fallback passed is the opposite of the expected result, so a match cannot come from
        // the fallback.
        EXPECT_EQ(c.expected, ZzUtils::GetEnvFlag("RIGMAN_TEST_FLAG", !c.expected)) << c.text;
    }
    unsetenv("RIGMAN_TEST_FLAG");
    EXPECT_TRUE(ZzUtils::GetEnvFlag("RIGMAN_TEST_FLAG", true));
    EXPECT_FALSE(ZzUtils::GetEnvFlag("RIGMAN_TEST_FLAG", false));
}

}  // namespace

// The colour conversion built a second time with fused multiply-add allowed
// and the product's own options for colour.cpp (tests/CMakeLists.txt): every
// colour gives the same bytes as the product's build, which keeps each term
// rounded on its own.
#include <gtest/gtest.h>

#include "media_utils.h"

namespace colour_fma {
unsigned int rgb_yuv(unsigned int packed);
}

namespace {

TEST(Colour, EveryColourTheSameWithFusedMultiplyAddAllowed) {
    if (!__builtin_cpu_supports("fma")) GTEST_SKIP() << "this CPU has no fused multiply-add";
    unsigned int differing = 0, first = 0;
    for (unsigned int rgb = 0; rgb < 1u << 24; ++rgb) {
        if (ZzUtils::rgb_yuv(rgb) != colour_fma::rgb_yuv(rgb) && differing++ == 0) first = rgb;
    }
    EXPECT_EQ(0u, differing) << "first at 0x" << std::hex << first;
}

}  // namespace

/*
 * Checks the ZzUtils helpers in three layers. The colour, text and plane tests call functions that
 * work on their arguments alone, mostly by looping over a table of inputs and expected results.
 * The DeviceAccess tests run on the SimTest fixture, where physical memory is simulated, words can
 * be planted in it and faults switched on. Failures there are judged by two things together, the
 * returned value and the exact log lines captured while the call ran.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "log_lines.h"
#include "media_utils.h"
#include "platform.h"
#include "sim_test.h"

namespace {

using namespace ZzUtils;

TEST(Colour, RgbToYuvTruncates) {
    const struct {
        unsigned int rgb;
        unsigned int y, u, v;
    } cases[] = {
        {0xFFFFFF, 254, 127, 127},  // just below 255 in double precision, truncated
        {0x000000, 0, 127, 127},
        {0xFF0000, 76, 84, 255},
        {0x808080, 128, 127, 127},
        {0x0000FF, 29, 255, 106},
    };
    for (const auto& c : cases) {
        // The packed result holds v in bits 16 to 23, u in bits 8 to 15 and y in the lowest byte.
        // Pure red gives 255, 84 and 76, so 0xFF544C.
        EXPECT_EQ(c.v << 16 | c.u << 8 | c.y, rgb_yuv(c.rgb)) << std::hex << c.rgb;
        // The array form takes the channels in the order red, green, blue, split here from the
        // same packed colour, and must agree with the packed form on y.
        int rgb[3] = {(int)(c.rgb >> 16), (int)(c.rgb >> 8 & 0xFF), (int)(c.rgb & 0xFF)}, yuv[3];
        rgb_yuv_p(rgb, yuv);
        EXPECT_EQ((int)c.y, yuv[0]);
    }
}

TEST(Colour, GbrSwapsTheLowBytesAndPacking) {
    // Red 0xAA keeps its place while green 0xCC and blue 0x33 trade theirs, giving 0xAA33CC. The
    // single-channel colours below pin down each move separately.
    EXPECT_EQ(0x00AA33CCu, rgb_gbr(0x00AACC33));
    EXPECT_EQ(0xFF0000u, rgb_gbr(0xFF0000));  // red stays
    EXPECT_EQ(0x0000FFu, rgb_gbr(0x00FF00));  // green to the lowest byte
    EXPECT_EQ(0x00FF00u, rgb_gbr(0x0000FF));  // blue to the middle byte
    int c[3] = {0x12, 0x34, 0x56};
    EXPECT_EQ(0x123456u, rgb_p(c));
    const int clamps[][2] = {{-1, 0}, {0, 0}, {128, 128}, {254, 254}, {255, 255}, {1000, 255}};
    for (const auto& k : clamps) EXPECT_EQ(k[1], clamp_255(k[0])) << k[0];
}

// The two functions share a signature, so one table drives both through a pointer. StartsWith
// respects case and strstri ignores it. An empty pattern matches a text with characters in it, but
// strstri finds nothing in an empty text, not even the empty pattern.
TEST(Text, PrefixAndCaseInsensitiveSearch) {
    const struct {
        bool (*test)(const char*, const char*);
        const char* text;
        const char* pattern;
        bool expected;
    } cases[] = {
        {StartsWith, "abc", "ab", true}, {StartsWith, "ab", "abc", false}, {StartsWith, "abc", "", true},
        {StartsWith, "Abc", "ab", false}, {strstri, "Hello", "LL", true}, {strstri, "", "", false},
        {strstri, "Hello", "", true}, {strstri, "Hello", "LO", true}, {strstri, "Hello", "LOW", false},
        {strstri, "aaab", "AAB", true}, {strstri, "", "a", false},
    };
    for (const auto& c : cases) EXPECT_EQ(c.expected, c.test(c.text, c.pattern)) << c.text << " / " << c.pattern;
}

TEST(Text, FourCCPrintsLowestByteFirst) {
    const struct {
        unsigned int fourcc;
        const char* text;
    } cases[] = {
        {0x32315659, "YV12(0x32315659)"},
        {0x20203859, "Y8##(0x20203859)"},  // spaces
        {0x00000000, "####(0x00000000)"},
        {0x7A615A41, "AZaz(0x7A615A41)"},
    };
    for (const auto& c : cases) {
        // The old content shows that the result replaces the string instead of being appended to
        // it.
        std::string out = "old";
        FourCCToStr(c.fourcc, out);
        EXPECT_EQ(c.text, out);
    }
    // The low byte of 0x141 is 0x41, the letter A. Getting '#' proves that the argument is not cut
    // down to a byte before it is tested.
    EXPECT_EQ('#', FourCCChar(0x141));  // only the byte values themselves are characters
}

TEST(Planes, FillWordsAndFourPlanes) {
    uint32_t words[4] = {1, 2, 3, 4};
    // Three of the four words are filled; the last one must keep its 4, which would expose a fill
    // that runs one too far.
    Fill_U32(words, 3, 0xA5A5A5A5);
    EXPECT_EQ((std::vector<uint32_t>{0xA5A5A5A5, 0xA5A5A5A5, 0xA5A5A5A5, 4}), std::vector<uint32_t>(words, words + 4));
    // A negative count must write nothing; taken as unsigned it would run far past the array.
    Fill_U32(words, -1, 0);
    EXPECT_EQ(0xA5A5A5A5u, words[0]);

    // Plane 2 runs upwards from its last row (a negative step).
    uint8_t mem[4][12] = {};
    // Plane 2 starts at byte 8, its third row of four bytes, so the step of -4 puts the second row
    // at byte 4 and leaves bytes 0 to 3 untouched.
    uint8_t* planes[4] = {mem[0], mem[1], mem[2] + 8, mem[3]};
    int steps[4] = {4, 6, -4, 4};
    uint8_t values[4] = {1, 2, 3, 4};
    // Each plane gets two rows of three bytes. With a step of 4 the fourth byte of a row is
    // padding and must stay 0, hence "1110" twice and then an unwritten row.
    Set_8u_P4R(planes, steps, 3, 2, values);
    const char* expected[4] = {"111011100000", "222000222000", "000033303330", "444044400000"};
    for (int p = 0; p < 4; ++p) {
        std::string got;
        for (uint8_t b : mem[p]) got += (char)('0' + b);
        EXPECT_EQ(expected[p], got) << p;
    }
}

bool operator==(const SliceRect& a, const SliceRect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// Tiles run left to right, then down, and right and bottom are exclusive: one tile ends at 1000
// where the next begins. The last column and row are cut to the picture, here 920 wide and 480
// high.
TEST(Planes, SlicesRowByRowWithRemainders) {
    const struct {
        int w, h, sw, sh;
        std::vector<SliceRect> tiles;
    } cases[] = {
        {1920, 1080, 1000, 600, {{0, 0, 1000, 600}, {1000, 0, 1920, 600}, {0, 600, 1000, 1080}, {1000, 600, 1920, 1080}}},
        {100, 50, 100, 50, {{0, 0, 100, 50}}},
        {100, 50, 200, 200, {{0, 0, 100, 50}}},
        {0, 50, 10, 10, {}},
        {100, -5, 10, 10, {}},
        {10, 10, 0, 5, {}},  // a slice of no size is refused instead of looping
    };
    for (const auto& c : cases) {
        std::vector<SliceRect> out = {{9, 9, 9, 9}};  // appended to, not cleared
        GetSlices(c.w, c.h, c.sw, c.sh, out);
        // The count has to be an ASSERT, because the loop below indexes out by the expected number
        // of tiles.
        ASSERT_EQ(c.tiles.size() + 1, out.size()) << c.w << "x" << c.h;
        for (size_t i = 0; i < c.tiles.size(); ++i) EXPECT_TRUE(c.tiles[i] == out[i + 1]) << i;
    }
}

class DeviceAccess : public SimTest {};

TEST_F(DeviceAccess, MemoryMapGivesTheAddressInsideItsPage) {
    boardsim::phys_poke(0x12345678 & ~3u, 0xCAFEF00D);
    unsigned int size = 4096;
    void* base = nullptr;
    uint8_t* p = (uint8_t*)memory_map(0x12345678, &size, &base);
    ASSERT_NE(nullptr, p);
    // The mapping starts at the page 0x12345000, so the returned pointer lies 0x678 bytes above
    // base.
    EXPECT_EQ(0x678, p - (uint8_t*)base);
    EXPECT_EQ(0xCAFEF00Du, platform::read32(p));
    // Unmapping takes the page start from base, not the returned pointer, which points into the
    // middle of the page.
    EXPECT_EQ(0, platform::physmem_unmap(base, size));
}

TEST_F(DeviceAccess, MemoryMapFailuresAreDebugLines) {
    boardsim::set_fault("physmem_open");
    unsigned int size = 4096;
    void* base = nullptr;
    EXPECT_EQ(std::vector<std::string>{"DEBUG[ZzUtils]: memory_map(N): open failed"},
              without_source_lines(logged([&] { EXPECT_EQ(nullptr, memory_map(0x12345678, &size, &base)); })));
    boardsim::clear_fault("physmem_open");
    // With the open fault cleared, a size of 0 gets past the open and fails in the mapping step,
    // which has its own message.
    size = 0;
    EXPECT_EQ(std::vector<std::string>{"DEBUG[ZzUtils]: memory_map(N): mmap failed"},
              without_source_lines(logged([&] { EXPECT_EQ(nullptr, memory_map(0x12345678, &size, &base)); })));
}

TEST_F(DeviceAccess, EnableIrqWritesOneInt) {
    int fds[2];
    ASSERT_EQ(0, pipe2(fds, O_NONBLOCK));  // a write that never came fails the read
    enable_irq(fds[1], true);
    enable_irq(fds[1], false);
    int got[2] = {-1, -1};
    // A pipe is a byte stream, so one read collects both ints. Had just one been written, the
    // length would not match.
    ASSERT_EQ((ssize_t)sizeof got, read(fds[0], got, sizeof got));
    EXPECT_EQ(1, got[0]);
    EXPECT_EQ(0, got[1]);
    // The read end takes no writes.
    EXPECT_EQ(std::vector<std::string>{"ERROR[ZzUtils]: enable_irq(N): write(), err=9"},
              without_source_lines(logged([&] { enable_irq(fds[0], true); })));
    close(fds[0]);
    close(fds[1]);
}

}  // namespace

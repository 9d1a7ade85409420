/*
 * Checks the helpers that board packages share, from resolution parsing and lookup tables to GPIO
 * buttons and the LED cache. The pure functions are called on tables of inputs chosen at their
 * limits. The others run against the simulator: a test seeds registers or sets a fault, makes the
 * call while its log is captured, then compares log lines, bus trace and register contents.
 * BoardTransfers adds the global MCU object, created before a test and destroyed after it. Faults
 * and traces persist within a test, so they are cleared between its steps.
 */
#include <climits>
#include <cstdlib>
#include <cstring>
#include <set>
#include <utility>

#include "board_steps.h"
#include "boardsim/backdoor.h"
#include "boardsim/gpio_backdoor.h"
#include "led_cache.h"
#include "led_slots.h"
#include "mcu_test.h"
#include "mcu_resolution.h"
#include "memmap.h"
#include "register_values.h"
#include "s_mcu.h"
#include "volume_tables.h"

namespace {

using namespace _board_detail_;

using BoardFramework = SimTest;

// Log lines with the source line numbers made N, without the mapping list's debug lines.
template <typename F>
std::vector<std::string> log_of(F f) {
    std::vector<std::string> lines;
    // Only the debug lines of memmap are dropped. Its errors stay, and the GPIO test expects one.
    for (const std::string& l : logged(f))
        if (l.rfind("DEBUG[memmap]", 0) != 0) lines.push_back(l);
    return without_source_lines(lines);
}

// The format is filled with 0xA5 first, so a field the parser leaves alone reads 0xA5A5A5A5 and
// cannot pass for a zero it has set.
TARNInputFormat parsed(RESOLUTION record, const ResolutionRules& rules) {
    TARNInputFormat f;
    memset(&f, 0xA5, sizeof f);
    ParseResolution(record, rules, f);
    return f;
}

// About 59.94. The rates are compared with EXPECT_EQ, so they must match to the last bit, and a
// parser that rounds in another order can fail.
const double k60 = 60 * 1000.0 / 1001.0;

TEST(ResolutionParser, RateIsFractionalOnlyForListedSizesAndRates) {
    // The members are the size list, whether interlaced lines are doubled to a frame height, and
    // whether the status bit is passed on.
    const ResolutionRules r1 = {&kSizesR1, true, false};
    const ResolutionRules r2 = {&kSizesR2, true, false};
    // A record reads lines, width, rate, flags. In the first case 1920x540 is in the list, bit
    // 0x02 is set and 60 has a fractional twin, so the rate is 60000/1001. Bit 0x01 then doubles
    // 540 to 1080. If the size, the bit or the rate does not qualify, the rate stays whole.
    const struct {
        RESOLUTION record;
        const ResolutionRules* rules;
        unsigned width, height, interlaced;
        double rate;
    } cases[] = {
        {{540, 1920, 60, 0x03}, &r1, 1920, 1080, 1, k60},
        {{540, 1920, 60, 0x01}, &r1, 1920, 1080, 1, 60.0},
        {{720, 1280, 50, 0x02}, &r1, 1280, 720, 0, 50.0},    // 50 has no fractional twin
        {{768, 1024, 60, 0x02}, &r1, 1024, 768, 0, 60.0},    // size not listed
        {{1200, 1920, 60, 0x02}, &r1, 1920, 1200, 0, 60.0},  // 1920x1200 only in the longer lists
        {{1200, 1920, 60, 0x02}, &r2, 1920, 1200, 0, k60},
        {{720, 1280, 120, 0x02}, &r1, 1280, 720, 0, 120 * 1000.0 / 1001.0},
        {{1080, 1920, 24, 0x02}, &r1, 1920, 1080, 0, 24 * 1000.0 / 1001.0},
        {{240, 720, 30, 0x03}, &r1, 720, 480, 1, 30 * 1000.0 / 1001.0},
        {{240, 720, 25, 0x03}, &r1, 720, 480, 1, 25.0},
        // The list is matched on the record's lines per field, before doubling.
        {{1080, 1920, 30, 0x03}, &r1, 1920, 2160, 1, 30 * 1000.0 / 1001.0},
        {{0, 0, 0, 0}, &r1, 0, 0, 0, 0.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.record.width) + "x" + std::to_string(c.record.height) + "@" +
                     std::to_string(c.record.fps) + "/" + std::to_string(c.record.flags));
        TARNInputFormat f = parsed(c.record, *c.rules);
        EXPECT_EQ(c.width, f.nWidth);
        EXPECT_EQ(c.height, f.nHeight);
        EXPECT_EQ(c.interlaced, f.bInterlaced);
        EXPECT_EQ(c.rate, f.dFrameRate);
        EXPECT_EQ(0u, f.nExtraFlag);
        EXPECT_EQ(0xA5A5A5A5u, f.nChannels) << "the parser sets only the video fields";
    }
}

TEST(ResolutionParser, HeightAndStatusRulesAreThePackagesChoice) {
    // 0x0B is interlaced (1), fractional (2) and the status bit (8). Only the last one decides
    // nExtraFlag, and only when the rules ask for it.
    const RESOLUTION record = {540, 1920, 60, 0x0B};
    const ResolutionRules usual = {&kSizesR1, true, false};
    const ResolutionRules status = {&kSizesR1, true, true};
    const ResolutionRules asReported = {&kSizesR5, false, true};
    EXPECT_EQ(0u, parsed(record, usual).nExtraFlag);
    EXPECT_EQ(1u, parsed(record, status).nExtraFlag);
    EXPECT_EQ(0u, parsed({540, 1920, 60, 0x03}, status).nExtraFlag);
    TARNInputFormat f = parsed(record, asReported);
    // Without doubling the height stays at the 540 lines of the field, though the format is still
    // marked interlaced.
    EXPECT_EQ(540u, f.nHeight);
    EXPECT_EQ(1u, f.bInterlaced);
    EXPECT_EQ(k60, f.dFrameRate);
    EXPECT_EQ(1u, f.nExtraFlag);
}

TEST(ResolutionParser, SizeListsHoldTheirSizes) {
    typedef std::set<std::pair<unsigned, unsigned>> Sizes;
    // Half heights such as 1920x540 stand beside the full ones because an interlaced record is
    // looked up by its lines per field. Without them it would never get a fractional rate.
    const Sizes r1 = {{1920, 1080}, {1920, 540}, {1280, 720}, {1280, 360}, {720, 480}, {720, 240}};
    Sizes r2 = r1;
    r2.insert({1920, 1200});
    const Sizes r3 = {{1920, 1080}, {1920, 1200}, {1920, 540}, {1280, 720}, {1280, 360},
                      {1440, 480},  {1440, 240},  {1440, 576}, {1440, 288}};
    Sizes r4 = r3;
    r4.insert({{720, 480}, {720, 240}});
    Sizes r5 = r2;
    r5.insert({3840, 2160});
    const Sizes r6 = {{1920, 1080}, {1920, 540}, {1280, 720}, {1280, 360},
                      {1440, 480},  {1440, 240}, {1440, 576}, {1440, 288}};
    const Sizes r7 = {{1920, 1080}, {1920, 1200}, {1920, 540}, {1280, 720}, {1280, 360}, {1440, 480}, {1440, 240}};
    const struct {
        const SizeList* list;
        const Sizes* sizes;
    } lists[] = {{&kSizesR1, &r1}, {&kSizesR2, &r2}, {&kSizesR3, &r3}, {&kSizesR4, &r4},
                 {&kSizesR5, &r5}, {&kSizesR6, &r6}, {&kSizesR7, &r7}};
    for (const auto& l : lists) {
        Sizes held;
        // A set ignores the order of the list and swallows duplicates, so the count is compared
        // separately.
        for (size_t i = 0; i < l.list->count; ++i) held.insert({l.list->sizes[i].width, l.list->sizes[i].height});
        EXPECT_EQ(l.list->count, held.size()) << "a size listed twice";
        EXPECT_EQ(*l.sizes, held);
    }
}

TEST(VolumeTables, EdgesOfEachFormula) {
    // The cases sit on both sides of each bend. Table A gives 128 at index 0 and 255 at 127, then
    // starts again from 0 and truncates: 133 still gives 0, 134 gives 1. C holds 25 up to index 25
    // and then follows the index to 127. E holds 160 up to index 80, then adds 80 until 255 is
    // reached at 175.
    const struct {
        VolumeTable table;
        int index, value;
    } cases[] = {
        {VolumeTable::A, 0, 128},  {VolumeTable::A, 127, 255}, {VolumeTable::A, 128, 0},  {VolumeTable::A, 129, 0},
        {VolumeTable::A, 133, 0},  {VolumeTable::A, 134, 1},   {VolumeTable::A, 200, 13}, {VolumeTable::A, 255, 24},
        {VolumeTable::B, 0, 128},  {VolumeTable::B, 127, 255}, {VolumeTable::B, 128, 0},  {VolumeTable::B, 152, 24},
        {VolumeTable::B, 153, 24}, {VolumeTable::B, 255, 24},  {VolumeTable::C, 0, 25},   {VolumeTable::C, 24, 25},
        {VolumeTable::C, 25, 25},  {VolumeTable::C, 26, 26},   {VolumeTable::C, 127, 127}, {VolumeTable::C, 128, 0},
        {VolumeTable::C, 152, 24}, {VolumeTable::C, 153, 24},  {VolumeTable::D, 0, 0},    {VolumeTable::D, 3, 1},
        {VolumeTable::D, 128, 45}, {VolumeTable::D, 200, 71},  {VolumeTable::D, 255, 91}, {VolumeTable::E, 0, 160},
        {VolumeTable::E, 79, 160}, {VolumeTable::E, 80, 160},  {VolumeTable::E, 81, 161}, {VolumeTable::E, 175, 255},
        {VolumeTable::E, 176, 255}, {VolumeTable::F, 0, 128},  {VolumeTable::F, 127, 255}, {VolumeTable::F, 128, 0},
        {VolumeTable::F, 255, 0},  {VolumeTable::G, 26, 25},   {VolumeTable::G, 27, 27},  {VolumeTable::G, 152, 24},
        {VolumeTable::G, 153, 24},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.value, GetVolumeTable(c.table)[c.index]) << "table " << static_cast<int>(c.table) << "[" << c.index
                                                              << "]";
    EXPECT_EQ(GetVolumeTable(VolumeTable::B), GetVolumeTable(VolumeTable::B)) << "built once, shared";
}

// In a full run the table test above has already fetched D, so the message must come with the
// request and not just with a first build.
TEST_F(BoardFramework, TableDAnnouncesTheLimitedRange) {
    EXPECT_EQ(std::vector<std::string>{"DEBUG[RIGMAN]: CS42L51_0 is using limited range."},
              logged([] { GetVolumeTable(VolumeTable::D); }));
    EXPECT_TRUE(logged([] { GetVolumeTable(VolumeTable::C); }).empty());
}

TEST_F(BoardFramework, SDIOutputRateCodings) {
    // FourStep changes code below 51, 31 and 26: 50 gives 1, 30 gives 2, 25 gives 3. LowRate has a
    // single limit, with 30 and below giving 1. Zero and negative rates fall into the lowest step.
    const struct {
        SDIRate coding;
        int fps;
        unsigned char byte;
    } cases[] = {
        {SDIRate::FourStep, 60, 0}, {SDIRate::FourStep, 51, 0}, {SDIRate::FourStep, 50, 1},
        {SDIRate::FourStep, 31, 1}, {SDIRate::FourStep, 30, 2}, {SDIRate::FourStep, 26, 2},
        {SDIRate::FourStep, 25, 3}, {SDIRate::FourStep, 0, 3},  {SDIRate::FourStep, -5, 3},
        {SDIRate::LowRate, 30, 1},  {SDIRate::LowRate, 31, 0},  {SDIRate::LowRate, -5, 1},
    };
    for (const auto& c : cases) {
        // 0xEE is not a valid code, so a result that was never assigned cannot match.
        unsigned char byte = 0xEE;
        EXPECT_EQ(std::vector<std::string>{"DEBUG[RIGMAN]: SDI VO FPS = " + std::to_string(c.fps)},
                  logged([&] { byte = SDIVOFPSByte(c.coding, c.fps); }));
        EXPECT_EQ(c.byte, byte) << c.fps;
    }
}

TEST(RegisterValues, NoiseGateByte) {
    // Level 0 leaves just the mode. Levels 1 to 7 count up from 0xE0 in steps of 4, and from 8 on
    // from 0xC0. The mode is held to 0 to 3, not masked: level 7, mode 9 is 0xE0 + 6 x 4 = 0xF8,
    // plus 3, giving 0xFB. Level 16 is 0xC0 + 8 x 4 = 0xE0, the same as level 1.
    const struct {
        int level, mode;
        unsigned char byte;
    } cases[] = {
        {0, 2, 0x02}, {0, 1, 0x01}, {1, 0, 0xE0}, {1, 9, 0xE3}, {7, 9, 0xFB},
        {8, 2, 0xC2}, {8, 3, 0xC3}, {15, 0, 0xDC}, {16, 0, 0xE0},  // level 16 wraps into the level-1 code
        // The extremes, where (level - 8) x 4 leaves int: the low byte all the same.
        {0x20000007, 0, 0xBC}, {0x20000008, 0, 0xC0}, {INT_MAX, 3, 0x9F},
        {INT_MIN, INT_MIN, 0xC0}, {INT_MIN, INT_MAX, 0xC3}, {0, INT_MIN, 0x00},
    };
    for (const auto& c : cases) EXPECT_EQ(c.byte, NoiseGateByte(c.level, c.mode)) << c.level << "," << c.mode;
}

TEST(LedSlots, PropertyLEDsGoToTheirSlots) {
    TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN backlight;
    // All eight bytes carry the number of their LED, so a slot shows where its content came from.
    for (int k = 0; k < 13; ++k) memset(backlight.led[k].value, k, 8);
    uint8_t slots[13][8];
    ArrangeLEDs(backlight, slots);
    // Read from slot to LED: slot 4 holds LED 9 and slot 8 holds LED 4. Reading it the other way
    // round gives a different order.
    const int held[13] = {0, 1, 2, 3, 9, 10, 11, 12, 4, 5, 6, 7, 8};
    for (int j = 0; j < 13; ++j)
        for (int b = 0; b < 8; ++b) EXPECT_EQ(held[j], slots[j][b]) << j;

    TARN_PROPERTY_WREN4SDI_LED_IN five;
    for (int k = 0; k < 5; ++k)
        for (int b = 0; b < 5; ++b) five.led[k].value[b] = 10 * k + b;
    // The tens digit names the LED and the units digit the byte, so this also catches bytes mixed
    // up within an LED. Slot 1 takes LED 4 and must hold 40 to 44.
    uint8_t five_slots[5][5];
    ArrangeLEDs(five, five_slots);
    const int five_held[5] = {0, 4, 3, 1, 2};
    for (int j = 0; j < 5; ++j)
        for (int b = 0; b < 5; ++b) EXPECT_EQ(10 * five_held[j] + b, five_slots[j][b]) << j;
}

TEST_F(BoardFramework, CodecStartVolumesComeFromTheEnvironment) {
    // The shell that starts the tests may have these variables set, which would hide the defaults.
    for (int c = 0; c < 5; ++c) unsetenv(("TARN_CS42L51_VOLUME_" + std::to_string(c)).c_str());
    EXPECT_EQ(128, CS42L51StartVolume(0));
    EXPECT_EQ(128, CS42L51StartVolume(3));
    EXPECT_EQ(255, CS42L51StartVolume(4));
    // Hexadecimal text is accepted as well as decimal: 0x40 is 64.
    setenv("TARN_CS42L51_VOLUME_1", "0x40", 1);
    setenv("TARN_CS42L51_VOLUME_4", "7", 1);
    EXPECT_EQ(64, CS42L51StartVolume(1));
    EXPECT_EQ(7, CS42L51StartVolume(4));
    // The environment belongs to the whole process, so values left here would reach later tests.
    unsetenv("TARN_CS42L51_VOLUME_1");
    unsetenv("TARN_CS42L51_VOLUME_4");
}

TEST_F(BoardFramework, GPIOButtonsAreCreatedInOrderAndReleased) {
    // The groups of buttons 0 to 3. A group's base is 0x12150000 plus 0x10000 for each group, so
    // group 18 (0x12) lies at 0x12270000, the page made to fail next. The direction bits start
    // set, so that clearing them can be seen.
    for (unsigned group : {0u, 18u, 23u, 13u}) boardsim::gpio_seed(group, 0xFF, 0, 0);
    boardsim::set_fault("unmappable_pages", "0x12270000");  // the bank of button 1
    _helper_detail_::GPIOButton* b[4] = {};
    // The failure of button 1 must not stop the setup: buttons 2 and 3 are still created after it.
    auto lines = log_of([&] { SetupGPIOButtons(b[0], b[1], b[2], b[3], "Run"); });
    EXPECT_EQ((std::vector<std::string>{"DEBUG[RIGMAN]: Setup GPIO Buttons",
                                        "ERROR[memmap]: memmap():mmap @ 0x12270000 error!",
                                        "ERROR[RIGMAN]: map dir address failed",
                                        "ERROR[RIGMAN]: Run(N): g_button1->Create failed"}),
              lines);
    const uint32_t bases[4] = {0x12150000, 0x12270000, 0x122C0000, 0x12220000};
    const uint32_t offsets[4] = {0x3FC, 0x30, 0x300, 0x200};
    for (int i = 0; i < 4; ++i) {
        // The object exists even when its Create failed, with base and offset filled in. Only a
        // null mData tells that it has no mapping.
        ASSERT_NE(nullptr, b[i]);
        EXPECT_EQ(bases[i], b[i]->mBase);
        EXPECT_EQ(offsets[i], b[i]->mDataOffset);
        EXPECT_EQ(i != 1, b[i]->mData != nullptr) << i;
    }
    EXPECT_EQ(0u, boardsim::gpio_direction(0));
    // Button 1 never got its mapping, so its group keeps the seeded direction while the other
    // three are cleared.
    EXPECT_EQ(0xFFu, boardsim::gpio_direction(18));
    EXPECT_EQ(0u, boardsim::gpio_direction(23));
    EXPECT_EQ(0u, boardsim::gpio_direction(13));

    // Release sets the caller's pointers to null, including the one of the button that failed.
    // That is what allows the second call below.
    ReleaseGPIOButtons(b[0], b[1], b[2], b[3]);
    for (auto* button : b) EXPECT_EQ(nullptr, button);
    EXPECT_EQ(nullptr, pTMMAPNode);
    ReleaseGPIOButtons(b[0], b[1], b[2], b[3]);  // nothing left to release
}

// The board-package side of the MCU: the register-file block reading, the
// HDCP switch and the LED cache, which writes through the daemon's MCU object.
class BoardTransfers : public McuTest {
protected:
    void SetUp() override {
        McuTest::SetUp();
        logged([] { __rigman_detail__::s_mcu.Create(); });
        // Drops what Create put in the trace, so the tests see only the traffic of their own
        // calls.
        boardsim::clear_trace();
    }
    void TearDown() override {
        // The object goes before the base class tears down the simulator it was created on.
        __rigman_detail__::s_mcu.Destroy();
        McuTest::TearDown();
    }
    // The bus traffic, without the driver's sleeps.
    static std::vector<std::string> traffic() {
        std::vector<std::string> out;
        for (const std::string& l : boardsim::trace_lines())
            if (l.rfind("i2c ", 0) == 0) out.push_back(l);
        return out;
    }
    HI3531ASOC_MCU& mcu() { return __rigman_detail__::s_mcu; }
};

// RecordingParser is a plain function with no object to keep its calls in, so they are collected
// here. A test must clear this list before using it.
std::vector<int> g_parsed_inputs;

// Copies the size unchanged, without doubling lines or looking up rates, so that the layout is
// tested apart from the parsing rules.
void RecordingParser(int input, const RESOLUTION& record, TARNInputFormat& format) {
    g_parsed_inputs.push_back(input);
    format.nWidth = record.width;
    format.nHeight = record.height;
}

TEST_F(BoardTransfers, FormatsFollowTheLayoutsInputs) {
    // Two records, the SDI input first from record 1; new elements all zero.
    boardsim::seed_mcu_registers(0, {0xD0, 0x02, 0x00, 0x05, 50, 0, 0x38, 0x04, 0x80, 0x07, 60, 0});
    // Each entry is a record number and an input type. Record 1 holds 0x0438 = 1080 lines and
    // 0x0780 = 1920 pixels, so the SDI format must be 1920x1080 and the HDMI one 1280 wide.
    const InputSource inputs[] = {{1, kSDI}, {0, kHDMI}};
    const FormatLayout layout = {2, inputs, 2, true};
    RESOLUTION block[2];
    std::vector<TARNInputFormat> formats;
    g_parsed_inputs.clear();
    EXPECT_TRUE(GetAllFormats(mcu(), formats, layout, block, RecordingParser, "OnGetAllFormats"));
    EXPECT_EQ((std::vector<std::string>{"i2c w 0x64 00", "i2c r 0x64 D0 02 00 05 32 00 38 04 80 07 3C 00"}),
              traffic());
    // The parser is given the position in the layout, not the record number, which would have been
    // 1, 0.
    EXPECT_EQ((std::vector<int>{0, 1}), g_parsed_inputs);
    ASSERT_EQ(2u, formats.size());
    EXPECT_EQ(6, formats[0].nVideoInput);
    EXPECT_EQ(1920u, formats[0].nWidth);
    EXPECT_EQ(1080u, formats[0].nHeight);
    EXPECT_EQ(2, formats[1].nVideoInput);
    EXPECT_EQ(1280u, formats[1].nWidth);
    for (const TARNInputFormat& f : formats) {
        EXPECT_EQ(0, f.nAudioInput);
        EXPECT_EQ(0u, f.nColorSpaceType);
        EXPECT_EQ(2u, f.nChannels);
        EXPECT_EQ(16u, f.nBitsPerSample);
        EXPECT_EQ(48000u, f.nSampleRate);
    }

    // Fewer inputs than records: the vector shrinks to the inputs.
    const FormatLayout one = {2, inputs + 1, 1, false};
    // The layout now starts at the HDMI entry, but its record count is still 2, so block must keep
    // room for both records.
    EXPECT_TRUE(GetAllFormats(mcu(), formats, one, block, RecordingParser, "OnGetAllFormats"));
    ASSERT_EQ(1u, formats.size());
    EXPECT_EQ(2, formats[0].nVideoInput);
}

TEST_F(BoardTransfers, HDCPSwitchTravelsInTheCommandChannelsOffset) {
    EXPECT_EQ(std::vector<std::string>{"DEBUG[RIGMAN]: SetHDCPSwitch: 0"},
              log_of([&] { SetHDCPSwitch(mcu(), "Run"); }));
    // The whole exchange is one write of two bytes to address 0x66. The register file at 0x64 is
    // not involved.
    EXPECT_EQ(std::vector<std::string>{"i2c w 0x66 E1 00"}, traffic());
    boardsim::set_i2c_nak(0x66);
    auto lines = log_of([&] { SetHDCPSwitch(mcu(), "Run"); });
    // The message carries the caller's name that was passed in, here Run.
    EXPECT_EQ("ERROR[RIGMAN]: Run(N): mcu.Write failed", lines.back());
}

TEST_F(BoardTransfers, LEDCacheFlushesOnlyChanges) {
    // 13 LEDs of eight bytes. next is the wanted state, sent the one last handed to the bus, and
    // they start equal.
    uint8_t next[104] = {}, sent[104] = {};
    // The order a board's tick uses: compare first, and write only if something differs.
    auto idle = [&] {
        if (LEDStatesChanged(next, sent, sizeof next, 8))
            FlushLEDStates(next, sent, sizeof next, 68, "UpdateLEDStates");
    };
    EXPECT_TRUE(log_of(idle).empty());
    EXPECT_TRUE(traffic().empty());

    boardsim::seed_mcu_registers(0, std::vector<uint8_t>(256, 0xEE));
    for (int b = 0; b < 8; ++b) next[16 + b] = 10 + b;  // LED 2
    std::vector<std::string> expected = {"DEBUG[RIGMAN]: LED states changed...."};
    // A single changed LED logs all 13. Of eight bytes the log shows 0, 2, 3, 4 and 5, so LED 2,
    // holding 10 to 17, reads 10, 12, 13, 14, 15.
    for (int k = 0; k < 13; ++k)
        expected.push_back("DEBUG[RIGMAN]: LED[" + std::to_string(k) + "] = " +
                           (k == 2 ? "[10,12,13,14,15]" : "[0,0,0,0,0]"));
    EXPECT_EQ(expected, log_of(idle));
    std::vector<uint8_t> file(256, 0xEE);
    // The flush writes the full 104 bytes, registers 68 to 171. The rest must keep 0xEE.
    std::copy(next, next + 104, file.begin() + 68);
    EXPECT_EQ(file, boardsim::mcu_register_bytes(0, 256));
    boardsim::clear_trace();
    EXPECT_TRUE(log_of(idle).empty());
    EXPECT_TRUE(traffic().empty());

    // A failed flush counts as done: nothing more until the wanted state changes again.
    boardsim::set_i2c_nak(0x64);
    next[0] = 1;
    auto lines = log_of(idle);
    EXPECT_EQ("ERROR[RIGMAN]: UpdateLEDStates(N): __rigman_detail__::s_mcu.Write failed", lines.back());
    // sent is brought up to date even though the write failed, which is why the next tick finds
    // nothing to do.
    EXPECT_EQ(0, memcmp(next, sent, sizeof next));
    boardsim::clear_i2c_faults(0x64);
    boardsim::clear_trace();
    EXPECT_TRUE(log_of(idle).empty());
    EXPECT_TRUE(traffic().empty());
    next[0] = 2;
    log_of(idle);
    EXPECT_EQ(2, boardsim::mcu_register_bytes(68, 1)[0]);
}

TEST(LedCacheLog, FiveByteLEDsShowAllTheirBytes) {
    const uint8_t next[10] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    const uint8_t sent[10] = {};
    // This test has no fixture to set the log level, so it opens the debug lines itself. The level
    // is a global, so it is raised again below, before other tests run.
    TARN_LOG_LEVEL = 0;
    // With five bytes per LED none is skipped, unlike the eight-byte LEDs above.
    auto lines = logged([&] { EXPECT_TRUE(LEDStatesChanged(next, sent, sizeof next, 5)); });
    TARN_LOG_LEVEL = 4;
    EXPECT_EQ((std::vector<std::string>{"DEBUG[RIGMAN]: LED states changed....", "DEBUG[RIGMAN]: LED[0] = [1,2,3,4,5]",
                                        "DEBUG[RIGMAN]: LED[1] = [6,7,8,9,10]"}),
              lines);
}

}  // namespace

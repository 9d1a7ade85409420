// The LYNX and OTTER board packages, checked in the simulated MCU's register
// file, GPIO groups and OLED panel.
#include <cstring>

#include "LYNX.h"
#include "board_package_test.h"
#include "boardsim/gpio_backdoor.h"
#include "boardsim/gpio_layout.h"
#include "boardsim/mcu_backdoor.h"
#include "boardsim/oled_backdoor.h"
#include "memmap.h"

using __rigman_detail__::s_mcu;

namespace {

namespace l40 = _lynx40_detail_;
namespace l40v14 = _lynx40_v14_detail_;
namespace l45 = _lynx45_v10_detail_;
namespace o50 = _otter50_v10_detail_;

// One row describes one board: pointers to its package's operations, then the register positions
// and habits in which the boards differ. The parameterised cases take their expectations from
// these fields, so a new board needs a row and no new case.
struct Package {
    const char* name;
    void (*run)(HI3531ASOC_MCU&);
    void (*stop)();
    bool (*formats)(HI3531ASOC_MCU&, std::vector<TARNInputFormat>&);
    bool (*video_input)(HI3531ASOC_MCU&, const _lynx_common_::SET_VIDEO_INPUT_IN&);
    bool (*volume)(HI3531ASOC_MCU&, const _lynx_common_::SET_VOLUME_IN&);
    bool (*led)(HI3531ASOC_MCU&, int, const _lynx_common_::LED&);
    bool (*keys)(HI3531ASOC_MCU&, unsigned char*);
    int* vidsrc0;
    int tracked;  // the video-source slot that input 4's width follows
    int leds;     // 5-byte LED slots from register 50
    // First of the eight key-status registers.
    int keys_at;
    // First volume register and the number of channels, one register each.
    int volume_at, volumes;
    bool zero_fill;  // new format records start all zero
    bool logs_input;  // SetVideoInput tells each source it sets
};

// The positions follow from the field sizes. LYNX40 has 50 + 5 * 5 = 75 for the keys and 75 + 8 =
// 83 for the volumes; LYNX45_V10 has 50 + 24 * 5 = 170 and then 178. On OTTER50_V10 the nine slots
// end at 95 but the keys start at 98, so keys_at cannot be computed from leds.
const Package kPackages[] = {
    {"LYNX40", l40::Run, l40::Stop, l40::OnGetAllFormats, l40::SetVideoInput, l40::SetVolume, l40::SetLED,
     l40::GetKeyStatus, &l40::g_vidsrc0, 3, 5, 75, 83, 2, false, false},
    {"LYNX40_V14", l40v14::Run, l40v14::Stop, l40v14::OnGetAllFormats, l40v14::SetVideoInput, l40v14::SetVolume,
     l40v14::SetLED, l40v14::GetKeyStatus, &l40v14::g_vidsrc0, 3, 5, 75, 83, 2, false, false},
    {"LYNX45_V10", l45::Run, l45::Stop, l45::OnGetAllFormats, l45::SetVideoInput, l45::SetVolume, l45::SetLED,
     l45::GetKeyStatus, &l45::g_vidsrc0, 3, 24, 170, 178, 3, true, true},
    {"OTTER50_V10", o50::Run, o50::Stop, o50::OnGetAllFormats, o50::SetVideoInput, o50::SetVolume, o50::SetLED,
     o50::GetKeyStatus, &o50::g_vidsrc0, 0, 9, 98, 106, 3, true, true},
};

// A format as "width x height x interlaced x rate".
std::string shape(const TARNInputFormat& f) {
    char text[64];
    // Eight decimals keep 60, 59.94 and 60/1.001 apart as text.
    snprintf(text, sizeof text, "%u x %u x %u x %.8f", f.nWidth, f.nHeight, f.bInterlaced, f.dFrameRate);
    return text;
}

// A record is six bytes: lines and width, low byte first, then rate and flags. Record 1 with 1080
// lines and a width of 1920 puts 38 04 80 07 into registers 6 to 9. The cast limits record to 42,
// as 6 * 43 no longer fits a byte.
void seed_record(int record, uint16_t lines, uint16_t width, uint8_t fps, uint8_t flags) {
    boardsim::seed_mcu_registers(static_cast<uint8_t>(6 * record),
                                 {static_cast<uint8_t>(lines), static_cast<uint8_t>(lines >> 8),
                                  static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8), fps, flags});
}

class LynxPackage : public BoardPackageTest, public ::testing::WithParamInterface<Package> {
protected:
    // The steps are ordered: the packages stop first, the fixture's own clean-up follows, and only
    // then can the check for leftover GPIO mappings mean anything. The source globals are zeroed
    // by hand because they outlive a case and would change input 4's width in the next one.
    void TearDown() override {
        logged([] {
            for (const Package& p : kPackages) p.stop();
        });
        for (const Package& p : kPackages) *p.vidsrc0 = 0;
        BoardPackageTest::TearDown();
        EXPECT_EQ(nullptr, pTMMAPNode) << "a GPIO mapping left behind";
    }
    // Starts from an empty list, so the size found by the caller is what the package itself
    // produced.
    std::vector<TARNInputFormat> formats() {
        std::vector<TARNInputFormat> out;
        logged([&] { EXPECT_TRUE(GetParam().formats(s_mcu, out)); });
        return out;
    }
    bool video_input(int input, uint8_t source) {
        bool ok = false;
        logged([&] { ok = GetParam().video_input(s_mcu, {input, source}); });
        return ok;
    }
};

// A failing case names its board.
void PrintTo(const Package& p, std::ostream* os) { *os << p.name; }

// The board's name becomes part of the test name, so it may hold only letters, digits and
// underscores and must be unique.
INSTANTIATE_TEST_SUITE_P(Boards, LynxPackage, ::testing::ValuesIn(kPackages),
                         [](const ::testing::TestParamInfo<Package>& info) { return std::string(info.param.name); });

// The first four records run backwards: record 0 is input 3 and record 3 is input 0, while record
// 4 is input 4. Records 0 and 4 are seeded alike, so whatever differs between inputs 3 and 4 comes
// from the rules for input 4.
TEST_P(LynxPackage, InputFourFollowsTheTrackedSource) {
    const Package& p = GetParam();
    seed_record(0, 240, 1440, 30, 0x01);  // input 3
    seed_record(1, 1080, 1920, 60, 0x02);  // input 2
    seed_record(2, 1080, 1920, 60, 0x00);  // input 1
    seed_record(3, 720, 1280, 50, 0x02);  // input 0
    seed_record(4, 240, 1440, 30, 0x01);  // input 4
    const std::string k1440i = "1440 x 480 x 1 x 29.97002997";
    std::vector<TARNInputFormat> got = formats();
    // Flag bit 0 means interlaced, and the 240 lines of one field are reported as 480. For 1920 x
    // 1080 at 60, bit 1 set gives exactly 60 and bit 1 clear gives 60/1.001 = 59.94005994. Input 4
    // gets 30/1.001 = 29.97002997 where input 3, from the same bytes, keeps 30.
    ASSERT_EQ(5u, got.size());
    const Lines want = {"1280 x 720 x 0 x 50.00000000", "1920 x 1080 x 0 x 60.00000000",
                        "1920 x 1080 x 0 x 59.94005994", "1440 x 480 x 1 x 30.00000000", k1440i};
    // Input 4 is of video kind 6, the others of kind 2. The colour type shows how the package
    // prepares a record: 0 where it starts zeroed, YV12 otherwise.
    for (int i = 0; i < 5; ++i) {
        EXPECT_EQ(want[i], shape(got[i])) << i;
        EXPECT_EQ(i == 4 ? 6 : 2, got[i].nVideoInput);
        EXPECT_EQ(0, got[i].nAudioInput);
        EXPECT_EQ(48000u, got[i].nSampleRate);
        EXPECT_EQ(p.zero_fill ? 0u : TARN_COLORSPACE_YV12, got[i].nColorSpaceType);
    }

    // Another slot's source leaves input 4 alone; the tracked one's source 1
    // halves its width (the rate rule stays); only input 4 follows.
    const int other = p.tracked == 3 ? 0 : 3;
    // The slot must differ from the tracked one: 0 on the LYNX boards, which track 3, and 3 on
    // OTTER50_V10, which tracks 0.
    EXPECT_TRUE(video_input(other, 1));
    EXPECT_EQ(k1440i, shape(formats()[4]));
    // Source 1 on the tracked slot turns the 1440 of input 4 into 720, with the record in the MCU
    // unchanged. Input 3 has the same bytes and keeps 1440.
    EXPECT_TRUE(video_input(p.tracked, 1));
    EXPECT_EQ(1, *p.vidsrc0);
    got = formats();
    EXPECT_EQ("720 x 480 x 1 x 29.97002997", shape(got[4]));
    EXPECT_EQ("1440 x 480 x 1 x 30.00000000", shape(got[3]));
    // Source 2 brings the full width back, and the checks below depend on that: with source 1
    // still set, their widths would be halved.
    EXPECT_TRUE(video_input(p.tracked, 2));
    EXPECT_EQ(k1440i, shape(formats()[4]));

    // 720 x 480 is fractional here, unlike on the key-and-LED boards; a
    // record of zeros is no signal.
    seed_record(4, 480, 720, 60, 0x02);
    // Record 0 belongs to input 3, so the empty signal is looked for in got[3].
    seed_record(0, 0, 0, 0, 0);
    got = formats();
    EXPECT_EQ("720 x 480 x 0 x 59.94005994", shape(got[4]));
    EXPECT_EQ("0 x 0 x 0 x 0.00000000", shape(got[3]));

    // Input 4's 1440 x 240 rate rule holds at any rate, interlaced only.
    const struct {
        uint8_t fps, flags;
        const char* shape;
    } input4[] = {
        {25, 0x01, "1440 x 480 x 1 x 24.97502498"},
        {50, 0x03, "1440 x 480 x 1 x 49.95004995"},
        {30, 0x00, "1440 x 240 x 0 x 30.00000000"},
        {60, 0x02, "1440 x 240 x 0 x 59.94005994"},  // the size list's rule
    };
    // The first three rows separate the two conditions. Interlaced, 25 becomes 25/1.001 =
    // 24.97502498 and 50 becomes 49.95004995; progressive, 30 stays 30 and the lines are not
    // doubled.
    for (const auto& c : input4) {
        seed_record(4, 240, 1440, c.fps, c.flags);
        EXPECT_EQ(c.shape, shape(formats()[4]));
    }

    // A failed read leaves the records as they were.
    boardsim::set_i2c_nak(0x64);
    // Seven entries and a marked width are a state no successful call leaves, since that gives
    // five. A call that cleared or resized the list before reading would be noticed.
    std::vector<TARNInputFormat> kept(7, TARNInputFormat::GetDefault());
    kept[0].nWidth = 99;
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: OnGetAllFormats(N): mcu.Read failed"},
              on_filled([&] { EXPECT_FALSE(p.formats(s_mcu, kept)); }));
    EXPECT_EQ(7u, kept.size());
    EXPECT_EQ(99u, kept[0].nWidth);
}

TEST_P(LynxPackage, SettersWriteTheirFieldsOnly) {
    const Package& p = GetParam();
    // Run has to come first because it builds the volume table that SetVolume looks its codes up
    // in.
    quietly([&] { p.run(s_mcu); });

    const _lynx_common_::LED led = {{1, 2, 3, 4, 5}};
    // The first and last slots mark the ends of the field: on LYNX45_V10 index 23 covers registers
    // 165 to 169, right below the keys at 170. The register file is filled again for each call, so
    // the comparison also shows that no neighbour was touched.
    for (int index : {0, p.leds - 1}) {
        EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(p.led(s_mcu, index, led)); }).empty());
        EXPECT_EQ(file_with(50 + 5 * index, {1, 2, 3, 4, 5}), register_file()) << index;
    }

    const struct {
        uint8_t volume, code;
    } volumes[] = {{0, 128}, {127, 255}, {128, 0}, {152, 24}, {200, 24}};
    // The code is the volume plus 128, kept to one byte: 0 gives 128, 127 gives 255 and 128 gives
    // 0. From 152 on it stays at 24, so 200 gives 24 and not 72.
    for (const auto& v : volumes) {
        // The last channel is used because it is the one next to the registers behind the field.
        const int channel = p.volumes - 1;
        EXPECT_EQ(Lines{"DEBUG[RIGMAN]: SetVolume " + std::to_string(channel) + " " + std::to_string(v.volume) +
                        " => " + std::to_string(v.code)},
                  on_filled([&] { EXPECT_TRUE(p.volume(s_mcu, {channel, v.volume})); }));
        EXPECT_EQ(file_with(p.volume_at + channel, {v.code}), register_file());
    }

    // The line names the input, the tracked slot's source and the source set.
    const struct {
        int input;
        uint8_t source;
        const char* line;
    } inputs[] = {{p.tracked, 5, "5 5"}, {2, 7, "5 7"}};
    // The tracked slot is set to 5 first, which is why its line reads "5 5". Setting input 2 to 7
    // then logs "5 7": the tracked source is still 5.
    for (const auto& c : inputs) {
        const Lines told = {"INFO[RIGMAN]: rigman - SetVideoInput " + std::to_string(c.input) + " " + c.line};
        EXPECT_EQ(p.logs_input ? told : Lines{}, on_filled([&] { EXPECT_TRUE(p.video_input(s_mcu, {c.input, c.source})); }));
        // Each input owns five registers from 30 on, the source in the first and the picture
        // settings in the other four. Input 2 therefore writes register 40 alone.
        EXPECT_EQ(file_with(30 + 5 * c.input, {c.source}), register_file());
    }
    // Here the input is reduced to its low two bits and not refused: 6 lands in slot 2, registers
    // 41 to 44, and -1 in slot 3, registers 46 to 49.
    for (int input : {0, 3, 6, -1}) {
        on_filled([&] { EXPECT_TRUE(l40::SetVideoProcAmp(s_mcu, {input, {1, 2, 3, 4}})); });
        EXPECT_EQ(file_with(31 + 5 * (input & 3), {1, 2, 3, 4}), register_file()) << input;
    }

    boardsim::seed_mcu_registers(static_cast<uint8_t>(p.keys_at), {1, 2, 3, 4, 5, 6, 7, 8});
    // The ninth byte is a guard: it must keep 0xAA, as the caller's buffer only has to hold eight.
    unsigned char keys[9];
    memset(keys, 0xAA, sizeof keys);
    EXPECT_TRUE(rigman_lines(logged([&] { EXPECT_TRUE(p.keys(s_mcu, keys)); })).empty());
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0xAA}), Bytes(keys, keys + 9));
}

// Indexes past their field would reach the registers behind it.
TEST_P(LynxPackage, IndexesOutsideTheirFieldAreRefused) {
    // The rows take the first index past the end and -1. On LYNX40 LED 5 would start at 75, the
    // key status, and input 4 would write register 50, the first LED.
    const Package& p = GetParam();
    quietly([&] { p.run(s_mcu); });
    const _lynx_common_::LED led = {{1, 2, 3, 4, 5}};
    const struct {
        std::function<bool()> call;
        std::string line;
    } cases[] = {
        {[&] { return p.led(s_mcu, p.leds, led); }, "SetLED(N): unexpected value, index = " + std::to_string(p.leds)},
        {[&] { return p.led(s_mcu, -1, led); }, "SetLED(N): unexpected value, index = -1"},
        {[&] { return p.volume(s_mcu, {p.volumes, 0}); },
         "SetVolume(N): unexpected value, index = " + std::to_string(p.volumes)},
        {[&] { return p.volume(s_mcu, {-1, 0}); }, "SetVolume(N): unexpected value, index = -1"},
        {[&] { return p.video_input(s_mcu, {4, 1}); }, "SetVideoInput(N): unexpected value, input = 4"},
        {[&] { return p.video_input(s_mcu, {-1, 1}); }, "SetVideoInput(N): unexpected value, input = -1"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: " + c.line}, on_filled([&] { EXPECT_FALSE(c.call()); }));
        // The check comes before the bus, so a refused call causes no transfer at all.
        EXPECT_TRUE(traffic().empty()) << c.line;
    }
    // The refused inputs have not changed the tracked source either.
    EXPECT_EQ(0, *p.vidsrc0);

    // Before Run there is no volume table.
    quietly([&] { p.stop(); });
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetVolume(N): unexpected value, volume table = NULL"},
              on_filled([&] { EXPECT_FALSE(p.volume(s_mcu, {0, 0})); }));
}

TEST_P(LynxPackage, FailedWritesAreReported) {
    const Package& p = GetParam();
    // Started while the bus still answers, so the lines below belong to the calls under test.
    quietly([&] { p.run(s_mcu); });
    boardsim::set_i2c_nak(0x64);
    // The tracked source changes even when its write fails.
    Lines lines = on_filled([&] { EXPECT_FALSE(p.video_input(s_mcu, {p.tracked, 1})); });
    // Only the last line is compared, because the boards that log their inputs print one line
    // before the failure.
    EXPECT_EQ("ERROR[RIGMAN]: SetVideoInput(N): mcu.Write failed", lines.back());
    EXPECT_EQ(1, *p.vidsrc0);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetVideoProcAmp(N): mcu.Write failed"},
              on_filled([&] { EXPECT_FALSE(l45::SetVideoProcAmp(s_mcu, {0, {1, 2, 3, 4}})); }));
    // The volume line is printed before the transfer, so it appears even though nothing reaches
    // the register.
    EXPECT_EQ((Lines{"DEBUG[RIGMAN]: SetVolume 0 0 => 128", "ERROR[RIGMAN]: SetVolume(N): mcu.Write failed"}),
              on_filled([&] { EXPECT_FALSE(p.volume(s_mcu, {0, 0})); }));
    // The LED and key operations hand the transfer's result on unlogged.
    unsigned char keys[8];
    EXPECT_TRUE(on_filled([&] {
                    EXPECT_FALSE(p.led(s_mcu, 0, {{1, 2, 3, 4, 5}}));
                    EXPECT_FALSE(p.keys(s_mcu, keys));
                }).empty());
}

// The start-up log of a package: the RIGMAN lines and the lines that follow
// them in one message.
Lines start_up_log(const Lines& log) {
    Lines out;
    // rfind with position 0 looks at the start of the line only, so a tab further inside does not
    // count.
    for (const std::string& l : without_source_lines(log))
        if (l.find("[RIGMAN]") != std::string::npos || l.rfind("\t", 0) == 0) out.push_back(l);
    return out;
}

class Lynx40 : public BoardPackageTest {
protected:
    // Only the l40 package is stopped here. A case that runs another one must stop it itself, or
    // the mapping check below fails.
    void TearDown() override {
        logged([] { l40::Stop(); });
        BoardPackageTest::TearDown();
        EXPECT_EQ(nullptr, pTMMAPNode) << "a GPIO mapping left behind";
    }
};

TEST_F(Lynx40, RunResetsTheBoardAndSetsUpTheSataPins) {
    fill_register_file();
    boardsim::gpio_seed(15, 0x05, 0xFF, 0xFF);  // pins 0 and 2 outputs, interrupts on and pending
    boardsim::phys_poke(boardsim::gpio::bank(15) + boardsim::gpio::kLatch, 0x04);  // pin 2 driven high
    // A high level on pin 0 must not show up as a driven one once the pin has become an input.
    boardsim::gpio_set_input(15, 0, true);
    const Lines log = start_up_log(logged([] { l40::Run(s_mcu); }));
    const Lines want = {
        "DEBUG[RIGMAN]: HISILICON_INTERFACE offsets:",
        "\tresolution=0, 30 bytes",
        "\tvideosource=30, 20 bytes",
        "\tled=50, 25 bytes",
        "\tKeyStatus=75, 8 bytes",
        "\tVolume=83, 2 bytes",
        "\tRegisters=85, 20 bytes",
        "DEBUG[RIGMAN]: SetHDCPSwitch: 0",
        "DEBUG[RIGMAN]: Reset LED",
        "DEBUG[RIGMAN]: Reset Video ProcAmp",
        "DEBUG[RIGMAN]: Initialize ADCX Mixer Volume Table",
        "DEBUG[RIGMAN]: Reset Volume",
        "DEBUG[RIGMAN]: SetVolume 0 128 => 0",
        "DEBUG[RIGMAN]: Setup SATA LED/LOCK",
    };
    EXPECT_EQ(want, log);
    // Expected after the reset: 25 LED bytes of 0, and 0x80 in the four picture registers of each
    // slot, for slot 0 registers 31 to 34. The source registers 30, 35, 40 and 45 keep their fill.
    // Volume 128 is code 0 in register 83; channel 1, at 84, is not written.
    Bytes file = file_with(50, Bytes(25, 0));
    for (int slot = 0; slot < 4; ++slot) std::fill(file.begin() + 31 + 5 * slot, file.begin() + 35 + 5 * slot, 0x80);
    file[83] = 0;
    EXPECT_EQ(file, register_file());
    EXPECT_EQ(1u, count_prefix(traffic(), "i2c w 0x66 E1 00")) << "HDCP off";

    // The LED pin an output driven low, the lock pin an input; the bank's
    // other pins keep their direction, its interrupts are off and cleared.
    EXPECT_EQ(0x06u, boardsim::gpio_direction(15));
    EXPECT_EQ(0, boardsim::gpio_driven_level(15, 1));
    EXPECT_EQ(1, boardsim::gpio_driven_level(15, 2)) << "the LED's write drives its own pin only";
    // A pin that is an input drives no level, which is reported as -1.
    EXPECT_EQ(-1, boardsim::gpio_driven_level(15, 0));
    EXPECT_EQ(0u, boardsim::gpio_interrupt_enable(15));
    EXPECT_EQ(0u, boardsim::gpio_pending(15));
    EXPECT_NE(nullptr, l40::g_led);
    EXPECT_NE(nullptr, l40::g_lock);

    // TearDown stops the package once more, so Stop has to cope with pins and table already gone.
    logged([] { l40::Stop(); });
    EXPECT_EQ(nullptr, l40::g_led);
    EXPECT_EQ(nullptr, l40::g_lock);
    EXPECT_EQ(nullptr, l40::g_ADCXMixerVolumeTable0);
}

TEST_F(Lynx40, SataPinsThatCannotBeMappedAreReportedAndStartUpGoesOn) {
    // Both pins need this page, so both Create calls fail. Run does not return at the first
    // failure: the later calls on the unmapped pins each log an error and change nothing.
    boardsim::set_fault("unmappable_pages", "0x12240000");
    const Lines log = start_up_log(logged([] { l40v14::Run(s_mcu); }));
    const Lines tail = {
        "DEBUG[RIGMAN]: Setup SATA LED/LOCK",
        "ERROR[RIGMAN]: map dir address failed",
        "ERROR[RIGMAN]: Run(N): g_led->Create failed",
        "ERROR[RIGMAN]: SetOutput failed, NULL pointer",
        "ERROR[RIGMAN]: Write failed, NULL pointer",
        "ERROR[RIGMAN]: map dir address failed",
        "ERROR[RIGMAN]: Run(N): g_lock->Create failed",
        "ERROR[RIGMAN]: SetInput failed, NULL pointer",
    };
    // Without this check a shorter log would make the iterator below step in front of the first
    // line.
    ASSERT_GE(log.size(), tail.size());
    EXPECT_EQ(tail, Lines(log.end() - tail.size(), log.end()));
    // Needed here because the fixture's TearDown stops l40 and not l40v14.
    logged([] { l40v14::Stop(); });
    EXPECT_EQ(nullptr, l40v14::g_led);
}

TEST_F(Lynx40, LedPropertyGoesToTheSlotsInItsOrder) {
    TARN_PROPERTY_WREN4SDI_LED_IN property;
    for (int k = 0; k < 5; ++k) memset(property.led[k].value, k + 1, 5);
    EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(l40::SetLEDStatus(s_mcu, property)); }).empty());
    Bytes slots;
    // The slots take the property's LEDs in the order 0, 4, 3, 1, 2: registers 55 to 59 hold 5,
    // the value of led[4].
    for (int held : {1, 5, 4, 2, 3}) slots.insert(slots.end(), 5, static_cast<uint8_t>(held));
    EXPECT_EQ(file_with(50, slots), register_file());
    // The 25 bytes go out through a single write call, which the bus layer splits in two.
    EXPECT_EQ(2u, traffic().size()) << "one transfer, in two chunks";

    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetLEDStatus(N): mcu.Write failed"},
              on_filled([&] { EXPECT_FALSE(l40v14::SetLEDStatus(s_mcu, property)); }));
}

class CachedLeds : public BoardPackageTest {
protected:
    // Stops both packages, whichever the case has started, so a case may run either without
    // cleaning up.
    void TearDown() override {
        logged([] {
            l45::Stop();
            o50::Stop();
        });
        BoardPackageTest::TearDown();
    }
};

TEST_F(CachedLeds, RunAndStopTellTheBoard) {
    // Filled with 7, so that the zeros found after Run are known to be its work.
    memset(l45::s_NextLEDStates, 7, sizeof l45::s_NextLEDStates);
    fill_register_file();
    const Lines log = start_up_log(logged([] { l45::Run(s_mcu); }));
    const Lines want = {
        "DEBUG[RIGMAN]: LYNX45 V10 Run...",
        "DEBUG[RIGMAN]: => HISILICON_INTERFACE offsets:",
        "\tresolution=0, 30 bytes",
        "\tvideosource=30, 20 bytes",
        "\tled=50, 120 bytes",
        "\tKeyStatus=170, 8 bytes",
        "\tVolume=178, 3 bytes",
        "\tAudioMixer=181, 1 bytes",
        "\tAudioMixerVolume=182, 8 bytes",
        "\tVideoOutMode=190, 1 bytes",
        "\tFPGA_Detect_Interval=191, 1 bytes",
        "\tFPGA_Volume=192, 18 bytes",
        "\tGV7601_REG6C=210, 1 bytes",
        "\t",
        "DEBUG[RIGMAN]: Reset LEDs",
        "DEBUG[RIGMAN]: Reset Video ProcAmp",
        "DEBUG[RIGMAN]: Initialize ADCX Mixer Volume Table",
        "DEBUG[RIGMAN]: Reset Volume",
        "DEBUG[RIGMAN]: SetVolume 0 128 => 0",
    };
    EXPECT_EQ(want, log);
    // The reset of the LEDs happens in memory only, on 24 slots of 5 bytes; registers 50 to 169
    // keep their fill.
    EXPECT_EQ(Bytes(120, 0), Bytes(l45::s_NextLEDStates, l45::s_NextLEDStates + 120));
    Bytes file(256, kFill);  // no LED is written
    for (int slot = 0; slot < 4; ++slot) std::fill(file.begin() + 31 + 5 * slot, file.begin() + 35 + 5 * slot, 0x80);
    file[178] = 0;
    EXPECT_EQ(file, register_file());
    EXPECT_EQ(0u, count_prefix(traffic(), "i2c w 0x66")) << "no HDCP switch";

    EXPECT_EQ(Lines{"DEBUG[RIGMAN]: LYNX45_V10 Stop..."}, rigman_lines(logged([] { l45::Stop(); })));
    // Only the first line matters here, as the rest of the start-up log follows it.
    EXPECT_EQ(Lines{"DEBUG[RIGMAN]: OTTER50 Run..."},
              Lines(1, rigman_lines(logged([] { o50::Run(s_mcu); })).front()));
    EXPECT_EQ(Lines{"DEBUG[RIGMAN]: OTTER50 Stop..."}, rigman_lines(logged([] { o50::Stop(); })));
}

// Nothing sends these boards' LED states: Idle only tells of a difference.
TEST_F(CachedLeds, IdleLogsDifferencesAndSendsNothing) {
    // Run comes first so that the wanted and the current states agree, and a quiet Idle then means
    // something.
    quietly([] {
        l45::Run(s_mcu);
        o50::Run(s_mcu);
    });
    EXPECT_TRUE(on_filled([] {
                    l45::Idle();
                    o50::Idle();
                }).empty());

    o50::s_NextLEDStates[5 * 47 + 4] = 9;
    const Lines log = on_filled([] { o50::Idle(); });
    ASSERT_EQ(49u, log.size());
    EXPECT_EQ("DEBUG[RIGMAN]: LED states changed....", log[0]);
    EXPECT_EQ("DEBUG[RIGMAN]: LED[47] = [0,0,0,0,9]", log[48]);
    EXPECT_TRUE(traffic().empty());
    // The current state is not updated by the report, which is why the next Idle prints the same
    // 49 lines again.
    EXPECT_EQ(0, o50::s_LEDStates[5 * 47 + 4]);
    EXPECT_EQ(49u, on_filled([] { o50::Idle(); }).size()) << "still different";
    // The array is a package global, so the change is taken back for the cases that follow.
    o50::s_NextLEDStates[5 * 47 + 4] = 0;
}

TEST_F(CachedLeds, FPGAVolumeChannelsZeroToThreeSetSlotsThreeToZero) {
    const struct {
        bool (*set)(HI3531ASOC_MCU&, int, int);
        int channel, volume, reg;
        const char* line;
        uint8_t sent;
    } cases[] = {
        {l45::SetFPGAVolume, 0, 24, 195, "FPGA_Volume[3] = 24", 24},
        {l45::SetFPGAVolume, 3, 300, 192, "FPGA_Volume[0] = 44", 44},
        {o50::SetFPGAVolume, 0, 24, 123, "FPGA_Volume[3] = 24", 24},
        {o50::SetFPGAVolume, 2, -1, 121, "FPGA_Volume[1] = -1", 0xFF},
    };
    // The register is the block's start plus 3 minus the channel. LYNX45's block starts at 192, so
    // channel 0 goes to 195 and channel 3 to 192; OTTER50's starts at 120, so channel 2 goes to
    // 121. One byte is sent: 300 is logged and sent as 44, while -1 is logged as -1 and sent as
    // 0xFF.
    for (const auto& c : cases) {
        EXPECT_EQ(Lines{std::string("DEBUG[RIGMAN]: ") + c.line},
                  on_filled([&] { EXPECT_TRUE(c.set(s_mcu, c.channel, c.volume)); }));
        EXPECT_EQ(file_with(c.reg, {c.sent}), register_file()) << c.line;
    }
    // Other channels would reach the registers below the block.
    for (int channel : {4, 11, -1}) {
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetFPGAVolume(N): unexpected value, channel = " + std::to_string(channel)},
                  on_filled([&] { EXPECT_FALSE(o50::SetFPGAVolume(s_mcu, channel, 24)); }));
        EXPECT_TRUE(traffic().empty());
    }
    // As with SetVolume, the value is logged before the write and so precedes the error.
    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ((Lines{"DEBUG[RIGMAN]: FPGA_Volume[3] = 24", "ERROR[RIGMAN]: SetFPGAVolume(N): mcu.Write failed"}),
              on_filled([&] { EXPECT_FALSE(l45::SetFPGAVolume(s_mcu, 0, 24)); }));
}

using OledPanel = BoardPackageTest;

TEST_F(OledPanel, SetThenGetRoundTrip) {
    boardsim::clear_oled_packets();
    uint8_t data[2] = {7, 9};
    EXPECT_EQ(Lines{"INFO[RIGMAN]: [SetOledProperty] index 5, channel 1, size 2"},
              rigman_lines(logged([&] { EXPECT_TRUE(o50::SetOledProperty(s_mcu, 5, 1, 2, data)); })));
    // A packet starts with 1 to set or 0 to ask, followed by index, channel and data.
    EXPECT_EQ((std::vector<Bytes>{{1, 5, 1, 7, 9}}), boardsim::oled_packets());
    EXPECT_EQ((Bytes{7, 9}), boardsim::oled_property(5, 1));

    // Four bytes are requested of a property that holds two. The panel answers the rest with
    // zeros, which replace the 0xAA.
    uint8_t got[4] = {0xAA, 0xAA, 0xAA, 0xAA};
    EXPECT_EQ(Lines{"INFO[RIGMAN]: [GetOledProperty] index 5, channel 1, size 4"},
              rigman_lines(logged([&] { EXPECT_TRUE(o50::GetOledProperty(s_mcu, 5, 1, 4, got)); })));
    EXPECT_EQ((Bytes{7, 9, 0, 0}), Bytes(got, got + 4));
    // Asking takes two packets: the request {0, 5, 1}, and after the read a closing {1, 0, 0, 0}.
    // The closing one looks like a set of index 0, channel 0, hence the check that no such
    // property appears.
    EXPECT_EQ((std::vector<Bytes>{{1, 5, 1, 7, 9}, {0, 5, 1}, {1, 0, 0, 0}}), boardsim::oled_packets());
    EXPECT_EQ((Bytes{7, 9}), boardsim::oled_property(5, 1)) << "the closing packet sets nothing";
    EXPECT_TRUE(boardsim::oled_property(0, 0).empty());
}

TEST_F(OledPanel, SizesBeyondThePacketAreRefusedUnsent) {
    uint8_t data[64] = {};
    for (int i = 0; i < 61; ++i) data[i] = static_cast<uint8_t>(i);
    boardsim::clear_oled_packets();
    // A set carries three leading bytes, so 61 bytes of data fill the 64-byte packet. An answer
    // has no such bytes, and a get may ask for the full 64.
    logged([&] { EXPECT_TRUE(o50::SetOledProperty(s_mcu, 2, 0, 61, data)); });
    ASSERT_EQ(1u, boardsim::oled_packets().size());
    EXPECT_EQ(64u, boardsim::oled_packets()[0].size());
    logged([&] { EXPECT_TRUE(o50::GetOledProperty(s_mcu, 2, 0, 64, data)); });
    EXPECT_EQ(60, data[60]);

    const struct {
        bool (*op)(HI3531ASOC_MCU&, int, int, int, uint8_t*);
        int size;
        const char* name;
    } cases[] = {{o50::SetOledProperty, 62, "SetOledProperty"}, {o50::SetOledProperty, -1, "SetOledProperty"},
                 {o50::GetOledProperty, 65, "GetOledProperty"}, {o50::GetOledProperty, -1, "GetOledProperty"}};
    // 62 and 65 are one past each limit, and -1 covers the lower end. The request is logged before
    // the size is checked, so two lines appear, but nothing is sent.
    for (const auto& c : cases) {
        const std::string size = std::to_string(c.size);
        EXPECT_EQ((Lines{std::string("INFO[RIGMAN]: [") + c.name + "] index 2, channel 0, size " + size,
                         std::string("ERROR[RIGMAN]: ") + c.name + "(N): unexpected value, size = " + size}),
                  on_filled([&] { EXPECT_FALSE(c.op(s_mcu, 2, 0, c.size, data)); }));
        EXPECT_TRUE(traffic().empty());
    }
}

TEST_F(OledPanel, EachStepOnlyAfterTheOneBefore) {
    uint8_t data[4] = {1, 2, 3, 4};
    // The read fails: no closing packet.
    boardsim::set_i2c_short_read(0x62, 0);
    boardsim::clear_oled_packets();
    Lines log = on_filled([&] { EXPECT_FALSE(o50::GetOledProperty(s_mcu, 5, 1, 4, data)); });
    EXPECT_EQ("ERROR[RIGMAN]: GetOledProperty(N): mcu.Read failed", log.back());
    // Only the request went out. The closing packet follows a successful read and is left out
    // here.
    EXPECT_EQ((std::vector<Bytes>{{0, 5, 1}}), boardsim::oled_packets());
    // The short read has to be lifted first, so that the next failures come from the missing
    // answer alone.
    clear_fault(0x62);

    // The panel does not answer: nothing after the first write.
    boardsim::set_i2c_nak(0x62);
    // Both operations begin with a write, so they fail at the same step: the request line, one
    // error line and a single attempted transfer, with no read after it.
    for (auto op : {o50::SetOledProperty, o50::GetOledProperty}) {
        log = on_filled([&] { EXPECT_FALSE(op(s_mcu, 5, 1, 2, data)); });
        EXPECT_EQ(2u, log.size());
        EXPECT_NE(std::string::npos, log.back().find("(N): mcu.Write failed"));
        EXPECT_EQ(1u, traffic().size());
    }
}

}  // namespace

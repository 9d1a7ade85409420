// The WREN4SDI board packages, checked in the simulated MCU's register file,
// its output lines and the SoC's GPIO group 12.
#include <cstdlib>
#include <cstring>
#include <functional>

#include "WREN4SDI.h"
#include "package_on_mcu_test.h"
#include "boardsim/gpio_backdoor.h"
#include "memmap.h"

namespace {

namespace gen1 = _wren4sdi_detail_;
namespace v11 = _wren4sdi_v11_detail_;
namespace v12 = _wren4sdi_v12_detail_;
namespace v13 = _wren4sdi_v13_detail_;
namespace v14 = _wren4sdi_v14_detail_;
namespace v14b = _wren4sdi_v14b_detail_;

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// Pin function register of GPIO12_2. V14B writes 1 to it; the other revisions must leave it at 0.
const uint32_t kPinMux = 0x120F00E4;
const unsigned kGroup12 = 12;

class Wren4Sdi : public PackageOnMcuTest {
protected:
    void TearDown() override {
        // One common Stop serves all the revisions, so a test that left any of them running is
        // covered. It has to run before the mapping check below, as the pins hold their mappings
        // until then.
        logged([] { _wren4sdi_common_::Stop(); });
        // Cleared here so that a test ending early does not leave the page fault set for the next
        // one.
        boardsim::clear_fault("unmappable_pages");
        PackageOnMcuTest::TearDown();
        EXPECT_EQ(nullptr, pTMMAPNode) << "a mapping left behind";
    }
    // Run with its log and traffic put aside.
    template <typename F>
    void quietly(F f) {
        // The fill after the run gives later comparisons a fresh start, so the start-up's own
        // writes do not count as changes.
        logged(f);
        fill();
    }
};

typedef bool (*FormatReader)(HI3531ASOC_MCU&, std::vector<TARNInputFormat>&);

TEST_F(Wren4Sdi, FormatsComeFromTheRecordsInReverse) {
    Bytes block;
    // Record 3 is zero in every field, which checks that an input without a signal is still
    // reported, as zeros. The two 1440 records are the ones V14B treats differently.
    for (const Bytes& r : {resolution_record(540, 1920, 60, 0x0B), resolution_record(480, 1440, 60, 0x02),
                           resolution_record(288, 1440, 30, 0x03), resolution_record(0, 0, 0, 0)})
        block.insert(block.end(), r.begin(), r.end());
    boardsim::seed_mcu_registers(0, block);

    const double k5994 = 60 * 1000.0 / 1001.0, k2997 = 30 * 1000.0 / 1001.0;
    // Input i is record 3 - i; flags bit 3 never sets the status flag here.
    const InputReading kAsStored[4] = {
        {0, 0, 0, 0.0, 0}, {1440, 576, 1, 30.0, 0}, {1440, 480, 0, 60.0, 0}, {1920, 1080, 1, k5994, 0}};
    // The width is halved before the size lookup, so 720x576 and 720x480 are found in the list and
    // their rates drop to 29.97 and 59.94. Left at 1440 they are not found and keep 30 and 60.
    const InputReading kHalved[4] = {
        {0, 0, 0, 0.0, 0}, {720, 576, 1, k2997, 0}, {720, 480, 0, k5994, 0}, {1920, 1080, 1, k5994, 0}};
    const struct {
        const char* name;
        FormatReader read;
        const InputReading* inputs;
    } packages[] = {
        {"WREN4SDI", gen1::OnGetAllFormats, kAsStored}, {"V11", v11::OnGetAllFormats, kAsStored},
        {"V12", v12::OnGetAllFormats, kAsStored},       {"V13", v13::OnGetAllFormats, kAsStored},
        {"V14", v14::OnGetAllFormats, kAsStored},       {"V14B", v14b::OnGetAllFormats, kHalved},
    };
    for (const auto& p : packages) {
        SCOPED_TRACE(p.name);
        std::vector<TARNInputFormat> formats;
        EXPECT_TRUE(p.read(mcu_, formats));
        ASSERT_EQ(4u, formats.size());
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(i);
            expect_reading(formats[i], 6, p.inputs[i]);
        }
    }

    // V14B halves every record 1440 wide, in its size list or not.
    boardsim::seed_mcu_registers(18, resolution_record(1080, 1440, 30, 0x02));
    std::vector<TARNInputFormat> formats;
    EXPECT_TRUE(v14b::OnGetAllFormats(mcu_, formats));
    expect_reading(formats.at(0), 6, {720, 1080, 0, 30.0, 0});
}

TEST_F(Wren4Sdi, FailedFormatReadNamesItsReporter) {
    std::vector<TARNInputFormat> formats(7);
    // Seven patterned entries show that a failed read neither resizes the vector to four nor
    // writes into it.
    memset(formats.data(), 0x5A, 7 * sizeof(TARNInputFormat));
    const std::vector<TARNInputFormat> before = formats;
    boardsim::set_i2c_nak(0x64);
    const struct {
        FormatReader read;
        const char* line;
    } cases[] = {
        {gen1::OnGetAllFormats, "ERROR[RIGMAN]: board_support/WREN4SDI(N): mcu.Read failed"},
        {v11::OnGetAllFormats, "ERROR[RIGMAN]: board_support/WREN4SDI_V11(N): mcu.Read failed"},
        {v12::OnGetAllFormats, "ERROR[RIGMAN]: OnGetAllFormats(N): mcu.Read failed"},
        {v14b::OnGetAllFormats, "ERROR[RIGMAN]: OnGetAllFormats(N): mcu.Read failed"},
    };
    // The same vector goes through the four failing reads, so one comparison afterwards covers
    // them together.
    for (const auto& c : cases) EXPECT_EQ(Lines{c.line}, rigman_lines_of([&] { EXPECT_FALSE(c.read(mcu_, formats)); }));
    ASSERT_EQ(7u, formats.size());
    EXPECT_EQ(0, memcmp(before.data(), formats.data(), 7 * sizeof(TARNInputFormat)));
}

TEST_F(Wren4Sdi, BacklightLEDsGoToTheirSlots) {
    TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN property;
    // Each LED's eight bytes hold its own number, so a byte found in a slot tells which LED was
    // put there.
    for (int k = 0; k < 13; ++k) memset(property.led[k].value, k, 8);
    // The field must not reach the MCU. Sent along with the LEDs, its 0xFF bytes would land at
    // 128, in the volumes.
    property.no_response = 0xFFFFFFFF;
    Bytes slots;
    // The list gives the LED held by each slot in turn: slots 4 to 7 take LEDs 9 to 12, and slots
    // 8 to 12 take LEDs 4 to 8. LED 9 therefore starts at 24 + 4 x 8 = 56.
    for (int held : {0, 1, 2, 3, 9, 10, 11, 12, 4, 5, 6, 7, 8}) slots.insert(slots.end(), 8, (uint8_t)held);
    for (auto set : {v11::SetLEDStatus, v12::SetLEDStatus, v14b::SetLEDStatus}) {
        EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(set(mcu_, property)); }).empty());
        EXPECT_EQ(at(24, slots), mcu_register_changes()) << "104 bytes at 24, nothing at 128";
    }
    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: board_support/WREN4SDI_V11(N): mcu.Write failed"},
              on_filled([&] { EXPECT_FALSE(v11::SetLEDStatus(mcu_, property)); }));
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetLEDStatus(N): mcu.Write failed"},
              on_filled([&] { EXPECT_FALSE(v13::SetLEDStatus(mcu_, property)); }));
}

TEST_F(Wren4Sdi, FirstGenerationLEDsGoToTheirSlots) {
    TARN_PROPERTY_WREN4SDI_LED_IN property;
    for (int k = 0; k < 5; ++k) memset(property.led[k].value, k, 5);
    Bytes slots;
    // Five LEDs of five bytes fill registers 24 to 48. Slot 1 holds LED 4, so that LED starts at
    // 29.
    for (int held : {0, 4, 3, 1, 2}) slots.insert(slots.end(), 5, (uint8_t)held);
    EXPECT_TRUE(on_filled([&] { gen1::WriteLEDReq(mcu_, property); }).empty());
    EXPECT_EQ(at(24, slots), mcu_register_changes());

    // The failure is checked by its log line, which names the package's file path and not the
    // function.
    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: board_support/WREN4SDI(N): mcu.Write failed"},
              on_filled([&] { gen1::WriteLEDReq(mcu_, property); }));
}

TEST_F(Wren4Sdi, SetLEDWritesOneSlotWithinThirteen) {
    const v14b::LED led = {{1, 2, 3, 4, 5, 6, 7, 8}};
    // A slot is eight registers wide from 24 on: index 5 gives 24 + 40 = 64, and index 12 gives
    // 120, the last slot before 128.
    const struct {
        int index, offset;
    } cases[] = {{0, 24}, {5, 64}, {12, 120}};
    for (const auto& c : cases) {
        EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(v12::SetLED(mcu_, c.index, led)); }).empty());
        EXPECT_EQ(at(c.offset, {1, 2, 3, 4, 5, 6, 7, 8}), mcu_register_changes()) << c.index;
    }
    // Past the thirteen slots lie the volumes.
    for (int index : {13, -1}) {
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetLED(N): unexpected value, index = " + std::to_string(index)},
                  on_filled([&] { EXPECT_FALSE(v14::SetLED(mcu_, index, led)); }));
        EXPECT_TRUE(traffic().empty());
    }
    boardsim::set_i2c_nak(0x64);
    EXPECT_TRUE(on_filled([&] { EXPECT_FALSE(v13::SetLED(mcu_, 0, led)); }).empty()) << "no message of its own";
}

TEST_F(Wren4Sdi, MixerMaskRateModeAndSourceVolumes) {
    // Values are cut to a byte: mask 0x1A5 is stored as 0xA5, and mode 0x107 is logged as 263 but
    // stored as 7. A rate above 30 gives code 0 in register 134, any other gives 1. Sources are
    // masked with 7 and start at 135, so 12 goes to 139 and -1 to 142.
    const struct {
        std::function<bool(HI3531ASOC_MCU&)> call;
        Lines log;
        // The complete set of changed registers, so a row also fails when something else was
        // written.
        RegisterChanges changes;
    } cases[] = {
        // The property's mask goes unchanged, unlike the WREN4HDMI boards'.
        {[](HI3531ASOC_MCU& m) { return v12::SetAudioMixerMask(m, TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN{0x1F}); },
         {"DEBUG[RIGMAN]: Audio Mixer Mask = 0000001f"},
         {{133, 0x1F}}},
        {[](HI3531ASOC_MCU& m) { return v14b::SetAudioMixerMask(m, TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN{0x50}); },
         {"DEBUG[RIGMAN]: Audio Mixer Mask = 00000050"},
         {{133, 0x50}}},
        {[](HI3531ASOC_MCU& m) { return v13::SetAudioMixerMask(m, 0x1A5); }, {}, {{133, 0xA5}}},
        {[](HI3531ASOC_MCU& m) { return v12::SetSDIVOFPS(m, 30); }, {"DEBUG[RIGMAN]: SDI VO FPS = 30"}, {{134, 1}}},
        {[](HI3531ASOC_MCU& m) { return v13::SetSDIVOFPS(m, 31); }, {"DEBUG[RIGMAN]: SDI VO FPS = 31"}, {{134, 0}}},
        {[](HI3531ASOC_MCU& m) { return v14::SetSDIVOFPS(m, 50); }, {"DEBUG[RIGMAN]: SDI VO FPS = 50"}, {{134, 0}}},
        {[](HI3531ASOC_MCU& m) { return v14b::SetSDIVOFPS(m, -5); }, {"DEBUG[RIGMAN]: SDI VO FPS = -5"}, {{134, 1}}},
        {[](HI3531ASOC_MCU& m) { return v14::SetVideoOutMode(m, 0x107); }, {"DEBUG[RIGMAN]: VideoOutMode = 263"},
         {{134, 0x07}}},
        {[](HI3531ASOC_MCU& m) { return v13::SetAudioMixerSourceVolume(m, 12, 300); }, {}, {{139, 44}}},
        {[](HI3531ASOC_MCU& m) { return v14::SetAudioMixerSourceVolume(m, 0, 7); }, {}, {{135, 7}}},
        {[](HI3531ASOC_MCU& m) { return v14b::SetAudioMixerSourceVolume(m, -1, 2); }, {}, {{142, 2}}},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        // The rows hold functions with nothing printable to name them, so the index identifies a
        // failing one.
        EXPECT_EQ(cases[i].log, on_filled([&] { EXPECT_TRUE(cases[i].call(mcu_)); })) << i;
        EXPECT_EQ(cases[i].changes, mcu_register_changes()) << i;
    }

    // All eight source volumes in their own order.
    TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE property;
    // The property has sixteen entries but the board takes eight; 18 to 25 must not be sent.
    for (int k = 0; k < 16; ++k) property.volume[k] = 10 + k;
    EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(v13::SetAudioMixerSourceVolume(mcu_, property)); }).empty());
    EXPECT_EQ(at(135, {10, 11, 12, 13, 14, 15, 16, 17}), mcu_register_changes());
}

TEST_F(Wren4Sdi, VolumeOfFiveChannelsThroughTableA) {
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetVolume(N): unexpected value, volume table = NULL"},
              on_filled([&] { EXPECT_FALSE(v12::SetVolume(mcu_, {0, 0})); }));
    EXPECT_TRUE(traffic().empty());
    // V12 is the revision started, yet the calls below go to V14B and V13. The revisions share one
    // table, so starting any that creates it is enough.
    quietly([&] { v12::Run(mcu_); });

    // Channel c is register 128 + c, and one table serves the five channels. It sends 128 + volume
    // up to 127 and starts again from 0 at 128, so 200 gives 13.
    const struct {
        int channel;
        uint8_t volume;
        int offset;
        uint8_t sent;
    } cases[] = {{0, 0, 128, 128}, {4, 200, 132, 13}, {2, 128, 130, 0}, {3, 127, 131, 255}};
    for (const auto& c : cases) {
        EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(v14b::SetVolume(mcu_, {c.channel, c.volume})); }).empty());
        EXPECT_EQ((RegisterChanges{{c.offset, c.sent}}), mcu_register_changes()) << c.channel;
    }
    // Channel 5 would hit register 133, the mixer mask, and -1 register 127, the last LED byte.
    for (int channel : {5, -1}) {
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetVolume(N): unexpected value, channel = " + std::to_string(channel)},
                  on_filled([&] { EXPECT_FALSE(v13::SetVolume(mcu_, {channel, 0})); }));
        EXPECT_TRUE(traffic().empty());
    }
}

TEST_F(Wren4Sdi, V14BMicInputsDriveAPinEach) {
    // Start-up sets the five inputs to 1, which leaves GPIO12_2 low. The first row can therefore
    // show it going high.
    quietly([&] { v14b::Run(mcu_); });
    // The value is stored unchanged in register 143 + channel, and the pin gets its inverse: 0
    // drives it high, anything else low, so 5 counts as set. Inputs 0 to 2 use MCU pins 2 to 4,
    // input 3 uses GPIO12_2, and input 4 has no pin.
    const struct {
        int channel;
        uint8_t value;
        int mcu_pin;    // on port 0x91, -1: none
        int mcu_level;  // driven there
        int soc_level;  // GPIO12_2 afterwards
    } cases[] = {
        {3, 0, -1, 0, 1}, {4, 1, -1, 0, 1}, {0, 1, 2, 0, 1}, {1, 0, 3, 1, 1}, {2, 1, 4, 0, 1}, {3, 5, -1, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.channel);
        EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(v14b::SetMICInput(mcu_, {c.channel, c.value})); }).empty());
        EXPECT_EQ((RegisterChanges{{143 + c.channel, c.value}}), mcu_register_changes());
        const Lines t = traffic();
        if (c.mcu_pin < 0) {
            EXPECT_EQ(1u, t.size()) << "the register only";
        } else {
            // The line is the last of three entries, so the register is written before the pin
            // moves.
            ASSERT_EQ(3u, t.size());
            EXPECT_EQ("mcu line 0x91 " + std::to_string(c.mcu_pin) + " " + std::to_string(c.mcu_level), t[2]);
        }
        // Checked after every row, so an input on an MCU pin that disturbed the SoC pin would be
        // noticed.
        EXPECT_EQ(c.soc_level, boardsim::gpio_driven_level(kGroup12, 2));
    }
    const Lines pin = with_prefix(boardsim::trace_lines(), "gpio 12");
    // The 0x04 in the data address is the mask of pin 2 (1 << 2), so the write cannot alter the
    // group's other pins.
    EXPECT_EQ(Lines{"gpio 12 w data[0x04] 0x00"}, pin) << "the last input 3 set: its pin low";

    // A register that did not take the value moves no pin.
    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetMICInput(N): mcu.Write failed"},
              on_filled([&] { EXPECT_FALSE(v14b::SetMICInput(mcu_, {3, 0})); }));
    // Value 0 would have driven the pin high. It is still low from the last row of the table.
    EXPECT_EQ(0, boardsim::gpio_driven_level(kGroup12, 2));
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetMICInput(N): mcu.Write failed"},
              on_filled([&] { EXPECT_FALSE(v14b::SetMICInput(mcu_, {1, 1})); }));
    // Value 1 would have driven MCU pin 3 low. It is still high from the row that set input 1 to
    // 0.
    EXPECT_EQ(1, boardsim::mcu_line_level(0x91, 3));
    boardsim::clear_i2c_faults(0x64);

    // Channel 5 would be register 148, past the five inputs, and -1 register 142, the last source
    // volume.
    for (int channel : {5, -1}) {
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetMICInput(N): unexpected value, channel = " + std::to_string(channel)},
                  on_filled([&] { EXPECT_FALSE(v14b::SetMICInput(mcu_, {channel, 0})); }));
        EXPECT_TRUE(boardsim::trace_lines().empty());
    }
}

// Without Run the pin object does not exist. Input 3 is refused before its register is written, so
// register and pin cannot disagree.
TEST_F(Wren4Sdi, V14BMicInputThreeBeforeItsPinExists) {
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetMICInput(N): unexpected value, g_gpio12_2 = NULL"},
              on_filled([&] { EXPECT_FALSE(v14b::SetMICInput(mcu_, {3, 0})); }));
    EXPECT_TRUE(traffic().empty());
}

TEST_F(Wren4Sdi, V14MicInputsShareMCUPinFour) {
    // The five inputs have their own registers but move the same pin, with the level inverted: 9
    // counts as set and drives it low. After several calls the pin shows the last one only.
    const struct {
        int channel;
        uint8_t value;
        int level;
    } cases[] = {{2, 1, 0}, {0, 0, 1}, {4, 9, 0}};
    for (const auto& c : cases) {
        char debug[96];
        snprintf(debug, sizeof debug, "DEBUG[RIGMAN]: HW-BUG!!! GPIO OUTPUT: port=0x91 pin=0x4 value=0x%X", c.level);
        EXPECT_EQ(Lines{debug}, on_filled([&] { EXPECT_TRUE(v14::SetMICInput(mcu_, {c.channel, c.value})); }));
        EXPECT_EQ((RegisterChanges{{143 + c.channel, c.value}}), mcu_register_changes());
        // V14 moves the pin before it writes the register, the reverse of V14B, which is why the
        // failing write below still leaves the pin changed.
        EXPECT_EQ("mcu line 0x91 4 " + std::to_string(c.level), traffic().at(1)) << "the pin first";
    }
    // The pin moves even when the register then fails.
    boardsim::set_i2c_nak(0x64);
    Lines log = on_filled([&] { EXPECT_FALSE(v14::SetMICInput(mcu_, {1, 0})); });
    EXPECT_EQ("ERROR[RIGMAN]: SetMICInput(N): mcu.Write failed", log.back());
    // Input 1 was set to 0, so the pin went high although the call returned false.
    EXPECT_EQ(1, boardsim::mcu_line_level(0x91, 4));
    boardsim::clear_i2c_faults(0x64);

    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetMICInput(N): unexpected value, channel = 5"},
              on_filled([&] { EXPECT_FALSE(v14::SetMICInput(mcu_, {5, 0})); }));
    EXPECT_TRUE(traffic().empty());
}

// The start-up of each revision: its step lines and the register file after.
TEST_F(Wren4Sdi, StartUpOfEachRevision) {
    // The button groups start as outputs, so the zero direction checked below for group 18 has to
    // come from the packages.
    for (unsigned group : {0u, 18u, 23u, 13u}) boardsim::gpio_seed(group, 0xFF, 0, 0);
    const Lines reset_led = {"DEBUG[RIGMAN]: Reset LED"};
    const Lines mixer = {"DEBUG[RIGMAN]: Reset Audio Mixer", "DEBUG[RIGMAN]: Audio Mixer Mask = 000000ff"};
    const Lines sources = {"DEBUG[RIGMAN]: Reset Audio Mixer Source Volume..."};
    const Lines volumes = {"DEBUG[RIGMAN]: Initialize ADCX Mixer Volume Table", "DEBUG[RIGMAN]: Reset Volume"};
    const Lines buttons = {"DEBUG[RIGMAN]: Setup GPIO Buttons"};
    Lines v14_mic = {"DEBUG[RIGMAN]: Reset MIC Input"};
    // One line for each of the five inputs; setting them to 1 drives pin 4 low, hence the value
    // 0x0.
    for (int i = 0; i < 5; ++i) v14_mic.push_back("DEBUG[RIGMAN]: HW-BUG!!! GPIO OUTPUT: port=0x91 pin=0x4 value=0x0");
    auto join = [](std::initializer_list<Lines> parts) {
        Lines out;
        for (const Lines& p : parts) out.insert(out.end(), p.begin(), p.end());
        return out;
    };
    // The register blocks that start-up can write. The codec block is 0 because table A turns
    // volume 128 into 0, while the source volumes are stored as 128 without a table.
    const RegisterChanges leds = at(24, Bytes(104, 0)), mask = {{133, 0xFF}}, codec = at(128, Bytes(5, 0)),
                          source_volumes = at(135, Bytes(8, 128)), mic = at(143, Bytes(5, 1));
    // From V11 on, a revision adds steps to the one before it, and the log and the registers grow
    // together. Register 134 is in none of the sets, so start-up must not write the output code.
    const struct {
        const char* name;
        void (*run)(HI3531ASOC_MCU&);
        void (*stop)();
        Lines log;
        RegisterChanges changes;
    } revisions[] = {
        {"WREN4SDI", gen1::Run, gen1::Stop, reset_led, at(24, Bytes(25, 0))},
        {"V11", v11::Run, v11::Stop, join({reset_led, buttons}), leds},
        {"V12", v12::Run, v12::Stop, join({reset_led, mixer, volumes, buttons}), both(both(leds, mask), codec)},
        {"V13", v13::Run, v13::Stop, join({reset_led, mixer, sources, volumes, buttons}),
         both(both(both(leds, mask), codec), source_volumes)},
        {"V14", v14::Run, v14::Stop, join({reset_led, mixer, sources, volumes, v14_mic, buttons}),
         both(both(both(both(leds, mask), codec), source_volumes), mic)},
    };
    for (const auto& r : revisions) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(r.log, on_filled([&] { r.run(mcu_); }));
        EXPECT_EQ(r.changes, mcu_register_changes());
        // The first generation has no buttons. For the others, the pointers of V11 and V14 are
        // read whichever revision ran, because the revisions share them.
        const bool has_buttons = r.run != gen1::Run;
        EXPECT_EQ(has_buttons, v11::g_button0 != nullptr);
        EXPECT_EQ(has_buttons, v14::g_button3 != nullptr);
        if (has_buttons) {
            EXPECT_EQ(0u, boardsim::gpio_direction(18));
        }
        EXPECT_EQ(nullptr, v14b::g_gpio12_2);
        logged([&] { r.stop(); });  // each revision's own
        // The pointers have to be null again before the next row, or its check for buttons would
        // pass on leftovers.
        EXPECT_EQ(nullptr, v11::g_button0);
        EXPECT_EQ(nullptr, v14::g_button3);
        EXPECT_EQ(nullptr, v12::g_ADCXMixerVolumeTable0);
    }
    EXPECT_EQ(0, boardsim::mcu_line_level(0x91, 4)) << "V14's microphone inputs set to 1";
    // -1 means the line was not driven; of these revisions V14 alone has microphone pins, and it
    // uses only pin 4.
    EXPECT_EQ(-1, boardsim::mcu_line_level(0x91, 2));
    EXPECT_EQ(0u, boardsim::phys_peek(kPinMux)) << "no revision but V14B touches GPIO12_2";
}

TEST_F(Wren4Sdi, V14BStartUpConfiguresGPIO12_2) {
    // Pin 0 starts as an output and pin 2 as an input, so the direction must become 0x01 | 0x04 =
    // 0x05 with pin 0 kept.
    boardsim::gpio_seed(kGroup12, 0x01, 0xFF, 0x04);
    Lines log = on_filled([&] { v14b::Run(mcu_); });
    const Lines expected = {
        "DEBUG[RIGMAN]: Reset LED",
        "DEBUG[RIGMAN]: Reset Audio Mixer",
        "DEBUG[RIGMAN]: Audio Mixer Mask = 000000ff",
        "DEBUG[RIGMAN]: Reset Audio Mixer Source Volume...",
        "DEBUG[RIGMAN]: Initialize ADCX Mixer Volume Table",
        "DEBUG[RIGMAN]: Reset Volume",
        "DEBUG[RIGMAN]: Configure GPIO12_2",
        "DEBUG[RIGMAN]: Reset MIC Input",
        "DEBUG[RIGMAN]: Setup GPIO Buttons",
    };
    // GPIO12_2 has to be configured before the microphone reset, because setting input 3 is
    // refused while the pin object is null.
    EXPECT_EQ(expected, log);
    EXPECT_EQ(both(both(both(at(24, Bytes(104, 0)), {{133, 0xFF}}), at(128, Bytes(5, 0))),
                   both(at(135, Bytes(8, 128)), at(143, Bytes(5, 1)))),
              mcu_register_changes());

    // The pin's function first, then the pin: an output, its other pins
    // left alone, driven low for microphone input 3 (set to 1).
    const Lines soc = with_prefix(boardsim::trace_lines(), "pinmux");
    EXPECT_EQ(Lines{"pinmux w 0x120F00E4 0x1"}, soc);
    EXPECT_EQ(1u, boardsim::phys_peek(kPinMux));
    EXPECT_EQ(0x05u, boardsim::gpio_direction(kGroup12));
    EXPECT_EQ(0u, boardsim::gpio_interrupt_enable(kGroup12));
    EXPECT_EQ(0, boardsim::gpio_driven_level(kGroup12, 2));
    // The function is selected first, then the direction, and the level comes last, from the
    // microphone reset.
    EXPECT_TRUE(in_order(boardsim::trace_lines(),
                         {"pinmux w 0x120F00E4 0x1", "gpio 12 w dir 0x05", "gpio 12 w data[0x04] 0x00"}));
    // Inputs 0 to 2 were set to 1, and the inverted level leaves their three MCU pins low.
    for (unsigned pin : {2u, 3u, 4u}) EXPECT_EQ(0, boardsim::mcu_line_level(0x91, pin));
    ASSERT_NE(nullptr, v14b::g_gpio12_2);
    // The mask is the bit of pin 2, 1 << 2 = 4.
    EXPECT_EQ(4u, v14b::g_gpio12_2->mMask);

    logged([] { v14b::Stop(); });
    EXPECT_EQ(nullptr, v14b::g_gpio12_2);
    EXPECT_EQ(nullptr, v14b::g_button0);
    EXPECT_EQ(nullptr, v14b::g_ADCXMixerVolumeTable0);
}

TEST_F(Wren4Sdi, V14BStartUpGoesOnWithoutItsPin) {
    boardsim::set_fault("unmappable_pages", "0x12210000");  // GPIO group 12
    Lines log = on_filled([&] { v14b::Run(mcu_); });
    // The failed Create is logged and start-up carries on. The pin object is kept, so the
    // microphone reset does not run into the null check.
    EXPECT_TRUE(in_order(log, {"DEBUG[RIGMAN]: Configure GPIO12_2", "ERROR[RIGMAN]: Run(N): g_gpio12_2->Create failed",
                               "DEBUG[RIGMAN]: Reset MIC Input", "DEBUG[RIGMAN]: Setup GPIO Buttons"}))
        << ::testing::PrintToString(log);
    // The five registers hold 1, input 3 included, although its pin could not be driven.
    EXPECT_EQ(Bytes(5, 1), boardsim::mcu_register_bytes(143, 5));
    EXPECT_EQ(-1, boardsim::gpio_driven_level(kGroup12, 2));
    // The unmapped pin is a no-op; the register still takes the value.
    EXPECT_TRUE(rigman_lines_of([&] { EXPECT_TRUE(v14b::SetMICInput(mcu_, {3, 0})); }).empty());
    // Register 146 is 143 + 3, the one of input 3.
    EXPECT_EQ(0, boardsim::mcu_register_bytes(146, 1)[0]);
}

TEST_F(Wren4Sdi, StartUpGoesOnWhenTheMCUFails) {
    boardsim::set_i2c_nak(0x64);
    Lines log = on_filled([&] { v14b::Run(mcu_); });
    size_t failures = 0;
    for (const std::string& l : log) failures += l.find("mcu.Write failed") != std::string::npos;
    // LEDs, mask, source volumes, five volumes, five MIC inputs.
    EXPECT_EQ(13u, failures);
    EXPECT_EQ("DEBUG[RIGMAN]: Setup GPIO Buttons", log.back());
    // V14B moves a pin only after its register was written, so with the MCU not answering these
    // lines were never driven.
    for (unsigned pin : {2u, 3u, 4u}) EXPECT_EQ(-1, boardsim::mcu_line_level(0x91, pin));
    EXPECT_NE(nullptr, v14b::g_button0);
}

}  // namespace

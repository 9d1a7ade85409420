// The WREN1HDMI and WREN4_V11 board packages, checked in the simulated MCU's
// register file.
#include <cstdlib>
#include <cstring>

#include "WREN1HDMI.h"
#include "WREN4_V11.h"
#include "package_on_mcu_test.h"

namespace {

namespace hdmi1 = _wren1hdmi_detail_;
namespace v20 = _wren1hdmi2_v20_detail_;
namespace wren4 = _wren4_v11_detail_;

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// The NTSC rate, about 59.94, written as the same product the packages are expected to yield.
const double k5994 = 60 * 1000.0 / 1001.0;

class Wren1Hdmi : public PackageOnMcuTest {
protected:
    void SetUp() override {
        PackageOnMcuTest::SetUp();
        // V20's start-up takes its volumes from these variables, so values set in the caller's
        // environment would change the expected registers.
        for (int c = 0; c < 2; ++c) unsetenv(("TARN_CS42L51_VOLUME_" + std::to_string(c)).c_str());
    }
    // The one input that a package reads from the register file.
    template <typename Read>
    TARNInputFormat read_one(Read read) {
        std::vector<TARNInputFormat> formats;
        EXPECT_TRUE(read(mcu_, formats));
        EXPECT_EQ(1u, formats.size());
        // A failed read is already reported by the checks above; the default keeps formats[0] from
        // being taken from an empty vector.
        return formats.empty() ? TARNInputFormat::GetDefault() : formats[0];
    }
};

// A reading is width, height, interlaced, rate and status. Bit 0 of the record's last byte means
// interlaced. Bit 1 asks for the 1000/1001 rate, but not everywhere: 60 becomes 59.94 and 24
// becomes 23.976, while 50 stays, as does 60 at 1024x768. Bit 3 becomes the status on V20.
TEST_F(Wren1Hdmi, EachBoardParsesItsRecord) {
    const struct {
        Bytes record;
        InputReading wren1hdmi, v20;
    } cases[] = {
        // Lines per field: doubled on WREN1HDMI only.
        {resolution_record(540, 1920, 60, 0x03), {1920, 1080, 1, k5994, 0}, {1920, 540, 1, k5994, 0}},
        {resolution_record(2160, 3840, 60, 0x02), {3840, 2160, 0, k5994, 0}, {3840, 2160, 0, k5994, 0}},
        {resolution_record(2160, 3840, 50, 0x02), {3840, 2160, 0, 50.0, 0}, {3840, 2160, 0, 50.0, 0}},
        {resolution_record(1200, 1920, 24, 0x02), {1920, 1200, 0, 24 * 1000.0 / 1001.0, 0},
         {1920, 1200, 0, 24 * 1000.0 / 1001.0, 0}},
        {resolution_record(768, 1024, 60, 0x02), {1024, 768, 0, 60.0, 0}, {1024, 768, 0, 60.0, 0}},
        // The status bit counts on WREN1HDMI2_V20 only.
        {resolution_record(720, 1280, 50, 0x08), {1280, 720, 0, 50.0, 0}, {1280, 720, 0, 50.0, 1}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.record));
        fill();
        boardsim::seed_mcu_registers(6, c.record);  // bytes 4 to 9 of WREN1HDMI's block at 2
        expect_reading(read_one(hdmi1::OnGetAllFormats), 2, c.wren1hdmi);
        // This record fills bytes 0 to 5 and the other board's bytes 6 to 11, so the two don't
        // overwrite each other.
        boardsim::seed_mcu_registers(0, c.record);
        expect_reading(read_one(v20::OnGetAllFormats), 2, c.v20);
    }
    // WREN1HDMI reads its block whole, 20 bytes from 2 on.
    boardsim::clear_trace();
    read_one(hdmi1::OnGetAllFormats);
    const Lines t = traffic();
    ASSERT_FALSE(t.empty());
    // The write of 02 sets the register that the reads start from.
    EXPECT_EQ("i2c w 0x64 02", t[0]);
    size_t read = 0;
    // The prefix is 11 characters and each byte adds two digits, with a space between bytes, so n
    // bytes make 10 + 3n characters: a line of 16 holds 2. Summing over the lines allows the block
    // to arrive in several transfers.
    for (const std::string& l : with_prefix(t, "i2c r 0x64 ")) read += (l.size() - 10) / 3;
    EXPECT_EQ(20u, read) << ::testing::PrintToString(t);
}

TEST_F(Wren1Hdmi, FailedFormatReadNamesItsBoard) {
    std::vector<TARNInputFormat> formats(3);
    // A recognisable pattern in the vector shows that a failed read leaves the caller's formats
    // exactly as they were, in number and content.
    memset(formats.data(), 0x5A, 3 * sizeof(TARNInputFormat));
    const std::vector<TARNInputFormat> before = formats;
    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: board_support/WREN1HDMI(N): mcu.Read failed"},
              rigman_lines_of([&] { EXPECT_FALSE(hdmi1::OnGetAllFormats(mcu_, formats)); }));
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: board_support/WREN1HDMI2_V20(N): mcu.Read failed"},
              rigman_lines_of([&] { EXPECT_FALSE(v20::OnGetAllFormats(mcu_, formats)); }));
    EXPECT_EQ(0, memcmp(before.data(), formats.data(), 3 * sizeof(TARNInputFormat)));
}

TEST_F(Wren1Hdmi, V20StartUpSetsBothCodecVolumes) {
    // The tables outlive Stop: back to the state before the process's first Run.
    v20::g_ADCXMixerVolumeTable0 = v20::g_ADCXMixerVolumeTable1 = nullptr;
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetVolume(N): unexpected value, volume table = NULL"},
              on_filled([&] { EXPECT_FALSE(v20::SetVolume(mcu_, {0, 0})); }));
    // Only channel 1 gets a volume; channel 0 has to fall back to 128. The variable is removed
    // again before the second Run, which then uses 128 for both.
    setenv("TARN_CS42L51_VOLUME_1", "0", 1);
    const Lines log = on_filled([&] { v20::Run(mcu_); });
    unsetenv("TARN_CS42L51_VOLUME_1");
    EXPECT_EQ((Lines{"DEBUG[RIGMAN]: Initialize ADCX Mixer Volume Table", "DEBUG[RIGMAN]: Reset CS42L51 Volume",
                     "DEBUG[RIGMAN]: SetVolume(0) = 128 (Volume=0x0 offset=56)",
                     "DEBUG[RIGMAN]: SetVolume(1) = 0 (Volume=0x19 offset=57)"}),
              log);
    EXPECT_EQ((RegisterChanges{{56, 0}, {57, 25}}), mcu_register_changes());
    on_filled([&] { v20::Run(mcu_); });
    EXPECT_EQ((RegisterChanges{{56, 0}, {57, 0}}), mcu_register_changes()) << "128 maps to 0 in both tables";
    v20::Stop();
    EXPECT_NE(nullptr, v20::g_ADCXMixerVolumeTable1) << "the tables stay";

    // The channel is taken modulo 2, so 3 lands in slot 1 and 2 in slot 0, and the slot is added
    // to offset 56. Each slot has its own table: volume 0 is sent as 128 in slot 0 but as 25 in
    // slot 1.
    const struct {
        int channel;
        uint8_t volume;
        int slot, offset;
        uint8_t sent;
    } cases[] = {{0, 0, 0, 56, 128}, {1, 200, 1, 57, 24}, {3, 0, 1, 57, 25}, {2, 127, 0, 56, 255}, {1, 30, 1, 57, 30}};
    for (const auto& c : cases) {
        char debug[96];
        snprintf(debug, sizeof debug, "DEBUG[RIGMAN]: SetVolume(%d) = %d (Volume=0x%X offset=%d)", c.slot, c.volume,
                 c.sent, c.offset);
        EXPECT_EQ(Lines{debug}, on_filled([&] { EXPECT_TRUE(v20::SetVolume(mcu_, {c.channel, c.volume})); }));
        EXPECT_EQ((RegisterChanges{{c.offset, c.sent}}), mcu_register_changes());
    }
    // A negative channel has no slot and is refused before anything goes out on the bus.
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetVolume(N): unexpected value, channel = -1"},
              on_filled([&] { EXPECT_FALSE(v20::SetVolume(mcu_, {-1, 0})); }));
    EXPECT_TRUE(traffic().empty());
    boardsim::set_i2c_nak(0x64);
    // Only the last line is compared, as the failure is the last thing SetVolume reports.
    EXPECT_EQ("ERROR[RIGMAN]: SetVolume(N): mcu.Write failed",
              on_filled([&] { EXPECT_FALSE(v20::SetVolume(mcu_, {0, 0})); }).back());
}

// Microphone channels wrap modulo 4, so channel 6 becomes slot 2 and is written at 58 + 2 = 60.
// The value goes out as it is, with no table in between.
TEST_F(Wren1Hdmi, V20MicInputLedAndKeys) {
    const struct {
        int channel;
        uint8_t value;
        int slot;
    } mic[] = {{0, 1, 0}, {6, 9, 2}, {3, 0, 3}};
    for (const auto& c : mic) {
        EXPECT_EQ(Lines{"DEBUG[RIGMAN]: SetMICInput(" + std::to_string(c.slot) + ") = " + std::to_string(c.value)},
                  on_filled([&] { EXPECT_TRUE(v20::SetMICInput(mcu_, {c.channel, c.value})); }));
        EXPECT_EQ((RegisterChanges{{58 + c.slot, c.value}}), mcu_register_changes());
    }
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetMICInput(N): unexpected value, channel = -2"},
              on_filled([&] { EXPECT_FALSE(v20::SetMICInput(mcu_, {-2, 1})); }));
    EXPECT_TRUE(traffic().empty());

    const v20::LED led = {{1, 2, 3, 4, 5, 0}};
    EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(v20::SetLED(mcu_, 5, led)); }).empty());
    // An LED is six bytes, and LED 5 takes 42 to 47. Index 6 would start at 48, where the key
    // status seeded below begins, so the index has to be checked and not wrapped as channels are.
    EXPECT_EQ(at(42, {1, 2, 3, 4, 5, 0}), mcu_register_changes());
    for (int index : {6, -1}) {
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetLED(N): unexpected value, index = " + std::to_string(index)},
                  on_filled([&] { EXPECT_FALSE(v20::SetLED(mcu_, index, led)); }));
        EXPECT_TRUE(traffic().empty()) << "the key bytes lie past the LEDs";
    }

    fill();
    boardsim::seed_mcu_registers(48, {1, 2, 3, 4, 5, 6, 7, 8});
    unsigned char keys[16];
    // The buffer is larger than the eight key bytes and filled with 0xFF, so a read that runs past
    // them would show in the second half.
    memset(keys, 0xFF, sizeof keys);
    EXPECT_TRUE(rigman_lines_of([&] { EXPECT_TRUE(v20::GetKeyStatus(mcu_, keys)); }).empty());
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}),
              Bytes(keys, keys + 16));

    // Unlike the other functions, these two report a failed transfer by their return value alone,
    // and the key buffer stays as it was.
    boardsim::set_i2c_nak(0x64);
    memset(keys, 0xFF, sizeof keys);
    EXPECT_TRUE(rigman_lines_of([&] { EXPECT_FALSE(v20::GetKeyStatus(mcu_, keys)); }).empty());
    EXPECT_TRUE(on_filled([&] { EXPECT_FALSE(v20::SetLED(mcu_, 0, led)); }).empty());
    EXPECT_EQ(Bytes(16, 0xFF), Bytes(keys, keys + 16));
}

// Run takes the MCU but has nothing to set on this board, so neither the log nor the bus may show
// anything.
TEST_F(Wren1Hdmi, FirstBoardStartsAndStopsWithoutTraffic) {
    EXPECT_TRUE(on_filled([&] {
                    hdmi1::Run(mcu_);
                    hdmi1::Stop();
                }).empty());
    EXPECT_TRUE(traffic().empty());
}

using Wren4V11 = PackageOnMcuTest;

// Four records of six bytes lie one after the other from register 0, and the inputs are numbered
// in the order 2, 0, 1, 3. The record without a signal still yields an entry, so an input's place
// in the vector doesn't depend on what is plugged in. Record 2 also has its 540 lines doubled to
// 1080.
TEST_F(Wren4V11, InputsComeFromRecordsTwoZeroOneThree) {
    Bytes block;
    for (const Bytes& r : {resolution_record(1200, 1920, 30, 0x02), resolution_record(2160, 3840, 30, 0x02),
                           resolution_record(540, 1920, 60, 0x03), resolution_record(0, 0, 0, 0)})
        block.insert(block.end(), r.begin(), r.end());
    boardsim::seed_mcu_registers(0, block);
    std::vector<TARNInputFormat> formats;
    EXPECT_TRUE(wren4::OnGetAllFormats(mcu_, formats));
    ASSERT_EQ(4u, formats.size());
    const InputReading inputs[] = {
        {1920, 1080, 1, k5994, 0},                   // record 2
        {1920, 1200, 0, 30 * 1000.0 / 1001.0, 0},    // record 0: 1920x1200 is in its list
        {3840, 2160, 0, 30.0, 0},                    // record 1: not in the list
        {0, 0, 0, 0.0, 0},                           // record 3: no signal
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        expect_reading(formats[i], 2, inputs[i]);
    }

    boardsim::set_i2c_nak(0x64);
    const std::vector<TARNInputFormat> before = formats;
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: board_support/WREN4_V11(N): mcu.Read failed"},
              rigman_lines_of([&] { EXPECT_FALSE(wren4::OnGetAllFormats(mcu_, formats)); }));
    EXPECT_EQ(0, memcmp(before.data(), formats.data(), 4 * sizeof(TARNInputFormat)));
}

TEST_F(Wren4V11, LedBlockGoesUnchanged) {
    TARN_PROPERTY_WREN4_LED_VALUE leds;
    // The 25 values, 100 to 124, are all different, so a byte that is shifted, swapped or dropped
    // shows in registers 44 to 68.
    for (int i = 0; i < 25; ++i) leds.value[i] = static_cast<uint8_t>(100 + i);
    EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(wren4::SetLEDStatus(mcu_, leds)); }).empty());
    EXPECT_EQ(at(44, Bytes(leds.value, leds.value + 25)), mcu_register_changes());
    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: board_support/WREN4_V11(N): mcu.Write failed"},
              on_filled([&] { EXPECT_FALSE(wren4::SetLEDStatus(mcu_, leds)); }));
}

TEST_F(Wren4V11, StartUpSwitchesHDCPOffAndClearsTheLeds) {
    EXPECT_EQ((Lines{"DEBUG[RIGMAN]: SetHDCPSwitch: 0", "DEBUG[RIGMAN]: Reset LED"}),
              on_filled([&] { wren4::Run(mcu_); }));
    EXPECT_EQ(at(44, Bytes(25, 0)), mcu_register_changes());
    // The HDCP switch goes to device 0x66, not to the MCU's 0x64, so it is absent from the
    // register changes and has to be looked up in the traffic. It must be the first transfer,
    // ahead of the LEDs.
    EXPECT_EQ("i2c w 0x66 E1 00", traffic().at(0));

    // With both devices refusing, start-up still goes on to the LEDs after the HDCP write fails.
    // Each failure is logged after the step it belongs to, and Stop adds no line.
    boardsim::set_i2c_nak(0x66);
    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ((Lines{"DEBUG[RIGMAN]: SetHDCPSwitch: 0", "ERROR[RIGMAN]: board_support/WREN4_V11(N): mcu.Write failed",
                     "DEBUG[RIGMAN]: Reset LED", "ERROR[RIGMAN]: board_support/WREN4_V11(N): mcu.Write failed"}),
              on_filled([&] {
                  wren4::Run(mcu_);
                  wren4::Stop();
              }));
}

}  // namespace

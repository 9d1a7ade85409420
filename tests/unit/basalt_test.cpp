// The key-and-LED board packages: their LED state cache flushed by Idle, the
// slot maps, the FPGA audio path of BASALTB and the start-up, checked in the
// simulated MCU's register file.
#include <cstring>

#include "BASALT.h"
#include "board_package_test.h"
#include "boardsim/mcu_backdoor.h"

using __rigman_detail__::s_mcu;

namespace {

namespace ba = _basalta_v10_detail_;
namespace bb = _basaltb_v11_detail_;
namespace coral = _coralndipoes_v11_detail_;

// Lets one parameterised suite drive several boards through the same calls. next points at the
// package's own 40-byte array of wanted LED states, eight LEDs of five bytes, which the tests read
// directly. A new board must fit that size and needs a slot map that uses 0 to 7 once each, or the
// blocks built below overwrite each other.
struct Package {
    const char* name;
    void (*run)(HI3531ASOC_MCU&);
    void (*idle)();
    bool (*formats)(HI3531ASOC_MCU&, std::vector<TARNInputFormat>&);
    bool (*led)(HI3531ASOC_MCU&, int, const _basalt_common_::LED&);
    bool (*leds)(HI3531ASOC_MCU&, const TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN&);
    uint8_t* next;
    int inputs;
    // With BASALTA_V10, slot[0] = 2 puts LED 0 at bytes 10 to 14 of the block, that is in
    // registers 40 to 44.
    uint8_t slot[8];  // LED k sits in MCU slot slot[k]
};

const Package kPackages[] = {
    {"BASALTA_V10", ba::Run, ba::Idle, ba::OnGetAllFormats, ba::SetLED, ba::SetLEDStatus, ba::s_NextLEDStates, 1,
     {2, 3, 4, 0, 5, 6, 7, 1}},
    {"BASALTB_V11", bb::Run, bb::Idle, bb::OnGetAllFormats, bb::SetLED, bb::SetLEDStatus, bb::s_NextLEDStates, 2,
     {1, 2, 3, 4, 0, 5, 6, 7}},
    {"CORALNDIPOES_V11", coral::Run, coral::Idle, coral::OnGetAllFormats, coral::SetLED, coral::SetLEDStatus,
     coral::s_NextLEDStates, 2, {1, 2, 3, 4, 0, 5, 6, 7}},
};

// The LED block as the register file holds it from register 30.
Bytes led_block() { return boardsim::mcu_register_bytes(30, 40); }

class KeyAndLedPackage : public BoardPackageTest, public ::testing::WithParamInterface<Package> {
protected:
    // The wanted LED states are static data that outlive a test. Run sets them back to zero, and
    // the comparisons of whole blocks below rely on that start.
    void SetUp() override {
        BoardPackageTest::SetUp();
        quietly([] { GetParam().run(s_mcu); });
    }
    // Idle on a filled register file; its lines.
    static Lines idle() { return on_filled([] { GetParam().idle(); }); }
    // The 40-byte LED writes of the trace (each in three chunks from register 30).
    static size_t flushes() { return count_prefix(traffic(), "i2c w 0x64 1E"); }
};

// A failing case names its board.
void PrintTo(const Package& p, std::ostream* os) { *os << p.name; }

// The board name becomes part of the test name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Boards, KeyAndLedPackage, ::testing::ValuesIn(kPackages),
                         [](const ::testing::TestParamInfo<Package>& info) { return std::string(info.param.name); });

TEST_P(KeyAndLedPackage, LedChangesWaitForTheNextIdle) {
    const Package& p = GetParam();
    // Two LEDs between two ticks: nothing sent until Idle, then the block once.
    EXPECT_TRUE(on_filled([&] {
                    EXPECT_TRUE(p.led(s_mcu, 0, {{1, 2, 3, 4, 5}}));
                    // Index 9 is past the eight LEDs and wraps: 9 - 8 = 1, so these bytes go to
                    // slot[1] and not beyond the block.
                    EXPECT_TRUE(p.led(s_mcu, 9, {{6, 7, 8, 9, 10}}));  // as LED 1
                }).empty());
    EXPECT_TRUE(traffic().empty());
    Bytes block(40, 0);
    std::copy_n(Bytes{1, 2, 3, 4, 5}.begin(), 5, block.begin() + 5 * p.slot[0]);
    std::copy_n(Bytes{6, 7, 8, 9, 10}.begin(), 5, block.begin() + 5 * p.slot[1]);
    // The setter has already placed both LEDs in the wanted state, in slot order, although the bus
    // has seen nothing.
    EXPECT_EQ(block, Bytes(p.next, p.next + 40));

    Lines log = idle();
    // One heading and eight LED lines. This has to be an ASSERT because the lines below index into
    // the log.
    ASSERT_EQ(9u, log.size());
    EXPECT_EQ("DEBUG[RIGMAN]: LED states changed....", log[0]);
    // The log runs in slot order, not LED order: LED 0 of BASALTA_V10 is reported as LED[2], in
    // log[3].
    EXPECT_EQ("DEBUG[RIGMAN]: LED[" + std::to_string(p.slot[0]) + "] = [1,2,3,4,5]", log[1 + p.slot[0]]);
    EXPECT_EQ(block, led_block());
    EXPECT_EQ(1u, flushes());
    EXPECT_TRUE(idle().empty()) << "in step";
    EXPECT_EQ(0u, flushes());

    // A negative index has no LED.
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetLED(N): unexpected value, index = -1"},
              on_filled([&] { EXPECT_FALSE(p.led(s_mcu, -1, {{1, 1, 1, 1, 1}})); }));
    // The refused call left the wanted state alone, so there is no difference for Idle to send.
    EXPECT_TRUE(idle().empty());
}

TEST_P(KeyAndLedPackage, BacklightTakesFiveBytesOfEachOfTheFirstEightBlocks) {
    const Package& p = GetParam();
    TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN property = {};
    // 10 * k + b is different for each byte, since b stays below 10, and peaks at 127, so the cast
    // loses nothing. A byte taken from the wrong block or position therefore shows.
    for (int k = 0; k < 13; ++k)
        for (int b = 0; b < 8; ++b) property.led[k].value[b] = static_cast<uint8_t>(10 * k + b);
    EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(p.leds(s_mcu, property)); }).empty());
    EXPECT_TRUE(traffic().empty());
    Bytes block(40);
    for (int k = 0; k < 8; ++k) {
        const uint8_t* v = property.led[k].value;
        // Byte 1 is skipped and bytes 6 and 7 are left out. Block 3 holds 30 to 37 and sends 30,
        // 32, 33, 34, 35. Blocks 8 to 12 have no LED here and must not show up in the result.
        std::copy_n(Bytes{v[0], v[2], v[3], v[4], v[5]}.begin(), 5, block.begin() + 5 * p.slot[k]);
    }
    EXPECT_EQ(9u, idle().size());
    EXPECT_EQ(block, led_block());
    EXPECT_EQ(1u, flushes());
}

// A failed flush counts as sent: the next tick sends nothing until the
// wanted state changes again, and then the whole block.
TEST_P(KeyAndLedPackage, FailedFlushIsNotRepeated) {
    const Package& p = GetParam();
    // Makes the wanted state differ, as Idle would not touch the bus otherwise and the fault below
    // would go unnoticed.
    logged([&] { p.led(s_mcu, 2, {{1, 1, 1, 1, 1}}); });
    boardsim::set_i2c_nak(0x64);
    Lines log = idle();
    EXPECT_EQ("ERROR[RIGMAN]: UpdateLEDStates(N): __rigman_detail__::s_mcu.Write failed", log.back());
    clear_fault(0x64);
    EXPECT_TRUE(idle().empty());
    EXPECT_EQ(0u, flushes());
    logged([&] { p.led(s_mcu, 3, {{2, 2, 2, 2, 2}}); });
    EXPECT_EQ(9u, idle().size());
    EXPECT_EQ(1u, flushes());
    // LED 2 was lost in the failed flush. It arrives now, with the change of LED 3, because a
    // flush carries all eight LEDs and not just the changed one.
    EXPECT_EQ(1, led_block()[5 * p.slot[2]]);
}

TEST_P(KeyAndLedPackage, FormatsOfTheInputs) {
    const Package& p = GetParam();
    // A record is six bytes: lines and width, low byte first, then rate and flags. 0xF0, 0 is 240
    // lines and 0xA0, 5 is 0x05A0 = 1440. Flag bit 0x01 marks interlaced, 0x02 a fractional rate.
    boardsim::seed_mcu_registers(0, {0xF0, 0, 0xA0, 5, 30, 0x03,    // 1440 x 240 interlaced, fractional
                                     0xE0, 1, 0xD0, 2, 60, 0x02});  // 720 x 480 is not in the list
    std::vector<TARNInputFormat> formats;
    logged([&] { EXPECT_TRUE(p.formats(s_mcu, formats)); });
    ASSERT_EQ(static_cast<size_t>(p.inputs), formats.size());
    EXPECT_EQ(2, formats[0].nVideoInput);
    EXPECT_EQ(1440u, formats[0].nWidth);
    // The record counts lines per field, so an interlaced 240 is reported as a frame height of
    // 480.
    EXPECT_EQ(480u, formats[0].nHeight);
    EXPECT_DOUBLE_EQ(30 * 1000.0 / 1001.0, formats[0].dFrameRate);
    EXPECT_EQ(TARN_COLORSPACE_YV12, formats[0].nColorSpaceType);
    if (p.inputs == 2) {
        EXPECT_EQ(6, formats[1].nVideoInput);
        EXPECT_EQ(720u, formats[1].nWidth);
        // The fractional flag is set, but the size is not listed, so the rate stays exactly 60.
        EXPECT_EQ(60.0, formats[1].dFrameRate);
    }
    EXPECT_EQ(1u, count_prefix(traffic(), "i2c r 0x64")) << "one read of both records";
}

using KeyAndLed = BoardPackageTest;

TEST_F(KeyAndLed, RunResetsProcAmpKeysAndLeds) {
    const struct {
        void (*run)(HI3531ASOC_MCU&);
        uint8_t* next;
        Lines log;
        // Start register and bytes of each range that Run must write.
        std::vector<std::pair<int, Bytes>> fields;
    } cases[] = {
        {ba::Run,
         ba::s_NextLEDStates,
         {"DEBUG[RIGMAN]: Reset Video ProcAmp", "DEBUG[RIGMAN]: VideoPropAmp[0]: 128, 128, 128, 128",
          "DEBUG[RIGMAN]: Reset LEDs"},
         {{21, Bytes(4, 0x80)}, {30, Bytes(40, 0)}}},
        {coral::Run,
         coral::s_NextLEDStates,
         {"DEBUG[RIGMAN]: Reset Video ProcAmp", "DEBUG[RIGMAN]: VideoPropAmp[0]: 128, 128, 128, 128",
          "DEBUG[RIGMAN]: VideoPropAmp[1]: 128, 128, 128, 128", "DEBUG[RIGMAN]: Reset Keys",
          "DEBUG[RIGMAN]: Reset LEDs"},
         {{12, Bytes(8, 0xFF)}, {21, Bytes(4, 0x80)}, {26, Bytes(4, 0x80)}, {30, Bytes(40, 0)}}},
    };
    for (const auto& c : cases) {
        // Stale values, so that the zeros checked at the end can only come from Run.
        memset(c.next, 3, 40);
        EXPECT_EQ(c.log, on_filled([&] { c.run(s_mcu); }));
        // The comparison covers all 256 registers: outside the listed ranges the fill value must
        // survive, so a stray write by Run fails the test.
        Bytes file(256, kFill);
        for (const auto& f : c.fields) std::copy(f.second.begin(), f.second.end(), file.begin() + f.first);
        EXPECT_EQ(file, register_file());
        EXPECT_EQ(Bytes(40, 0), Bytes(c.next, c.next + 40));
    }
}

// The log shows the caller's index, here 3, while the values land in the second group of four,
// from register 26. It also prints the last two values in the opposite order to the registers.
TEST_F(KeyAndLed, ProcAmpLogsItsValuesAndWritesTheSlotOfTheIndex) {
    EXPECT_EQ(Lines{"DEBUG[RIGMAN]: VideoPropAmp[3]: 1, 2, 4, 3"},
              on_filled([] { EXPECT_TRUE(coral::SetVideoProcAmp(s_mcu, {3, {1, 2, 3, 4}})); }));
    EXPECT_EQ(file_with(26, {1, 2, 3, 4}), register_file());
    boardsim::set_i2c_nak(0x64);
    // The values are logged before the write, so that line appears even when the write fails.
    EXPECT_EQ((Lines{"DEBUG[RIGMAN]: VideoPropAmp[0]: 1, 2, 4, 3", "ERROR[RIGMAN]: SetVideoProcAmp(N): mcu.Write failed"}),
              on_filled([] { EXPECT_FALSE(ba::SetVideoProcAmp(s_mcu, {0, {1, 2, 3, 4}})); }));
}

TEST_F(KeyAndLed, VideoInputAndKeys) {
    EXPECT_TRUE(on_filled([] { EXPECT_TRUE(bb::SetVideoInput(s_mcu, {1, 0x42})); }).empty());
    EXPECT_EQ(file_with(25, {0x42}), register_file());
    for (int input : {2, -1}) {
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetVideoInput(N): unexpected value, input = " + std::to_string(input)},
                  on_filled([&] { EXPECT_FALSE(ba::SetVideoInput(s_mcu, {input, 1})); }));
        // The range check comes before the bus access: a refused input causes no traffic.
        EXPECT_TRUE(traffic().empty());
    }
    boardsim::seed_mcu_registers(12, {1, 2, 3, 4, 5, 6, 7, 8});
    unsigned char keys[8] = {};
    EXPECT_TRUE(rigman_lines(logged([&] { EXPECT_TRUE(coral::GetKeyStatus(s_mcu, keys)); })).empty());
    EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6, 7, 8}), Bytes(keys, keys + 8));
}

TEST_F(KeyAndLed, FPGAChannelsThroughTheSlotMap) {
    // The register is 71 plus the slot, so channel 2 at 78 has slot 7. Channels 3 and 8 share slot
    // 8.
    const struct {
        int channel, reg;
    } volumes[] = {{0, 71}, {1, 72}, {2, 78}, {3, 79}, {4, 73}, {5, 74}, {6, 75}, {7, 76}, {8, 79}};
    // 300 does not fit a register: its low byte, 300 - 256 = 44, is both logged and written.
    for (const auto& c : volumes) {
        const int slot = c.reg - 71;
        EXPECT_EQ(Lines{"DEBUG[RIGMAN]: FPGA_Volume[" + std::to_string(slot) + "] = 44"},
                  on_filled([&] { EXPECT_TRUE(bb::SetFPGAVolume(s_mcu, c.channel, 300)); }));
        EXPECT_EQ(file_with(c.reg, {44}), register_file()) << c.channel;
    }

    // Channel 4 has slot 2 (73 - 71), whose two meter bytes sit in registers 84 and 85. 0xF2 must
    // come back as 242, not as a negative number.
    boardsim::seed_mcu_registers(84, {0x11, 0xF2});
    int meter[2] = {-5, -5};
    EXPECT_EQ(Lines{"DEBUG[RIGMAN]: FPGA_Volume_Detect[2] = (17,242)"},
              rigman_lines(logged([&] { EXPECT_TRUE(bb::GetFPGAVolumeDetect(s_mcu, 4, meter)); })));
    EXPECT_EQ(17, meter[0]);
    EXPECT_EQ(242, meter[1]);

    // The nearest values outside the valid channels 0 to 8.
    for (int channel : {9, -1}) {
        const std::string refused = "unexpected value, channel = " + std::to_string(channel);
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetFPGAVolume(N): " + refused},
                  on_filled([&] { EXPECT_FALSE(bb::SetFPGAVolume(s_mcu, channel, 1)); }));
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: GetFPGAVolumeDetect(N): " + refused},
                  on_filled([&] { EXPECT_FALSE(bb::GetFPGAVolumeDetect(s_mcu, channel, meter)); }));
        EXPECT_TRUE(traffic().empty());
    }

    boardsim::set_i2c_nak(0x64);
    // A value no register byte can give, so a write to the meters on the failing path would show.
    meter[0] = meter[1] = -5;
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: GetFPGAVolumeDetect(N): mcu.Read failed"},
              on_filled([&] { EXPECT_FALSE(bb::GetFPGAVolumeDetect(s_mcu, 0, meter)); }));
    EXPECT_EQ(-5, meter[0]) << "untouched";
    EXPECT_EQ((Lines{"DEBUG[RIGMAN]: FPGA_Volume[0] = 1", "ERROR[RIGMAN]: SetFPGAVolume(N): mcu.Write failed"}),
              on_filled([] { EXPECT_FALSE(bb::SetFPGAVolume(s_mcu, 0, 1)); }));
}

}  // namespace

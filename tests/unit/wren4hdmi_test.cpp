// The WREN4HDMI board packages, checked in the simulated MCU's register file.
#include <cstdlib>
#include <cstring>
#include <functional>

#include "WREN4HDMI.h"
#include "boardsim/backdoor.h"
#include "boardsim/gpio_backdoor.h"
#include "led_property_records.h"
#include "mcu_test.h"
#include "memmap.h"

namespace {

namespace v12 = _wren4hdmi_v12_detail_;
namespace v13 = _wren4hdmi_v13_detail_;
namespace v14 = _wren4hdmi_v14_detail_;
namespace gen1 = _wren4hdmi_detail_;

using Lines = std::vector<std::string>;

// Runs all four WREN4HDMI packages against one simulated MCU. Most tests call a setter on a filled
// register file and compare all 256 registers, so a stray write fails them as surely as a missing
// one.
class Wren4Hdmi : public McuTest {
protected:
    // g_SkipFPGA is a global that v14::Run sets from the firmware version. Tests that call setters
    // without Run would otherwise inherit the value of an earlier test. The filling comes last, so
    // the traffic of start() is not counted.
    void SetUp() override {
        McuTest::SetUp();
        start();
        v14::g_SkipFPGA = false;
        fill();
    }
    // All four packages are stopped, whichever the test has started, so each Stop must cope with a
    // package that never ran. Once they are down, the list of memory mappings has to be empty: the
    // GPIO buttons made by Run must have given theirs back.
    void TearDown() override {
        v12::Stop();
        v13::Stop();
        v14::Stop();
        gen1::Stop();
        McuTest::TearDown();
        EXPECT_EQ(nullptr, pTMMAPNode) << "a button mapping left behind";
    }

    static void fill() {
        boardsim::seed_mcu_registers(0, Bytes(256, kFill));
        boardsim::clear_trace();
    }
    // The whole register file, for comparison with file_with(), which lays the expected bytes over
    // the filling.
    static Bytes file() { return boardsim::mcu_register_bytes(0, 256); }
    // Runs f on a filled register file, returns its RIGMAN log lines.
    template <typename F>
    static Lines on_filled(F f) {
        fill();
        return rigman_lines(logged(f));
    }
    // Run with its log and traffic put aside.
    template <typename F>
    void quietly(F f) {
        // What the packages keep in memory, such as the volume tables, outlasts this; only the
        // log, the trace and the register contents are put aside.
        logged(f);
        fill();
    }
    // The register-file and command-channel traffic, without the driver's sleeps.
    static Lines traffic() {
        // The order of the trace is kept, so tests can ask which transfer came first.
        Lines out;
        for (const std::string& l : boardsim::trace_lines())
            if (l.rfind("i2c ", 0) == 0 || l.rfind("mcu line", 0) == 0) out.push_back(l);
        return out;
    }
};

TEST_F(Wren4Hdmi, BacklightLEDsGoToTheirSlots) {
    TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN property;
    for (int k = 0; k < 13; ++k) memset(property.led[k].value, k, 8);
    // The registers have no place for this field. Setting all its bits would show up in the
    // comparison if it were copied along with the LEDs.
    property.no_response = 0xFFFFFFFF;
    Bytes slots;
    // Slot 4 holds the property's LED 9 and slot 8 its LED 4. Thirteen slots of eight bytes fill
    // registers 44 to 147.
    for (int held : {0, 1, 2, 3, 9, 10, 11, 12, 4, 5, 6, 7, 8}) slots.insert(slots.end(), 8, (uint8_t)held);
    for (auto set : {v12::SetLEDStatus, v13::SetLEDStatus, v14::SetLEDStatus}) {
        EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(set(mcu_, property)); }).empty());
        EXPECT_EQ(file_with({{44, slots}}), file());
    }
}

// The first generation has five LEDs of five bytes, registers 44 to 68, with an order of its own:
// slot 1 holds LED 4, slot 2 LED 3, slot 3 LED 1 and slot 4 LED 2.
TEST_F(Wren4Hdmi, FirstGenerationLEDsGoToTheirSlots) {
    TARN_PROPERTY_WREN4SDI_LED_IN property;
    for (int k = 0; k < 5; ++k) memset(property.led[k].value, k, 5);
    Bytes slots;
    for (int held : {0, 4, 3, 1, 2}) slots.insert(slots.end(), 5, (uint8_t)held);
    EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(gen1::SetLEDStatus(mcu_, property)); }).empty());
    EXPECT_EQ(file_with({{44, slots}}), file());

    boardsim::set_i2c_nak(0x64);
    // Errors of this generation carry the name board_support/WREN4HDMI where the later ones name
    // the method.
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: board_support/WREN4HDMI(N): mcu.Write failed"},
              on_filled([&] { EXPECT_FALSE(gen1::SetLEDStatus(mcu_, property)); }));
}

// SetLED takes its index as the slot itself, without the reordering of the property: slot 5 starts
// at 44 + 5 * 8 = 84 and slot 12 at 140.
TEST_F(Wren4Hdmi, SetLEDWritesOneSlotAndHandsTheResultOn) {
    const v14::LED led = {{1, 2, 3, 4, 5, 6, 7, 8}};
    EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(v14::SetLED(mcu_, 5, led)); }).empty());
    EXPECT_EQ(file_with({{84, {1, 2, 3, 4, 5, 6, 7, 8}}}), file());
    EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(v12::SetLED(mcu_, 12, led)); }).empty());
    EXPECT_EQ(file_with({{140, {1, 2, 3, 4, 5, 6, 7, 8}}}), file());

    // Past the thirteen slots lie the volumes: refused, nothing sent.
    for (int index : {13, -1}) {
        // Slot 13 would start at 44 + 13 * 8 = 148, the first volume register.
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetLED(N): unexpected value, index = " + std::to_string(index)},
                  on_filled([&] { EXPECT_FALSE(v13::SetLED(mcu_, index, led)); }));
        EXPECT_TRUE(traffic().empty());
    }

    boardsim::set_i2c_nak(0x64);
    // A failed write leaves no log line here, so the returned false is the only sign the caller
    // gets.
    EXPECT_TRUE(on_filled([&] { EXPECT_FALSE(v14::SetLED(mcu_, 0, led)); }).empty());
}

// Only the high four bits are turned round, the low four pass unchanged: 0x1F has the high nibble
// 0001, which becomes 1000 and gives 0x8F, and 0x50 goes from 0101 to 1010, giving 0xA0. 0xF0
// reads the same both ways.
TEST_F(Wren4Hdmi, MixerMaskPropertyReversesTheHighNibble) {
    const struct {
        uint8_t mask, sent;
    } property[] = {{0x1F, 0x8F}, {0xF0, 0xF0}, {0x50, 0xA0}, {0x0F, 0x0F}, {0x80, 0x10}};
    for (const auto& c : property) {
        char debug[64];
        snprintf(debug, sizeof debug, "DEBUG[RIGMAN]: Audio Mixer Mask = %08x", c.mask);
        // The log shows the mask as it was passed in, before the reversal.
        EXPECT_EQ(Lines{debug}, on_filled([&] {
                      EXPECT_TRUE(v14::SetAudioMixerMask(mcu_, TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN{c.mask}));
                  }));
        EXPECT_EQ(file_with({{153, {c.sent}}}), file());
    }
    // The numeric command's mask goes as it is, its low byte.
    for (int mask : {0x1F, 0x1A5}) {
        // 0x1A5 does not fit the register and is sent as 0xA5.
        EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(v12::SetAudioMixerMask(mcu_, mask)); }).empty());
        EXPECT_EQ(file_with({{153, {(uint8_t)mask}}}), file());
    }
}

// Both setters write register 154, so whichever is called last decides its value. The rate 50 is
// sent as 1; the mode 0x107 is logged in full as 263 but sent as its low byte 0x07.
TEST_F(Wren4Hdmi, OutputRateAndModeShareOneRegister) {
    EXPECT_EQ(Lines{"DEBUG[RIGMAN]: SDI VO FPS = 50"},
              on_filled([&] { EXPECT_TRUE(v13::SetSDIVOFPS(mcu_, 50)); }));
    EXPECT_EQ(file_with({{154, {1}}}), file());
    EXPECT_EQ(Lines{"DEBUG[RIGMAN]: VideoOutMode = 263"},
              on_filled([&] { EXPECT_TRUE(v14::SetVideoOutMode(mcu_, 0x107)); }));
    EXPECT_EQ(file_with({{154, {0x07}}}), file());
}

// The four values follow the source byte of a five-byte block, so input k starts at 25 + 5 * k.
// Only the low two bits of the input count: 6 acts as 2 and lands at 35, and -1 acts as 3 and
// lands at 40 instead of being refused.
TEST_F(Wren4Hdmi, ProcAmpOfAnInputMaskedToFour) {
    const struct {
        int input, offset;
    } cases[] = {{0, 25}, {3, 40}, {6, 35}, {-1, 40}};
    for (const auto& c : cases) {
        EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(v12::SetVideoProcAmp(mcu_, {c.input, {1, 2, 3, 4}})); }).empty());
        EXPECT_EQ(file_with({{c.offset, {1, 2, 3, 4}}}), file()) << c.input;
    }
    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetVideoProcAmp(N): mcu.Write failed"},
              on_filled([&] { EXPECT_FALSE(v14::SetVideoProcAmp(mcu_, {0, {1, 2, 3, 4}})); }));
}

// Sources 0 to 3 lie in order at 155 to 158, while 4 to 7 lie backwards from 162 down to 159. The
// source is masked to three bits first, so 12 acts as 4 (register 162) and -1 as 7 (register 159).
TEST_F(Wren4Hdmi, MixerSourceVolumesGoToTheirSlots) {
    const struct {
        int source, volume, offset;
        uint8_t sent;
    } cases[] = {{0, 7, 155, 7}, {4, 300, 162, 44}, {5, 1, 161, 1}, {12, 9, 162, 9}, {-1, 2, 159, 2}};
    for (const auto& c : cases) {
        EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(v13::SetAudioMixerSourceVolume(mcu_, c.source, c.volume)); }).empty());
        EXPECT_EQ(file_with({{c.offset, {c.sent}}}), file()) << c.source;
    }
    // All eight in one transfer; volumes 8 to 15 have no slot.
    TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE property;
    for (int k = 0; k < 16; ++k) property.volume[k] = 10 + k;
    EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(v14::SetAudioMixerSourceVolume(mcu_, property)); }).empty());
    // The same backward order applies to the property: volumes 4 to 7, here 14 to 17, appear as
    // 17, 16, 15, 14.
    EXPECT_EQ(file_with({{155, {10, 11, 12, 13, 17, 16, 15, 14}}}), file());
    EXPECT_EQ(1u, traffic().size());
}

// Run builds the volume tables, so the first check has to come before any of the three packages is
// started.
TEST_F(Wren4Hdmi, VolumeChannelsFoldIntoTheirTables) {
    // Before Run there is no table to look the volume up in.
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetVolume(N): unexpected value, volume table = NULL"},
              on_filled([&] { EXPECT_FALSE(v14::SetVolume(mcu_, {0, 0})); }));
    EXPECT_TRUE(traffic().empty());
    // Each revision looks its volumes up in tables of its own, so all three have to be started.
    quietly([&] {
        v12::Run(mcu_);
        v13::Run(mcu_);
        v14::Run(mcu_);
    });

    // V13 and V14 take the channel modulo 5, which gives register 148 + channel, and also choose
    // the table by it. Channel 7 acts as 2, so volume 127 goes to 150 as 255. The table matters:
    // volume 200 is sent as 24 on channel 3, while table A of V12 makes it 13.
    const struct {
        int channel;
        uint8_t volume;
        int offset;
        uint8_t sent;
    } folded[] = {
        {4, 0, 152, 25},   // table C
        {9, 0, 152, 25},   // channel 9 acts as 4
        {3, 200, 151, 24},  // table B
        {0, 0, 148, 128},
        {7, 127, 150, 255},
    };
    for (const auto& c : folded) {
        char debug[96];
        // V14 logs the folded channel with both the volume asked for and the byte sent.
        snprintf(debug, sizeof debug, "DEBUG[RIGMAN]: SetVolume(%d) = %d (Volume=0x%X offset=%d)", c.channel % 5,
                 c.volume, c.sent, c.offset);
        EXPECT_EQ(Lines{debug}, on_filled([&] { EXPECT_TRUE(v14::SetVolume(mcu_, {c.channel, c.volume})); }));
        EXPECT_EQ(file_with({{c.offset, {c.sent}}}), file());
        // V13 reaches the same register with the same byte, but logs nothing.
        EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(v13::SetVolume(mcu_, {c.channel, c.volume})); }).empty());
        EXPECT_EQ(file_with({{c.offset, {c.sent}}}), file());
    }

    // V12: one table (A) and the channel as it comes.
    const struct {
        int channel;
        uint8_t volume;
        int offset;
        uint8_t sent;
    } v12_cases[] = {{0, 0, 148, 128}, {4, 200, 152, 13}, {2, 128, 150, 0}};
    // Channel 4 has no table of its own in V12: volume 200 becomes 13 there, as table A gives it.
    for (const auto& c : v12_cases) {
        EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(v12::SetVolume(mcu_, {c.channel, c.volume})); }).empty());
        EXPECT_EQ(file_with({{c.offset, {c.sent}}}), file());
    }

    // Channels whose register would lie outside the five volumes.
    const struct {
        // One pointer type serves all three revisions, since each of their SetVolume functions
        // takes this same input structure.
        bool (*set)(HI3531ASOC_MCU&, const v14::SET_VOLUME_IN&);
        int channel;
    } refused[] = {{v12::SetVolume, 5}, {v12::SetVolume, -1}, {v13::SetVolume, -6}, {v14::SetVolume, -1}};
    // V12 does not fold, so its channel 5 would reach 153, the mixer mask. In C++ the remainder of
    // a negative number is not positive: -6 % 5 is -1, which would be register 147, the last LED
    // byte. The message still names the channel as it was passed.
    for (const auto& c : refused) {
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetVolume(N): unexpected value, channel = " + std::to_string(c.channel)},
                  on_filled([&] { EXPECT_FALSE(c.set(mcu_, {c.channel, 0})); }));
        EXPECT_TRUE(traffic().empty());
    }
}

// V14 folds the channel to four and counts backwards: channel 0 uses pin 3 and register 163 + 3 =
// 166, and channel 5 acts as 1 and uses pin 2 and register 165. The register takes the value as it
// is, 7 included, while the pin is inverted: any value but 0 pulls it to level 0, and 0 raises it
// to 1.
TEST_F(Wren4Hdmi, MicInputsOfV14DriveReversedPinsAndSlots) {
    const struct {
        int channel;
        uint8_t value;
        unsigned pin;
        int offset, level;
    } cases[] = {{0, 1, 3, 166, 0}, {5, 1, 2, 165, 0}, {3, 0, 0, 163, 1}, {2, 7, 1, 164, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(Lines{"DEBUG[RIGMAN]: SetMICInput(" + std::to_string(c.pin) + ") = " + std::to_string(c.value)},
                  on_filled([&] { EXPECT_TRUE(v14::SetMICInput(mcu_, {c.channel, c.value})); }));
        EXPECT_EQ(file_with({{c.offset, {c.value}}}), file());
        EXPECT_EQ(c.level, boardsim::mcu_line_level(0x91, c.pin));
        EXPECT_EQ("mcu line 0x91 " + std::to_string(c.pin) + " " + std::to_string(c.level), traffic().at(1));
    }
    // The pin's result does not count; the register's does.
    boardsim::set_i2c_nak(0x66);
    // Channel 1 belongs to pin 2, so its register is 165. The pins are driven through address 0x66
    // and the registers through 0x64, which lets one fail without the other.
    EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(v14::SetMICInput(mcu_, {1, 0})); }).size() == 1);
    EXPECT_EQ(file_with({{165, {0}}}), file());
    // Cleared before the next check, so that the missing traffic there is due to the refusal
    // alone.
    boardsim::clear_i2c_faults(0x66);

    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetMICInput(N): unexpected value, channel = -1"},
              on_filled([&] { EXPECT_FALSE(v14::SetMICInput(mcu_, {-1, 1})); }));
    EXPECT_TRUE(traffic().empty());
}

// V13 folds the channel in the same way but does not reverse it: channel 0 is register 163 and
// channel 6 acts as 2, register 165.
TEST_F(Wren4Hdmi, MicInputsOfV13UseTheirSlotsAndNoPin) {
    EXPECT_EQ(Lines{"DEBUG[RIGMAN]: SetMICInput(0) = 1"},
              on_filled([&] { EXPECT_TRUE(v13::SetMICInput(mcu_, {0, 1})); }));
    EXPECT_EQ(file_with({{163, {1}}}), file());
    EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(v13::SetMICInput(mcu_, {6, 9})); }).size() == 1);
    EXPECT_EQ(file_with({{165, {9}}}), file());
    // One transfer is the register write alone; V14 has the pin to drive as well.
    EXPECT_EQ(1u, traffic().size());
    // The simulator answers -1 for a line that has not been driven.
    EXPECT_EQ(-1, boardsim::mcu_line_level(0x91, 1));
}

// Nine volumes start at 169 and the meters follow at 178 as pairs of bytes. Channel 10 acts as 1,
// so its volume is at 170 and its meter at 180 and 181.
TEST_F(Wren4Hdmi, FPGAVolumeAndMeter) {
    EXPECT_EQ(Lines{"DEBUG[RIGMAN]: FPGA_Volume[1] = 44"},
              on_filled([&] { EXPECT_TRUE(v14::SetFPGAVolume(mcu_, 10, 300)); }));
    EXPECT_EQ(file_with({{170, {44}}}), file());
    EXPECT_EQ(Lines{"DEBUG[RIGMAN]: FPGA_Volume[8] = -1"},
              on_filled([&] { EXPECT_TRUE(v14::SetFPGAVolume(mcu_, 8, -1)); }));
    EXPECT_EQ(file_with({{177, {0xFF}}}), file());

    boardsim::seed_mcu_registers(178, {1, 2, 3, 250});
    int meter[2] = {-7, -7};
    // The helper on_filled would overwrite the seeded registers, so the reading tests log the call
    // directly. The result 250 also shows that the bytes are taken as unsigned.
    EXPECT_EQ(Lines{"INFO[RIGMAN]: FPGA_Volume_Detect[1] = (3,250)"},
              rigman_lines(logged([&] { EXPECT_TRUE(v14::GetFPGAVolumeDetect(mcu_, 10, meter)); })));
    EXPECT_EQ(3, meter[0]);
    EXPECT_EQ(250, meter[1]);

    boardsim::seed_mcu_registers(168, {33});
    int interval = -7;
    EXPECT_EQ(Lines{"INFO[RIGMAN]: FPGA_Detect_Interval = 33"},
              rigman_lines(logged([&] { EXPECT_TRUE(v14::GetFPGADetectInterval(mcu_, &interval)); })));
    EXPECT_EQ(33, interval);
    // The interval is cut to its low byte: 0x105 is sent as 5.
    EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(v14::SetFPGADetectInterval(mcu_, 0x105)); }).empty());
    EXPECT_EQ(file_with({{168, {5}}}), file());

    boardsim::set_i2c_nak(0x64);
    // -7 cannot come from a register byte, so finding it again after the failed reads proves that
    // the results were left untouched.
    meter[0] = meter[1] = interval = -7;
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: GetFPGAVolumeDetect(N): mcu.Read failed"},
              rigman_lines(logged([&] { EXPECT_FALSE(v14::GetFPGAVolumeDetect(mcu_, 0, meter)); })));
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: GetFPGADetectInterval(N): mcu.Read failed"},
              rigman_lines(logged([&] { EXPECT_FALSE(v14::GetFPGADetectInterval(mcu_, &interval)); })));
    EXPECT_EQ(-7, meter[0]);
    EXPECT_EQ(-7, meter[1]);
    EXPECT_EQ(-7, interval);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetFPGADetectInterval(N): mcu.Write failed"},
              on_filled([&] { EXPECT_FALSE(v14::SetFPGADetectInterval(mcu_, 1)); }));
    // With the bus working again, the empty traffic after the next call can only come from the
    // refused channel.
    boardsim::clear_i2c_faults(0x64);

    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetFPGAVolume(N): unexpected value, channel = -1"},
              on_filled([&] { EXPECT_FALSE(v14::SetFPGAVolume(mcu_, -1, 24)); }));
    EXPECT_TRUE(traffic().empty());
}

TEST_F(Wren4Hdmi, FirmwareWithoutFPGARefusesTheFPGAOperations) {
    // Set by hand here; in use v14::Run derives it from the firmware version.
    v14::g_SkipFPGA = true;
    int out[2] = {-7, -7};
    const struct {
        std::function<bool()> call;
        const char* line;
    } cases[] = {
        {[&] { return v14::SetFPGAVolume(mcu_, 0, 24); }, "ERROR[RIGMAN]: SetFPGAVolume(N): skip fpga volume"},
        {[&] { return v14::GetFPGAVolumeDetect(mcu_, 0, out); },
         "ERROR[RIGMAN]: GetFPGAVolumeDetect(N): skip fpga volume detect"},
        {[&] { return v14::GetFPGADetectInterval(mcu_, out); },
         "ERROR[RIGMAN]: GetFPGADetectInterval(N): skip fpga detect interval"},
        {[&] { return v14::SetFPGADetectInterval(mcu_, 1); },
         "ERROR[RIGMAN]: SetFPGADetectInterval(N): skip fpga detect interval"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Lines{c.line}, on_filled([&] { EXPECT_FALSE(c.call()); }));
        // The refusal must come before any transfer, because without the FPGA the registers are
        // laid out differently: 169 to 172, for instance, then hold noise gate bytes.
        EXPECT_TRUE(traffic().empty());
    }
    // Both reading calls were given out, and neither may touch it when it refuses.
    EXPECT_EQ(-7, out[0]);
    EXPECT_EQ(-7, out[1]);
}

TEST_F(Wren4Hdmi, NoiseGateByteInEitherLayout) {
    // Level 0 sends the mode alone: mode 1 is 0x01. Any other level adds 0xC0. Level 8 with mode 2
    // gives 0xC2. Level 15 adds 7 in bits 2 to 4, so 0xC0 + 0x1C + 3 is 0xDF. Level 1 adds bit 5
    // instead, and mode 9 is held to 3, so 0xC0 + 0x20 + 3 is 0xE3.
    const struct {
        int channel, level, mode;
        uint8_t sent;
        int fpga, without;
    } cases[] = {
        {0, 8, 2, 0xC2, 199, 171}, {4, 1, 9, 0xE3, 200, 172}, {2, 0, 1, 0x01, 197, 169},
        {6, 15, 3, 0xDF, 198, 170},  // channel 6 acts as 1
    };
    // Without the FPGA each byte lies 28 registers lower, 199 becoming 171. With the FPGA present
    // 171 is the volume of channel 2, so a wrong flag would overwrite other settings.
    for (bool skip : {false, true}) {
        v14::g_SkipFPGA = skip;
        for (const auto& c : cases) {
            EXPECT_TRUE(
                on_filled([&] { EXPECT_TRUE(v14::SetNoiseGate(mcu_, c.channel, c.level, c.mode)); }).empty());
            EXPECT_EQ(file_with({{skip ? c.without : c.fpga, {c.sent}}}), file()) << c.channel;
        }
    }
    // -5 % 5 is 0 and would pass a check made after the folding; the sign is tested on the channel
    // as it was given.
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetNoiseGate(N): unexpected value, channel = -5"},
              on_filled([&] { EXPECT_FALSE(v14::SetNoiseGate(mcu_, -5, 1, 1)); }));
    EXPECT_TRUE(traffic().empty());
}

// A record as the register file holds it.
Bytes record(uint16_t height, uint16_t width, uint8_t fps, uint8_t flags) {
    // Two-byte values have the low byte first: a height of 540, 0x021C, is stored as 1C 02.
    return {(uint8_t)height, (uint8_t)(height >> 8), (uint8_t)width, (uint8_t)(width >> 8), fps, flags};
}

TEST_F(Wren4Hdmi, FormatsComeFromTheRecordsInReverse) {
    Bytes block;
    // Records 0 to 3 in register order. Input i is read from record 3 - i, so the interlaced
    // 1920x540 record ends up as input 3.
    for (const Bytes& r : {record(540, 1920, 60, 0x0B), record(720, 1280, 50, 0x00), record(1200, 1920, 30, 0x02),
                           record(0, 0, 0, 0)})
        block.insert(block.end(), r.begin(), r.end());
    boardsim::seed_mcu_registers(0, block);

    // One entry exists beforehand and three are added by the reading. Existing entries keep the
    // fields that are not read, and new ones start from GetDefault(), which is what the check of
    // nColorSpaceType tells apart.
    std::vector<TARNInputFormat> formats(1);
    memset(&formats[0], 0, sizeof formats[0]);
    formats[0].nColorSpaceType = 0x11223344;  // kept: the reading does not set it
    EXPECT_TRUE(v14::OnGetAllFormats(mcu_, formats));
    ASSERT_EQ(4u, formats.size());
    // Record 0 has the flags 0x0B: bit 0 doubles the height 540 to 1080, bit 1 turns 60 into about
    // 59.94, and bit 3 appears as nExtraFlag. Record 2 also has bit 1 set, but V14 applies the
    // 1000/1001 rate only to sizes in its list, so 1920x1200 stays at exactly 30.
    const struct {
        unsigned width, height, interlaced, extra;
        double rate;
    } v14_inputs[] = {
        {0, 0, 0, 0, 0.0},            // input 0: record 3
        {1920, 1200, 0, 0, 30.0},     // 1920x1200 is not in R1
        {1280, 720, 0, 0, 50.0},
        {1920, 1080, 1, 1, 60 * 1000.0 / 1001.0},  // flags bit 3: the status flag
    };
    for (int i = 0; i < 4; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(2, formats[i].nVideoInput);
        EXPECT_EQ(0, formats[i].nAudioInput);
        EXPECT_EQ(v14_inputs[i].width, formats[i].nWidth);
        EXPECT_EQ(v14_inputs[i].height, formats[i].nHeight);
        EXPECT_EQ(v14_inputs[i].interlaced, formats[i].bInterlaced);
        EXPECT_EQ(v14_inputs[i].rate, formats[i].dFrameRate);
        EXPECT_EQ(v14_inputs[i].extra, formats[i].nExtraFlag);
        EXPECT_EQ(2u, formats[i].nChannels);
        EXPECT_EQ(16u, formats[i].nBitsPerSample);
        EXPECT_EQ(48000u, formats[i].nSampleRate);
        EXPECT_EQ(i == 0 ? 0x11223344u : TARNInputFormat::GetDefault().nColorSpaceType, formats[i].nColorSpaceType);
    }

    // The other revisions leave the status flag out; the first generation's
    // list knows 1920x1200.
    for (auto read : {v12::OnGetAllFormats, v13::OnGetAllFormats, gen1::OnGetAllFormats}) {
        std::vector<TARNInputFormat> f;
        EXPECT_TRUE(read(mcu_, f));
        ASSERT_EQ(4u, f.size());
        EXPECT_EQ(0u, f[3].nExtraFlag);
        EXPECT_EQ(60 * 1000.0 / 1001.0, f[3].dFrameRate);
        // Entry 1 is the 1920x1200 record: about 29.97 for the first generation, 30 for V12 and
        // V13.
        EXPECT_EQ(read == gen1::OnGetAllFormats ? 30 * 1000.0 / 1001.0 : 30.0, f[1].dFrameRate);
    }
}

TEST_F(Wren4Hdmi, FailedFormatReadLeavesTheVectorAlone) {
    // Seven entries and a byte pattern, so a resize to four shows as well as any field that is
    // written.
    std::vector<TARNInputFormat> formats(7);
    memset(formats.data(), 0x5A, 7 * sizeof(TARNInputFormat));
    const std::vector<TARNInputFormat> before = formats;
    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: OnGetAllFormats(N): mcu.Read failed"},
              rigman_lines(logged([&] { EXPECT_FALSE(v14::OnGetAllFormats(mcu_, formats)); })));
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: board_support/WREN4HDMI(N): mcu.Read failed"},
              rigman_lines(logged([&] { EXPECT_FALSE(gen1::OnGetAllFormats(mcu_, formats)); })));
    ASSERT_EQ(7u, formats.size());
    EXPECT_EQ(0, memcmp(before.data(), formats.data(), 7 * sizeof(TARNInputFormat)));
}

// Registers 24 to 43 after the ProcAmp reset: the source bytes untouched.
const Bytes kProcAmps = {0xEE, 0x80, 0x80, 0x80, 0x80, 0xEE, 0x80, 0x80, 0x80, 0x80,
                         0xEE, 0x80, 0x80, 0x80, 0x80, 0xEE, 0x80, 0x80, 0x80, 0x80};

TEST_F(Wren4Hdmi, V14StartUp) {
    // Run takes its start volumes from these variables. Clearing them keeps the environment of the
    // machine out of the expected values.
    for (int c = 0; c < 5; ++c) unsetenv(("TARN_CS42L51_VOLUME_" + std::to_string(c)).c_str());
    setenv("TARN_CS42L51_VOLUME_2", "200", 1);
    // The GPIO groups of the four buttons, the same ones whose direction is checked after Run.
    for (unsigned group : {0u, 18u, 23u, 13u}) boardsim::gpio_seed(group, 0xFF, 0, 0);
    Lines log = on_filled([&] { v14::Run(mcu_); });
    // Removed right after Run, so that the packages started by later tests do not pick it up.
    unsetenv("TARN_CS42L51_VOLUME_2");

    Lines expected = {
        "DEBUG[RIGMAN]: SetHDCPSwitch: 0",
        "DEBUG[RIGMAN]: Reset LED",
        "DEBUG[RIGMAN]: Reset Video ProcAmp",
        "DEBUG[RIGMAN]: Reset Audio Mixer",
        "DEBUG[RIGMAN]: Audio Mixer Mask = 000000ff",
        "DEBUG[RIGMAN]: Reset Audio Mixer Source Volume...",
        "DEBUG[RIGMAN]: Initialize ADCX Mixer Volume Table",
        "DEBUG[RIGMAN]: Reset MIC Input",
    };
    // Run sets five channels although there are four inputs: channel 4 folds back to 0 and writes
    // slot 3 a second time.
    for (int slot : {3, 2, 1, 0, 3}) expected.push_back("DEBUG[RIGMAN]: SetMICInput(" + std::to_string(slot) + ") = 1");
    expected.push_back("DEBUG[RIGMAN]: Reset CS42L51 Volume");
    // The default volume 128 looks up as 0 and the 200 from the environment as 24, printed as
    // 0x18. Run stops after channel 3, so register 152 keeps its filling.
    expected.push_back("DEBUG[RIGMAN]: SetVolume(0) = 128 (Volume=0x0 offset=148)");
    expected.push_back("DEBUG[RIGMAN]: SetVolume(1) = 128 (Volume=0x0 offset=149)");
    expected.push_back("DEBUG[RIGMAN]: SetVolume(2) = 200 (Volume=0x18 offset=150)");
    expected.push_back("DEBUG[RIGMAN]: SetVolume(3) = 128 (Volume=0x0 offset=151)");
    expected.push_back("DEBUG[RIGMAN]: Reset FPGA Volume");
    for (int k = 0; k < 9; ++k) expected.push_back("DEBUG[RIGMAN]: FPGA_Volume[" + std::to_string(k) + "] = 24");
    expected.push_back("DEBUG[RIGMAN]: Setup GPIO Buttons");
    EXPECT_EQ(expected, log);

    EXPECT_EQ(file_with({{24, kProcAmps},
                         {44, Bytes(104, 0)},
                         {148, {0, 0, 24, 0}},  // channel 4 keeps its value
                         {153, {0xFF}},
                         {155, Bytes(8, 128)},
                         {163, {1, 1, 1, 1}},
                         {169, Bytes(9, 24)}}),
              file());
    EXPECT_EQ("i2c w 0x66 E1 00", traffic().at(0));  // HDCP off first
    // The inputs were switched on with value 1, and the pins are inverted, so all four are at
    // level 0.
    for (unsigned pin = 0; pin < 4; ++pin) EXPECT_EQ(0, boardsim::mcu_line_level(0x91, pin));
    EXPECT_FALSE(v14::g_SkipFPGA);

    // The pointers are copied here, which is why the table has to be built after Run and read
    // before Stop.
    const std::pair<_helper_detail_::GPIOButton*, unsigned> buttons[] = {
        {v14::g_button0, 0}, {v14::g_button1, 18}, {v14::g_button2, 23}, {v14::g_button3, 13}};
    for (const auto& b : buttons) {
        ASSERT_NE(nullptr, b.first);
        EXPECT_NE(nullptr, b.first->mData);
        EXPECT_EQ(0u, boardsim::gpio_direction(b.second));
    }
    v14::Stop();
    EXPECT_EQ(nullptr, v14::g_button0);
    EXPECT_EQ(nullptr, v14::g_button3);
    EXPECT_EQ(nullptr, v14::g_ADCXMixerVolumeTable0);
    EXPECT_EQ(nullptr, v14::g_ADCXMixerVolumeTable1);
}

// The third number of the first version decides: up to 100 the FPGA registers are used, above 100
// they are skipped.
TEST_F(Wren4Hdmi, V14FirmwareVersionSelectsTheLayout) {
    for (uint8_t third : {100, 101}) {
        boardsim::set_mcu_versions({{24, 3, third}, {1, 2, 3}, 21});
        // The MCU object is destroyed and started again so that it comes up with the new version,
        // which Run then evaluates.
        mcu_.Destroy();
        start();
        Lines log = on_filled([&] { v14::Run(mcu_); });
        v14::Stop();
        // Stop leaves the flag as Run set it, so it can still be checked here.
        EXPECT_EQ(third > 100, v14::g_SkipFPGA);
        size_t skips = 0;
        for (const std::string& l : log) skips += l == "ERROR[RIGMAN]: SetFPGAVolume(N): skip fpga volume";
        // Run does not test the flag before setting the nine volumes; each call is refused on its
        // own and start-up carries on.
        EXPECT_EQ(third > 100 ? 9u : 0u, skips);
        // Registers 169 to 177 are the FPGA volumes: untouched for 101, set to 24 for 100.
        EXPECT_EQ(third > 100 ? Bytes(9, kFill) : Bytes(9, 24), boardsim::mcu_register_bytes(169, 9));
    }
}

TEST_F(Wren4Hdmi, V13StartUp) {
    for (int c = 0; c < 5; ++c) unsetenv(("TARN_CS42L51_VOLUME_" + std::to_string(c)).c_str());
    Lines log = on_filled([&] { v13::Run(mcu_); });
    // Eight lines precede the five MIC lines, which puts this one at index 13. V13 sets its
    // volumes silently, so the buttons follow at once.
    EXPECT_EQ("DEBUG[RIGMAN]: Reset CS42L51 Volume", log.at(13));  // after the MIC inputs, no volume lines
    EXPECT_EQ("DEBUG[RIGMAN]: Setup GPIO Buttons", log.at(14));
    EXPECT_EQ(15u, log.size());
    // Unlike V14, V13 also sets volume channel 4, and it has no FPGA volumes, so 169 to 177 keep
    // their filling.
    EXPECT_EQ(file_with({{24, kProcAmps},
                         {44, Bytes(104, 0)},
                         {148, {0, 0, 0, 0, 24}},  // channel 4: 255 through table C
                         {153, {0xFF}},
                         {155, Bytes(8, 128)},
                         {163, {1, 1, 1, 1}}}),
              file());
    // V13 writes the MIC registers without driving a pin.
    for (unsigned pin = 0; pin < 4; ++pin) EXPECT_EQ(-1, boardsim::mcu_line_level(0x91, pin));
    EXPECT_NE(nullptr, v13::g_button2);
}

TEST_F(Wren4Hdmi, V12StartUp) {
    Lines log = on_filled([&] { v12::Run(mcu_); });
    const Lines expected = {
        "DEBUG[RIGMAN]: SetHDCPSwitch: 0",
        "DEBUG[RIGMAN]: Reset LED",
        "DEBUG[RIGMAN]: Reset Video ProcAmp",
        "DEBUG[RIGMAN]: Reset Audio Mixer",
        "DEBUG[RIGMAN]: Audio Mixer Mask = 000000ff",
        "DEBUG[RIGMAN]: Initialize ADCX Mixer Volume Table",
        "DEBUG[RIGMAN]: Reset Volume",
        "DEBUG[RIGMAN]: Setup GPIO Buttons",
    };
    EXPECT_EQ(expected, log);
    // V12 has neither mixer source volumes nor MIC inputs to reset, so 155 to 166 stay filled. Its
    // five volumes are all sent as 0.
    EXPECT_EQ(file_with({{24, kProcAmps}, {44, Bytes(104, 0)}, {148, Bytes(5, 0)}, {153, {0xFF}}}), file());
    EXPECT_NE(nullptr, v12::g_button1);
}

TEST_F(Wren4Hdmi, FirstGenerationStartUpGoesOnAfterFailures) {
    Lines log = on_filled([&] { gen1::Run(mcu_); });
    EXPECT_EQ((Lines{"DEBUG[RIGMAN]: SetHDCPSwitch: 0", "DEBUG[RIGMAN]: Reset LED"}), log);
    // Five LEDs of five bytes are cleared, 25 registers from 44; the later revisions clear 104.
    EXPECT_EQ(file_with({{44, Bytes(25, 0)}}), file());
    EXPECT_EQ("i2c w 0x66 E1 00", traffic().at(0));

    boardsim::set_i2c_nak(0x66);
    boardsim::set_i2c_nak(0x64);
    // Two errors for two addresses: the HDCP command fails on 0x66 and the LED write on 0x64. The
    // second step is still attempted after the first has failed.
    EXPECT_EQ((Lines{"DEBUG[RIGMAN]: SetHDCPSwitch: 0",
                     "ERROR[RIGMAN]: board_support/WREN4HDMI(N): mcu.Write failed",
                     "DEBUG[RIGMAN]: Reset LED",
                     "ERROR[RIGMAN]: board_support/WREN4HDMI(N): mcu.Write failed"}),
              on_filled([&] { gen1::Run(mcu_); }));
}

TEST_F(Wren4Hdmi, StartUpGoesOnWhenTheMCUFails) {
    boardsim::set_i2c_nak(0x64);
    boardsim::set_i2c_nak(0x66);
    Lines log = on_filled([&] { v14::Run(mcu_); });
    size_t failures = 0;
    // Matching the end of the message counts the failures of every setter, whichever method name
    // stands before it.
    for (const std::string& l : log) failures += l.find("mcu.Write failed") != std::string::npos;
    // HDCP, LEDs, four ProcAmps, mask, source volumes, five MIC inputs, four volumes, nine FPGA volumes.
    EXPECT_EQ(26u, failures);
    // The buttons are GPIO lines of the host and do not need the MCU, so they are set up even
    // though every write before them has failed.
    EXPECT_EQ("DEBUG[RIGMAN]: Setup GPIO Buttons", log.back());
    EXPECT_NE(nullptr, v14::g_button0);
}

}  // namespace

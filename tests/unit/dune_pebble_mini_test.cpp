// The WREN1DUNE, WREN1PEBBLE2 and WREN2MINI board packages, checked in the
// simulated MCU's register file.
#include <cstring>
#include <functional>

#include "DUNE.h"
#include "PEBBLE.h"
#include "boardsim/backdoor.h"
#include "log_lines.h"
#include "led_property_records.h"
#include "mcu_test.h"
#include "s_mcu.h"

namespace {

namespace dune = _wren1dune_v10_detail_;
namespace mini = _wren2mini_v10_detail_;
namespace pebble = _wren1pebble2_v10_detail_;

using Lines = std::vector<std::string>;

// Puts the three boards on one simulated register file. Most cases fill it with kFill, make one
// call and compare all 256 registers with file_with(), so a stray write beside the intended
// register shows up as well.
class DunePebbleMini : public McuTest {
protected:
    void SetUp() override {
        McuTest::SetUp();
        start();
        // The packages' LED caches and tables start as a fresh process has them.
        for (auto* cache : {dune::s_NextLEDStates, dune::s_LEDStates}) memset(cache, 0, 64);
        for (auto* cache : {pebble::s_NextLEDStates, pebble::s_LEDStates}) memset(cache, 0, 20);
        // Run sets these tables up. While they are null, SetVolume of DUNE and PEBBLE refuses, so
        // a test of the codec volume has to call Run first.
        dune::g_ADCXMixerVolumeTable = pebble::g_ADCXMixerVolumeTable = pebble::g_DACXMixerVolumeTable = nullptr;
        __rigman_detail__::s_mcu.mUseKernelI2C = 0;
        logged([] { __rigman_detail__::s_mcu.Create(); });  // the LED cache is sent through the daemon's MCU object
        // Comes last, so that whatever start and Create did shows neither in the registers nor in
        // the trace.
        fill();
    }
    void TearDown() override {
        // s_mcu is a global that outlives the fixture, so the object made in SetUp has to be
        // destroyed after each test.
        logged([] { __rigman_detail__::s_mcu.Destroy(); });
        McuTest::TearDown();
    }

    // Resets registers and trace only. Injected I2C faults stay, which lets a test set a NAK and
    // then call on_filled().
    static void fill() {
        boardsim::seed_mcu_registers(0, Bytes(256, kFill));
        boardsim::clear_trace();
    }
    static Bytes file() { return boardsim::mcu_register_bytes(0, 256); }
    // Runs f on a filled register file, returns its RIGMAN log lines.
    template <typename F>
    static Lines on_filled(F f) {
        // Filling first means that file() and writes() afterwards show the work of f alone.
        fill();
        return rigman_lines(logged(f));
    }
    // The register-file writes, without the driver's sleeps.
    static Lines writes() {
        // Failed writes are in the trace too, so an empty result means that no write was even
        // tried.
        Lines out;
        for (const std::string& l : boardsim::trace_lines())
            if (l.rfind("i2c w 0x64", 0) == 0) out.push_back(l);
        return out;
    }
    // Lets Run build the volume tables, then wipes what it wrote to the registers. The tables and
    // the LED caches keep the state Run gave them.
    void run_quietly(void (*run)(HI3531ASOC_MCU&)) {
        logged([&] { run(mcu_); });
        fill();
    }
};

// A board's codec volume setter, a call and what it writes and logs.
struct VolumeCase {
    bool (*set)(HI3531ASOC_MCU&, int, int);
    int channel, volume;
    int offset;
    // The byte that must arrive in the register: the table entry on DUNE and PEBBLE, the volume
    // cut to eight bits on MINI.
    uint8_t sent;
    const char* debug;
};

TEST_F(DunePebbleMini, CodecVolumesThroughTheirTables) {
    run_quietly(dune::Run);
    run_quietly(pebble::Run);
    // Volumes are taken modulo 256, so 300 stands for 44. DUNE and MINI send each channel tried
    // here to register 89. PEBBLE takes the channel modulo 2: channel 2 acts as 0 and goes to
    // register 30 through the ADCX table, channel 3 acts as 1 and goes to register 31.
    const VolumeCase cases[] = {
        {dune::SetVolume, 1, 128, 89, 208, "SetVolume(0) = 128 (Volume=0xD0 offset=89)"},
        {dune::SetVolume, 0, 300, 89, 160, "SetVolume(0) = 44 (Volume=0xA0 offset=89)"},
        {dune::SetVolume, 0, 175, 89, 255, "SetVolume(0) = 175 (Volume=0xFF offset=89)"},
        {pebble::SetVolume, 1, 20, 31, 25, "SetVolume(1) = 20 (Volume=0x19 offset=31)"},
        {pebble::SetVolume, 2, 20, 30, 148, "SetVolume(0) = 20 (Volume=0x94 offset=30)"},
        {pebble::SetVolume, 0, 200, 30, 0, "SetVolume(0) = 200 (Volume=0x0 offset=30)"},
        {pebble::SetVolume, 3, 128, 31, 0, "SetVolume(1) = 128 (Volume=0x0 offset=31)"},
        {mini::SetVolume, 3, 300, 89, 44, "SetVolume(0, 44)"},
        {mini::SetVolume, 0, -1, 89, 255, "SetVolume(0, 255)"},
    };
    for (const VolumeCase& c : cases) {
        EXPECT_EQ(Lines{std::string("DEBUG[RIGMAN]: ") + c.debug},
                  on_filled([&] { EXPECT_TRUE(c.set(mcu_, c.channel, c.volume)); }));
        EXPECT_EQ(file_with({{c.offset, {c.sent}}}), file()) << c.debug;
    }

    // A negative volume or channel would index outside the tables and registers.
    const struct {
        bool (*set)(HI3531ASOC_MCU&, int, int);
        int channel, volume;
        const char* error;
    } refused[] = {
        {dune::SetVolume, 0, -1, "SetVolume(N): unexpected value, volume = -1"},
        {pebble::SetVolume, -1, 20, "SetVolume(N): unexpected value, channel = -1"},
        {pebble::SetVolume, 1, -300, "SetVolume(N): unexpected value, volume = -300"},
    };
    // MINI is not among these: it looks nothing up in a table and sends -1 as 255.
    for (const auto& c : refused) {
        EXPECT_EQ(Lines{std::string("ERROR[RIGMAN]: ") + c.error},
                  on_filled([&] { EXPECT_FALSE(c.set(mcu_, c.channel, c.volume)); }));
        EXPECT_TRUE(writes().empty());
    }
}

TEST_F(DunePebbleMini, CodecVolumeBeforeRunIsRefused) {
    // Without a table there is no byte to send, so the call has to fail before it reaches the bus.
    for (auto set : {dune::SetVolume, pebble::SetVolume}) {
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetVolume(N): unexpected value, volume table = NULL"},
                  on_filled([&] { EXPECT_FALSE(set(mcu_, 0, 1)); }));
        EXPECT_TRUE(writes().empty());
    }
    // MINI needs no table and could work before Run. Only the NAK makes it fail, and its debug
    // line is already out by then.
    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ(Lines({"DEBUG[RIGMAN]: SetVolume(0, 1)", "ERROR[RIGMAN]: SetVolume(N): mcu.Write failed"}),
              on_filled([&] { EXPECT_FALSE(mini::SetVolume(mcu_, 0, 1)); }));
}

TEST_F(DunePebbleMini, DuneLedsWaitForTheTick) {
    // SetLED changes s_NextLEDStates and nothing else. Idle compares that cache with s_LEDStates
    // and, if they differ, sends the whole 64-byte block from register 25; after that the two
    // agree until the next change.
    EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(dune::SetLED(mcu_, 4, {{1, 2, 3, 4, 5, 6, 7, 8}})); }).empty());
    EXPECT_TRUE(writes().empty()) << "cache only";
    Bytes expected(64, 0);
    for (int i = 0; i < 8; ++i) expected[56 + i] = (uint8_t)(i + 1);  // LED 4 sits in slot 7
    EXPECT_EQ(expected, Bytes(dune::s_NextLEDStates, dune::s_NextLEDStates + 64));

    Lines log = on_filled([] { dune::Idle(); });
    Lines lines = {"DEBUG[RIGMAN]: LED states changed...."};
    for (int k = 0; k < 7; ++k) lines.push_back("DEBUG[RIGMAN]: LED[" + std::to_string(k) + "] = [0,0,0,0,0]");
    // The log shows five of the slot's eight bytes, number 0 and numbers 2 to 5, hence 1, 3, 4, 5,
    // 6. The registers get all eight.
    lines.push_back("DEBUG[RIGMAN]: LED[7] = [1,3,4,5,6]");
    EXPECT_EQ(lines, log);
    EXPECT_EQ(file_with({{25, expected}}), file());
    // A write carries up to 14 data bytes, so 64 bytes go out as four writes of 14 and one of 8.
    EXPECT_EQ(5u, writes().size()) << "the 64 bytes in their chunks, once";
    EXPECT_TRUE(on_filled([] { dune::Idle(); }).empty());
    EXPECT_TRUE(writes().empty()) << "in step: nothing more";

    // Index 12 acts as 4; a negative index is refused.
    EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(dune::SetLED(mcu_, 12, {{9, 9, 9, 9, 9, 9, 9, 9}})); }).empty());
    EXPECT_EQ(9, dune::s_NextLEDStates[56]);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetLED(N): unexpected value, index = -1"},
              on_filled([&] { EXPECT_FALSE(dune::SetLED(mcu_, -1, {{1}})); }));

    // A failed flush counts as sent: the next tick does not repeat it.
    boardsim::set_i2c_nak(0x64);
    // The change still waiting is the row of 9s that index 12 put into slot 7. Without it Idle
    // would have nothing to send and the NAK would not be met.
    log = on_filled([] { dune::Idle(); });
    EXPECT_EQ("ERROR[RIGMAN]: UpdateLEDStates(N): __rigman_detail__::s_mcu.Write failed", log.back());
    boardsim::clear_i2c_faults(0x64);
    // s_LEDStates already matches the next states although the write failed, so the registers stay
    // behind until another change of the cache brings a new flush.
    EXPECT_TRUE(on_filled([] { dune::Idle(); }).empty());
    EXPECT_TRUE(writes().empty());
}

TEST_F(DunePebbleMini, BacklightBlocksToTheCachesInSlotOrder) {
    TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN property;
    // 16 * k + b gives each byte its own value, at most 199 for LED 12, so a cache shows exactly
    // which LED and byte landed where.
    for (int k = 0; k < 13; ++k)
        for (int b = 0; b < 8; ++b) property.led[k].value[b] = (uint8_t)(16 * k + b);
    EXPECT_TRUE(dune::SetLEDStatus(mcu_, property));
    EXPECT_TRUE(pebble::SetLEDStatus(mcu_, property));
    EXPECT_TRUE(writes().empty());
    Bytes dune_block;
    // The second half runs backwards: slot 4 holds LED 7 and slot 7 holds LED 4, the same place
    // SetLED uses for it. LEDs 8 to 12 of the property do not reach this cache.
    for (int k : {0, 1, 2, 3, 7, 6, 5, 4})
        for (int b = 0; b < 8; ++b) dune_block.push_back((uint8_t)(16 * k + b));
    EXPECT_EQ(dune_block, Bytes(dune::s_NextLEDStates, dune::s_NextLEDStates + 64));
    Bytes pebble_block;
    // PEBBLE keeps four LEDs of five bytes in plain order, so bytes 5 to 7 of each LED and the
    // LEDs from 4 on are dropped.
    for (int k = 0; k < 4; ++k)
        for (int b = 0; b < 5; ++b) pebble_block.push_back((uint8_t)(16 * k + b));
    EXPECT_EQ(pebble_block, Bytes(pebble::s_NextLEDStates, pebble::s_NextLEDStates + 20));

    Lines log = on_filled([] { pebble::Idle(); });
    // One headline and four LED lines, so LED 2 is log[3], and its bytes start at 16 * 2 = 32. The
    // size is asserted because the next line indexes the log.
    ASSERT_EQ(5u, log.size());
    EXPECT_EQ("DEBUG[RIGMAN]: LED[2] = [32,33,34,35,36]", log[3]);
    EXPECT_EQ(file_with({{34, pebble_block}}), file());
    EXPECT_EQ(2u, writes().size());

    // PEBBLE's LED index is taken modulo its four LEDs.
    EXPECT_TRUE(pebble::SetLED(mcu_, 6, {{9, 8, 7, 6, 5}}));
    // 6 modulo 4 is LED 2, which starts at byte 2 * 5 = 10 of the cache.
    EXPECT_EQ((Bytes{9, 8, 7, 6, 5}), Bytes(pebble::s_NextLEDStates + 10, pebble::s_NextLEDStates + 15));
}

TEST_F(DunePebbleMini, MiniLedsAreWrittenAtOnce) {
    // The register is 25 + 8 * slot. LED 0 sits in slot 4, so it goes to 25 + 32 = 57; LED 3 sits
    // in slot 3 and goes to 49. LEDs 6 and 7 share slot 0, and 15 is taken modulo 8, which gives
    // 7.
    const struct {
        int index, offset;
    } cases[] = {{6, 25}, {7, 25}, {0, 57}, {3, 49}, {15, 25}};
    const mini::LED led = {{1, 2, 3, 4, 5, 6, 7, 8}};
    for (const auto& c : cases) {
        EXPECT_EQ(Lines{"DEBUG[RIGMAN]: SetLED: idx=" + std::to_string(c.index) + ", {1, 2, 3, 4, 5, 6, 7, 8 }"},
                  on_filled([&] { EXPECT_TRUE(mini::SetLED(mcu_, c.index, led)); }));
        EXPECT_EQ(file_with({{c.offset, {1, 2, 3, 4, 5, 6, 7, 8}}}), file()) << c.index;
    }
    // A negative index would read before the slot map.
    for (int index : {-1, -8}) {
        // -8 modulo 8 is 0 and would pass as a valid LED, so the sign has to be checked before the
        // index is reduced.
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetLED(N): unexpected value, index = " + std::to_string(index)},
                  on_filled([&] { EXPECT_FALSE(mini::SetLED(mcu_, index, led)); }));
        EXPECT_TRUE(writes().empty());
    }
    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ(1u, on_filled([&] { EXPECT_FALSE(mini::SetLED(mcu_, 0, led)); }).size()) << "no error line";
    boardsim::clear_i2c_faults(0x64);

    TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN property = {};
    memset(property.led[0].value, 1, 8);
    memset(property.led[7].value, 7, 8);  // no LED 7 on this board
    EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(mini::SetLEDStatus(mcu_, property)); }).empty());
    // The whole 64-byte block is written even when one LED is lit. LED 0 fills bytes 32 to 39,
    // which is slot 4, and the 7s of entry 7 must appear nowhere.
    Bytes block(64, 0);
    std::fill(block.begin() + 32, block.begin() + 40, 1);
    EXPECT_EQ(file_with({{25, block}}), file());

    for (int k = 0; k < 7; ++k) memset(property.led[k].value, k + 1, 8);
    EXPECT_TRUE(mini::SetLEDStatus(mcu_, property));
    block.clear();
    // LED k carries the value k + 1, so the 7s in slot 0 are LED 6 and the 1s in slot 4 are LED 0.
    // Slot 7 takes no LED from the property and is sent as zeros.
    for (int k : {7, 6, 5, 4, 1, 2, 3, 0}) block.insert(block.end(), 8, (uint8_t)k);
    EXPECT_EQ(block, boardsim::mcu_register_bytes(25, 64));
}

TEST_F(DunePebbleMini, FpgaVolumesAndMetersThroughTheSlotMaps) {
    // The register is the board's base plus the slot, with base 94 on DUNE and MINI and 55 on
    // PEBBLE. DUNE's channel 3 maps to slot 0 and so to 94; PEBBLE's channels 3 and 8 both map to
    // slot 8 and so to 63.
    const struct {
        bool (*set)(HI3531ASOC_MCU&, int, int);
        int channel, volume, offset, slot;
    } cases[] = {
        {dune::SetFPGAVolume, 0, 24, 96, 2},   {mini::SetFPGAVolume, 0, 24, 96, 2},
        {dune::SetFPGAVolume, 3, 300, 94, 0},  {mini::SetFPGAVolume, 8, 7, 102, 8},
        {pebble::SetFPGAVolume, 0, 24, 55, 0}, {pebble::SetFPGAVolume, 3, 1, 63, 8},
        {pebble::SetFPGAVolume, 8, 2, 63, 8},  {pebble::SetFPGAVolume, 2, -1, 62, 7},
    };
    for (const auto& c : cases) {
        char debug[64];
        // The remainder keeps its sign in C++: 300 is logged as 44, but -1 is logged as -1
        // although the register receives 255.
        snprintf(debug, sizeof debug, "DEBUG[RIGMAN]: FPGA_Volume[%d] = %d", c.slot, c.volume % 256);
        EXPECT_EQ(Lines{debug}, on_filled([&] { EXPECT_TRUE(c.set(mcu_, c.channel, c.volume)); }));
        EXPECT_EQ(file_with({{c.offset, {(uint8_t)c.volume}}}), file()) << debug;
    }

    fill();
    // Each slot has two meter bytes. DUNE and MINI start at 103, so MINI's channel 0 in slot 2
    // reads 107 and 108. PEBBLE starts at 64, so its channel 1 in slot 1 reads 66 and 67.
    boardsim::seed_mcu_registers(103, {11, 12, 13, 14, 15, 16});
    boardsim::seed_mcu_registers(64, {21, 22, 23, 24});
    const struct {
        bool (*get)(HI3531ASOC_MCU&, int, int*);
        int channel;
        int meter[2];
        const char* debug;
    } meters[] = {
        {dune::GetFPGAVolumeDetect, 3, {11, 12}, "DEBUG[RIGMAN]: FPGA_Volume_Detect[0] = (11,12)"},
        {mini::GetFPGAVolumeDetect, 0, {15, 16}, "DEBUG[RIGMAN]: FPGA_Volume_Detect[2] = (15,16)"},
        {pebble::GetFPGAVolumeDetect, 1, {23, 24}, "DEBUG[RIGMAN]: FPGA_Volume_Detect[1] = (23,24)"},
    };
    for (const auto& c : meters) {
        int meter[2] = {-7, -7};
        // Uses logged() directly, because on_filled() would overwrite the seeded meters before the
        // call.
        EXPECT_EQ(Lines{c.debug}, rigman_lines(logged([&] { EXPECT_TRUE(c.get(mcu_, c.channel, meter)); })));
        EXPECT_EQ(c.meter[0], meter[0]);
        EXPECT_EQ(c.meter[1], meter[1]);
    }

    // Channels outside the map are refused; a failed read leaves the meter.
    for (int channel : {9, -1}) {
        int meter[2] = {-7, -7};
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetFPGAVolume(N): unexpected value, channel = " + std::to_string(channel)},
                  on_filled([&] { EXPECT_FALSE(pebble::SetFPGAVolume(mcu_, channel, 1)); }));
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: GetFPGAVolumeDetect(N): unexpected value, channel = " +
                        std::to_string(channel)},
                  on_filled([&] { EXPECT_FALSE(dune::GetFPGAVolumeDetect(mcu_, channel, meter)); }));
        // Looks at the whole trace and not just at writes(), because an attempt by
        // GetFPGAVolumeDetect would be a read.
        EXPECT_TRUE(boardsim::trace_lines().empty());
    }
    boardsim::set_i2c_nak(0x64);
    // No meter byte can come out as -7, so finding it afterwards proves that a failed read did not
    // touch the output.
    int meter[2] = {-7, -7};
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: GetFPGAVolumeDetect(N): mcu.Read failed"},
              on_filled([&] { EXPECT_FALSE(dune::GetFPGAVolumeDetect(mcu_, 0, meter)); }));
    EXPECT_EQ(-7, meter[0]);
    EXPECT_EQ(-7, meter[1]);
}

TEST_F(DunePebbleMini, AudioInputVideoInputAndProcAmp) {
    // DUNE logs slot 0 even for index 5, and PEBBLE does so for index 1. The value is logged in
    // full but stored as its low byte, so 258 leaves 2 in the register.
    EXPECT_EQ(Lines{"DEBUG[RIGMAN]: SetAudioInput: SelAudioInput[0]=2"},
              on_filled([&] { EXPECT_TRUE(dune::SetAudioInput(mcu_, 5, 2)); }));
    EXPECT_EQ(file_with({{121, {2}}}), file());
    EXPECT_EQ(Lines{"DEBUG[RIGMAN]: SetAudioInput: MICInput[0]=258"},
              on_filled([&] { EXPECT_TRUE(pebble::SetAudioInput(mcu_, 1, 258)); }));
    EXPECT_EQ(file_with({{32, {2}}}), file());

    // PEBBLE's index 1 is register 25, and 257 is cut to its low byte, 1. Unlike the audio index,
    // a video index outside the board's slots is refused below and not folded back.
    EXPECT_EQ(Lines{"DEBUG[RIGMAN]: SetVideoInput: index=1, vidsrc=257"},
              on_filled([&] { EXPECT_TRUE(pebble::SetVideoInput(mcu_, 1, 257)); }));
    EXPECT_EQ(file_with({{25, {1}}}), file());
    EXPECT_EQ(1u, on_filled([&] { EXPECT_TRUE(dune::SetVideoInput(mcu_, 0, 3)); }).size());
    EXPECT_EQ(file_with({{20, {3}}}), file());
    // DUNE has one video slot, PEBBLE two.
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetVideoInput(N): unexpected value, index = 1"},
              on_filled([&] { EXPECT_FALSE(mini::SetVideoInput(mcu_, 1, 3)); }));
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetVideoInput(N): unexpected value, index = 2"},
              on_filled([&] { EXPECT_FALSE(pebble::SetVideoInput(mcu_, 2, 3)); }));
    EXPECT_TRUE(writes().empty());

    // The four values go to consecutive registers. DUNE and MINI use the block at 21, even for
    // input 7. PEBBLE has two blocks: of the inputs tried, 2 goes to 21, while 1 and -1 go to 26.
    const struct {
        bool (*set)(HI3531ASOC_MCU&, const _board_detail_::SET_VIDEO_PROC_AMP_IN&);
        int input, offset;
    } procamps[] = {{dune::SetVideoProcAmp, 1, 21}, {mini::SetVideoProcAmp, 7, 21}, {pebble::SetVideoProcAmp, 1, 26},
                    {pebble::SetVideoProcAmp, 2, 21}, {pebble::SetVideoProcAmp, -1, 26}};
    for (const auto& c : procamps) {
        EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(c.set(mcu_, {c.input, {1, 2, 3, 4}})); }).empty());
        EXPECT_EQ(file_with({{c.offset, {1, 2, 3, 4}}}), file()) << c.input;
    }

    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ(Lines({"DEBUG[RIGMAN]: SetVideoInput: index=0, vidsrc=1", "ERROR[RIGMAN]: SetVideoInput(N): mcu.Write failed"}),
              on_filled([&] { EXPECT_FALSE(dune::SetVideoInput(mcu_, 0, 1)); }));
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetVideoProcAmp(N): mcu.Write failed"},
              on_filled([&] { EXPECT_FALSE(pebble::SetVideoProcAmp(mcu_, {0, {1, 2, 3, 4}})); }));
    EXPECT_EQ(1u, on_filled([&] { EXPECT_FALSE(mini::SetAudioInput(mcu_, 0, 1)); }).size()) << "no error line";
}

TEST_F(DunePebbleMini, KeyStatusIsTheEightKeyBytes) {
    boardsim::seed_mcu_registers(12, {1, 2, 3, 4, 5, 6, 7, 8, 9});
    for (auto get : {dune::GetKeyStatus, mini::GetKeyStatus, pebble::GetKeyStatus}) {
        // One byte longer than the eight keys. If a read ran on into register 20, the 9 seeded
        // there would replace the last 0xFF.
        uint8_t keys[9];
        memset(keys, 0xFF, sizeof keys);
        EXPECT_TRUE(rigman_lines(logged([&] { EXPECT_TRUE(get(mcu_, keys)); })).empty());
        EXPECT_EQ((Bytes{1, 2, 3, 4, 5, 6, 7, 8, 0xFF}), Bytes(keys, keys + 9));
    }
    boardsim::set_i2c_nak(0x64);
    uint8_t keys[8] = {};
    EXPECT_TRUE(rigman_lines(logged([&] { EXPECT_FALSE(dune::GetKeyStatus(mcu_, keys)); })).empty());
}

TEST_F(DunePebbleMini, NoiseGateBytesStayInTheirField) {
    // The mode ends up in the low two bits: 2 gives 2, 9 is held to 3, and -2 gives 2. The level
    // decides the bits above: level 7 gives 0xF8, so with mode 9 the byte is 251, and level 8
    // gives 0xC0, so with mode 3 it is 195. Level 0 leaves those bits clear.
    const struct {
        bool (*set)(HI3531ASOC_MCU&, int, int, int);
        int channel, level, mode, offset;
        uint8_t sent;
    } cases[] = {
        {dune::SetNoiseGate, 0, 0, 2, 122, 2},     {dune::SetNoiseGate, 0, 1, 0, 122, 224},
        {pebble::SetNoiseGate, 0, 8, 3, 82, 195},  {pebble::SetNoiseGate, 1, 7, 9, 83, 251},
        {pebble::SetNoiseGate, 1, 15, -2, 83, 0xDA},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(c.set(mcu_, c.channel, c.level, c.mode)); }).empty());
        EXPECT_EQ(file_with({{c.offset, {c.sent}}}), file()) << c.offset;
    }
    // DUNE's register 123 is the horizontal position.
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetNoiseGate(N): unexpected value, channel = 1"},
              on_filled([&] { EXPECT_FALSE(dune::SetNoiseGate(mcu_, 1, 1, 1)); }));
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetNoiseGate(N): unexpected value, channel = 2"},
              on_filled([&] { EXPECT_FALSE(pebble::SetNoiseGate(mcu_, 2, 1, 1)); }));
    EXPECT_TRUE(writes().empty());
}

TEST_F(DunePebbleMini, AnalogVideoShiftsOfEachType) {
    // Type 0 writes registers 124 and 125, type 1 writes 126 and 127, and type 2 writes only the
    // horizontal byte, to 123. Types 3 and 0xFF succeed without a write or a log line. Values are
    // cut to a byte, so 0x134 goes out as 0x34.
    const struct {
        uint8_t type;
        int h, v;
        Lines log;
        std::initializer_list<Field> fields;
    } cases[] = {
        {0, 0x134, 0x56, {"DEBUG[RIGMAN]: VGAHShift = 0x34; VGAVShift = 0x56"}, {{124, {0x34, 0x56}}}},
        {1, -1, 0x80, {"DEBUG[RIGMAN]: YUVHShift = 0xFF; YUVVShift = 0x80"}, {{126, {0xFF, 0x80}}}},
        {2, 7, 9, {}, {{123, {7}}}},
        {3, 7, 9, {}, {}},
        {0xFF, 7, 9, {}, {}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.log, on_filled([&] { EXPECT_TRUE(dune::SetAnalogVideoShift(mcu_, c.type, c.h, c.v)); }));
        EXPECT_EQ(file_with(c.fields), file()) << (int)c.type;
    }
    // The horizontal byte goes first: a failed second write leaves the vertical one out.
    const Lines first_only = {"DEBUG[RIGMAN]: VGAHShift = 0x1; VGAVShift = 0x2",
                              "ERROR[RIGMAN]: SetAnalogVideoShift(N): mcu.Write failed"};
    // Only the second transfer fails, so register 124 has already changed when the call returns
    // false; the first byte is not taken back.
    boardsim::set_i2c_nak(0x64, 2);
    EXPECT_EQ(first_only, on_filled([&] { EXPECT_FALSE(dune::SetAnalogVideoShift(mcu_, 0, 1, 2)); }));
    EXPECT_EQ(file_with({{124, {1}}}), file());
    boardsim::clear_i2c_faults(0x64);
    // A failed first write ends it.
    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ(Lines({"DEBUG[RIGMAN]: YUVHShift = 0x1; YUVVShift = 0x2",
                     "ERROR[RIGMAN]: SetAnalogVideoShift(N): mcu.Write failed"}),
              on_filled([&] { EXPECT_FALSE(dune::SetAnalogVideoShift(mcu_, 1, 1, 2)); }));
    EXPECT_EQ(1u, writes().size()) << "no second write";
}

// A record as the register file holds it.
Bytes record(uint16_t height, uint16_t width, uint8_t fps, uint8_t flags) {
    // Sizes are stored low byte first: a height of 540 is 0x021C and becomes 1C 02. A record is
    // six bytes long.
    return {(uint8_t)height, (uint8_t)(height >> 8), (uint8_t)width, (uint8_t)(width >> 8), fps, flags};
}

TEST_F(DunePebbleMini, FormatsOfTheHdmiAndSdiInputs) {
    // The two records fill registers 0 to 11, just below the key bytes at 12. The first comes out
    // as input 2 and the second as input 6, both with the height doubled: 540 becomes 1080 and 240
    // becomes 480.
    Bytes block = record(540, 1920, 60, 0x0B);
    const Bytes sdi = record(240, 1440, 60, 0x03);
    block.insert(block.end(), sdi.begin(), sdi.end());
    boardsim::seed_mcu_registers(0, block);
    for (auto read : {dune::OnGetAllFormats, mini::OnGetAllFormats, pebble::OnGetAllFormats}) {
        std::vector<TARNInputFormat> formats;
        EXPECT_TRUE(read(mcu_, formats));
        ASSERT_EQ(2u, formats.size());
        EXPECT_EQ(2, formats[0].nVideoInput);
        EXPECT_EQ(6, formats[1].nVideoInput);
        EXPECT_EQ(1080u, formats[0].nHeight);
        EXPECT_EQ(0u, formats[0].nExtraFlag) << "no status flag on these boards";
        EXPECT_EQ(1440u, formats[1].nWidth);
        EXPECT_EQ(480u, formats[1].nHeight);
        EXPECT_EQ(60 * 1000.0 / 1001.0, formats[1].dFrameRate) << "1440x240 is in R3";
        EXPECT_EQ(48000u, formats[1].nSampleRate);
    }
    boardsim::set_i2c_nak(0x64);
    // Three entries put in beforehand show that a failed read leaves the caller's list as it was,
    // neither cleared nor extended.
    std::vector<TARNInputFormat> three(3);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: OnGetAllFormats(N): mcu.Read failed"},
              rigman_lines(logged([&] { EXPECT_FALSE(pebble::OnGetAllFormats(mcu_, three)); })));
    EXPECT_EQ(3u, three.size());
}

const Bytes kFPGAStart = Bytes(9, 24);
const Bytes kKeysReset = Bytes(8, 0xFF);

TEST_F(DunePebbleMini, DuneStartUp) {
    Lines log = on_filled([&] { dune::Run(mcu_); });
    Lines expected = {"DEBUG[RIGMAN]: Reset LEDs", "DEBUG[RIGMAN]: Initialize ADCX Mixer Volume Table",
                      "DEBUG[RIGMAN]: Reset FPGA Volume"};
    // Run sets channels 0 to 8 in turn while the log names slots, so this list is DUNE's
    // channel-to-slot map read in order: channel 0 is slot 2 and channel 3 is slot 0.
    for (int slot : {2, 3, 4, 0, 1, 5, 6, 7, 8}) expected.push_back("DEBUG[RIGMAN]: FPGA_Volume[" + std::to_string(slot) + "] = 24");
    expected.insert(expected.end(), {"DEBUG[RIGMAN]: Reset Keys", "DEBUG[RIGMAN]: Reset CS42L51 Volume",
                                     "DEBUG[RIGMAN]: SetVolume(0) = 128 (Volume=0xD0 offset=89)",
                                     "DEBUG[RIGMAN]: Reset LEDs"});
    EXPECT_EQ(expected, log);
    // The LED block ends at register 88 and the codec volume sits at 89, so a block one byte too
    // long would spoil the volume. 208 is the table's entry for the start volume of 128.
    EXPECT_EQ(file_with({{12, kKeysReset}, {25, Bytes(64, 0)}, {89, {208}}, {94, kFPGAStart}}), file());
    EXPECT_EQ(0, memcmp(dune::s_NextLEDStates, dune::s_LEDStates, 64)) << "in step";
    // The flush is the last thing Run writes and takes five writes, so its first chunk is fifth
    // from the end. 0x19 is register 25. With fewer than five writes the index wraps round and
    // at() throws.
    EXPECT_EQ("i2c w 0x64 19 00 00 00 00 00 00 00 00 00 00 00 00 00 00", writes().at(writes().size() - 5))
        << "the LED block once, at the end";
    EXPECT_EQ(1u, count_prefix(writes(), "i2c w 0x64 19 "));
}

TEST_F(DunePebbleMini, PebbleStartUp) {
    Lines log = on_filled([&] { pebble::Run(mcu_); });
    Lines expected = {"DEBUG[RIGMAN]: Reset LEDs", "DEBUG[RIGMAN]: Initialize ADCX Mixer Volume Table",
                      "DEBUG[RIGMAN]: Initialize DACX Mixer Volume Table", "DEBUG[RIGMAN]: Reset FPGA Volume"};
    for (int slot : {0, 1, 7, 8, 2, 3, 4, 5, 8})
        expected.push_back("DEBUG[RIGMAN]: FPGA_Volume[" + std::to_string(slot) + "] = 24");
    expected.insert(expected.end(), {"DEBUG[RIGMAN]: Reset Keys", "DEBUG[RIGMAN]: Reset CS42L51 Volume",
                                     "DEBUG[RIGMAN]: SetVolume(0) = 128 (Volume=0x0 offset=30)",
                                     "DEBUG[RIGMAN]: Reset LEDs"});
    EXPECT_EQ(expected, log);
    Bytes fpga(9, 24);
    // Channels 3 and 8 share slot 8, so nine channels cover eight slots, and register 55 + 6 = 61
    // keeps its fill value.
    fpga[6] = kFill;  // no channel reaches slot 6
    EXPECT_EQ(file_with({{12, kKeysReset}, {30, {0}}, {34, Bytes(20, 0)}, {55, fpga}}), file());
    // Checks table entries without going through SetVolume: 148 is the byte that channel 0 sends
    // for volume 20.
    EXPECT_EQ(pebble::g_ADCXMixerVolumeTable[20], 148);
    EXPECT_EQ(pebble::g_DACXMixerVolumeTable[26], 25);
}

TEST_F(DunePebbleMini, MiniStartUpWritesItsLedsDirectly) {
    Lines log = on_filled([&] { mini::Run(mcu_); });
    Lines expected = {"DEBUG[RIGMAN]: Reset LEDs"};
    // MINI's LEDs do not wait for a tick, so Run clears them one by one through SetLED, each with
    // its own log line and its own write.
    for (int k = 0; k < 8; ++k)
        expected.push_back("DEBUG[RIGMAN]: SetLED: idx=" + std::to_string(k) + ", {0, 0, 0, 0, 0, 0, 0, 0 }");
    expected.push_back("DEBUG[RIGMAN]: Reset FPGA Volume");
    for (int slot : {2, 3, 4, 0, 1, 5, 6, 7, 8})
        expected.push_back("DEBUG[RIGMAN]: FPGA_Volume[" + std::to_string(slot) + "] = 24");
    expected.insert(expected.end(),
                    {"DEBUG[RIGMAN]: Reset Keys", "DEBUG[RIGMAN]: Reset CS42L51 Volume", "DEBUG[RIGMAN]: SetVolume(0, 128)"});
    EXPECT_EQ(expected, log);
    // Slot 0 twice (LEDs 6 and 7), slot 7 never.
    EXPECT_EQ(2u, count_prefix(writes(), "i2c w 0x64 19 "));
    // Slots 0 to 6 are 56 bytes, registers 25 to 80, and 81 to 88 keep the fill value. The codec
    // register holds 128 itself, since MINI sends the volume without a table.
    EXPECT_EQ(file_with({{12, kKeysReset}, {25, Bytes(56, 0)}, {89, {128}}, {94, kFPGAStart}}), file());
}

TEST_F(DunePebbleMini, StartUpGoesOnWhenTheMcuFails) {
    boardsim::set_i2c_nak(0x64);
    for (void (*run)(HI3531ASOC_MCU&) : {dune::Run, pebble::Run, mini::Run}) {
        // Run returns nothing, so the log is the only sign of a failed step. The NAK stays set for
        // all three boards, and each has to go on to its remaining steps for the count below to
        // come out.
        Lines log = on_filled([&] { run(mcu_); });
        size_t failures = count_prefix(log, "ERROR[RIGMAN]");
        // Nine FPGA volumes and the codec volume; then the LED flush (DUNE,
        // PEBBLE) or the eight LED writes, which log nothing (MINI).
        EXPECT_EQ(10u + (run == mini::Run ? 0u : 1u), failures) << ::testing::PrintToString(log);
        EXPECT_EQ(0u, count_prefix(log, "ERROR[RIGMAN]: Run")) << "the key reset is silent";
    }
}

}  // namespace

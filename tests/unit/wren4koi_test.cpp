// The KOI board packages, checked in the simulated MCU's register file.
#include "WREN4KOI.h"

#include <cstdlib>
#include <cstring>
#include <functional>

#include "package_test.h"

namespace {

namespace base = _wren4koi_detail_;
namespace v12 = _wren4koi_v12_detail_;
namespace v20 = _wren4koi_v20_detail_;

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;
using Changes = RegisterChanges;

// The three revisions' operations that take their revision's row.
struct Koi {
    // The name goes into failure messages, so a failing table row says which revision it was run
    // on.
    const char* name;
    void (*run)(HI3531ASOC_MCU&);
    void (*stop)();
    bool (*formats)(HI3531ASOC_MCU&, std::vector<TARNInputFormat>&);
    bool (*volume)(HI3531ASOC_MCU&, const base::SET_VOLUME_IN&);
    bool (*mic)(HI3531ASOC_MCU&, const base::SET_MIC_INPUT_IN&);
    // This member and all_volumes are both initialised from the overloaded
    // SetAudioMixerSourceVolume; the parameter list written here is what picks the overload.
    bool (*source_volume)(HI3531ASOC_MCU&, int, int);
    bool (*all_volumes)(HI3531ASOC_MCU&, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE&);
    bool (*fpga_volume)(HI3531ASOC_MCU&, int, int);
    bool (*fpga_detect)(HI3531ASOC_MCU&, int, int*);
};
// The initialisers are positional and must keep the order of Koi's members. V12 and V20 fit the
// same pointer types because their SetVolume and SetMICInput accept the base revision's argument
// structures.
const Koi kBase = {"WREN4KOI",
                   base::Run,
                   base::Stop,
                   base::OnGetAllFormats,
                   base::SetVolume,
                   base::SetMICInput,
                   base::SetAudioMixerSourceVolume,
                   base::SetAudioMixerSourceVolume,
                   base::SetFPGAVolume,
                   base::GetFPGAVolumeDetect};
const Koi kV12 = {"WREN4KOI_V12",
                  v12::Run,
                  v12::Stop,
                  v12::OnGetAllFormats,
                  v12::SetVolume,
                  v12::SetMICInput,
                  v12::SetAudioMixerSourceVolume,
                  v12::SetAudioMixerSourceVolume,
                  v12::SetFPGAVolume,
                  v12::GetFPGAVolumeDetect};
const Koi kV20 = {"WREN4KOI_V20",
                  v20::Run,
                  v20::Stop,
                  v20::OnGetAllFormats,
                  v20::SetVolume,
                  v20::SetMICInput,
                  v20::SetAudioMixerSourceVolume,
                  v20::SetAudioMixerSourceVolume,
                  v20::SetFPGAVolume,
                  v20::GetFPGAVolumeDetect};

// Start-up depends on environment variables, and the volume tables it makes outlive Run. The
// fixture therefore resets both around a test: the variables in SetUp, the tables in TearDown.
class Wren4Koi : public PackageTest {
protected:
    void SetUp() override {
        PackageTest::SetUp();
        // The start-up tests call setenv and leave the variable set, so clearing here keeps one
        // test's value, or the shell's, out of the next. With none set the tests expect volume 128
        // and an output of 1920x1080 at 60, scan type 0.
        for (const char* name : {"TARN_CS42L51_VOLUME_0", "TARN_CS42L51_VOLUME_1", "TARN_VO1_WIDTH", "TARN_VO1_HEIGHT",
                                 "TARN_VO1_FPS", "TARN_VO1_SCANTYPE"})
            unsetenv(name);
    }
    void TearDown() override {
        // The three revisions are stopped whichever of them ran, so Stop has to accept a package
        // that was not started, or one a test has already stopped, as BaseStartUp does.
        for (const Koi* k : {&kBase, &kV12, &kV20}) k->stop();
        PackageTest::TearDown();
    }

    // The board's packages run, their log and traffic put aside.
    void run_all() {
        logged([&] {
            // The revisions do not overwrite each other's tables: after this loop volume 128 on
            // channel 0 still gives 45 on V12 and 0 on V20.
            for (const Koi* k : {&kBase, &kV12, &kV20}) k->run(mcu_);
        });
    }
    static Changes changes() { return mcu_register_changes(); }
};

// Expected log line of a codec volume write. The requested volume is in decimal, the byte taken
// from the table in hex, and the offset is the register, 76 for channel 0 and 77 for channel 1.
std::string volume_line(int channel, int volume, int sent) {
    char line[96];
    snprintf(line, sizeof line, "DEBUG[RIGMAN]: SetVolume(%d) = %d (Volume=0x%X offset=%d)", channel, volume, sent,
             76 + channel);
    return line;
}

TEST_F(Wren4Koi, VolumeChannelsThroughTheRevisionsTables) {
    // No table before Run: what would use one is refused before it writes.
    TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE property = {};
    // The calls differ in function, overload and arguments, so each is wrapped in a std::function,
    // with the name expected in its error line beside it.
    const struct {
        std::function<bool()> call;
        const char* where;
    } before_run[] = {
        {[&] { return base::SetVolume(mcu_, {0, 1}); }, "SetVolume"},
        {[&] { return v20::SetAudioMixerSourceVolume(mcu_, 4, 200); }, "SetAudioMixerSourceVolume"},
        {[&] { return v12::SetAudioMixerSourceVolume(mcu_, property); }, "SetAudioMixerSourceVolume"},
    };
    // This loop has to come before run_all, because once the tables exist the same calls would
    // succeed.
    for (const auto& c : before_run) {
        EXPECT_EQ(Lines{std::string("ERROR[RIGMAN]: ") + c.where + "(N): unexpected value, volume table = NULL"},
                  on_filled([&] { EXPECT_FALSE(c.call()); }));
        EXPECT_EQ(0u, transfers()) << c.where;
    }
    run_all();
    // An even index uses table 0 and an odd one table 1. Table D scales to 91: 128 x 91 / 255 =
    // 45. Table A sends 128 + volume below 128 (127 gives 255) and starts again from 0 at 128,
    // reaching 24 at 255. Table C is flat at both ends: 0, 24 and 25 send 25, while 152, 153 and
    // 200 send 24.
    const struct {
        const Koi* koi;
        int index;
        uint8_t volume, sent;
    } cases[] = {
        {&kBase, 0, 255, 91}, {&kBase, 0, 3, 1},    {&kV12, 2, 128, 45},  // table D; index 2 is channel 0
        {&kV20, 0, 0, 128},   {&kV20, 0, 127, 255}, {&kV20, 0, 128, 0},  {&kV20, 4, 255, 24},   // table A
        {&kBase, 1, 0, 25},   {&kV12, 3, 24, 25},   {&kV20, 1, 25, 25},  {&kBase, 1, 152, 24},  // table C
        {&kV12, 1, 153, 24},  {&kV20, 5, 200, 24},
    };
    for (const auto& c : cases) {
        // The index is reduced by parity, so V20's index 5 is logged as channel 1 and written to
        // register 77.
        const int channel = c.index % 2;
        EXPECT_EQ(Lines{volume_line(channel, c.volume, c.sent)}, on_filled([&] {
                      EXPECT_TRUE(c.koi->volume(mcu_, {c.index, c.volume}));
                  }));
        // The whole map is compared, so a write to a second register fails the row as well as a
        // wrong byte.
        EXPECT_EQ((Changes{{76 + channel, c.sent}}), changes()) << c.koi->name << " " << c.index << " " << +c.volume;
    }
    // A negative index would fall outside the two volume registers.
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetVolume(N): unexpected value, channel = -1"}, on_filled([&] {
                  EXPECT_FALSE(v20::SetVolume(mcu_, {-1, 0}));
              }));
    EXPECT_EQ(0u, transfers());
    boardsim::set_i2c_nak(0x64);
    // The volume line is logged before the write is tried, so it appears even though the write
    // fails. Table D maps 0 to 0.
    EXPECT_EQ((Lines{volume_line(0, 0, 0), "ERROR[RIGMAN]: SetVolume(N): mcu.Write failed"}), on_filled([&] {
                  EXPECT_FALSE(base::SetVolume(mcu_, {0, 0}));
              }));
}

TEST_F(Wren4Koi, MixerSourceFourAlsoDrivesCodecChannelZero) {
    run_all();
    // The source is masked with 7 and the volume cut to a byte, so 0x107 becomes 7. Sources 0 and
    // 1 sit in swapped slots, 81 and 80. Source 4 stores the raw volume in 84 and then sends the
    // table 0 value to codec register 76.
    const struct {
        int source, volume;
        Changes changes;
    } cases[] = {
        {4, 200, {{84, 200}, {76, 71}}},  // table D: 91 x 200 / 255
        {0, 7, {{81, 7}}},
        {1, 0x107, {{80, 7}}},
        {9, 5, {{80, 5}}},            // acts as source 1
        {-4, 9, {{84, 9}, {76, 3}}},  // & 7: source 4
        {7, 1, {{87, 1}}},
    };
    for (const auto& c : cases) {
        // The log is not compared here, so the registers are filled by hand to give changes() a
        // known start for the row.
        fill_mcu_registers();
        logged([&] { EXPECT_TRUE(base::SetAudioMixerSourceVolume(mcu_, c.source, c.volume)); });
        EXPECT_EQ(c.changes, changes()) << c.source;
    }
    // A failed slot write stops before the codec.
    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetAudioMixerSourceVolume(N): mcu.Write failed"},
              on_filled([&] { EXPECT_FALSE(v20::SetAudioMixerSourceVolume(mcu_, 4, 1)); }));
    // Source 4 normally makes two writes, so a single transfer shows that the codec write was not
    // tried.
    EXPECT_EQ(1u, transfers());
}

TEST_F(Wren4Koi, MixerPropertyMapsSourceFourThroughTableZero) {
    run_all();
    TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE property;
    // The sixteen entries get distinct values so that a swapped slot shows up. Only the first
    // eight are sent; 18 to 25 must appear nowhere.
    for (int k = 0; k < 16; ++k) property.volume[k] = 10 + k;
    const struct {
        const Koi* koi;
        // Table D gives 14 x 91 / 255 = 4 after truncation, table A gives 128 + 14 = 142.
        uint8_t t;  // table 0 at volume 14
    } cases[] = {{&kBase, 4}, {&kV20, 142}};
    for (const auto& c : cases) {
        char mixer[128];
        // The first four sources are swapped in pairs, so source 1 (11) comes first. Slot 4 holds
        // the table value here, whereas the single-source call stores the raw volume there.
        snprintf(mixer, sizeof mixer,
                 "DEBUG[RIGMAN]: Write AudioMixerVolume = [ 11 10 13 12 %d 15 16 17 ] offset=80 size=8", c.t);
        // The codec line shows volume 14, not the converted value, so the table is applied once. A
        // second pass through table D would turn 4 into 1.
        EXPECT_EQ((Lines{mixer, volume_line(0, 14, c.t)}),
                  on_filled([&] { EXPECT_TRUE(c.koi->all_volumes(mcu_, property)); }));
        EXPECT_EQ((Changes{{80, 11}, {81, 10}, {82, 13}, {83, 12}, {84, c.t}, {85, 15}, {86, 16}, {87, 17}, {76, c.t}}),
                  changes());
    }
}

TEST_F(Wren4Koi, OutputRateCodeAndItsLines) {
    // The rows sit on both sides of the limits: above 50 is code 0, 31 to 50 is 1, 26 to 30 is 2,
    // and 25 or less is 3, zero and negative rates included.
    const struct {
        int fps;
        uint8_t code;
    } cases[] = {{60, 0}, {51, 0}, {50, 1}, {31, 1}, {30, 2}, {26, 2}, {25, 3}, {0, 3}, {-5, 3}};
    for (const auto& c : cases) {
        EXPECT_EQ(Lines{"DEBUG[RIGMAN]: SDI VO FPS = " + std::to_string(c.fps)},
                  on_filled([&] { EXPECT_TRUE(v20::SetSDIVOFPS(mcu_, c.fps)); }));
        EXPECT_EQ((Changes{{79, c.code}}), changes()) << c.fps;
        // Pin 0 goes low whatever the rate; pin 1 is high for codes 0 and 1, the rates above 30,
        // and low for the slower ones.
        const Lines lines = {"mcu line 0x91 0 0", std::string("mcu line 0x91 1 ") + (c.code <= 1 ? "1" : "0")};
        EXPECT_EQ(lines, mcu_lines()) << c.fps;
    }
    // No line moves when the code did not reach the MCU; a failed line does not count.
    boardsim::set_i2c_nak(0x64);
    // Address 0x64 takes the register writes and 0x66 the line changes. Failing them one at a time
    // shows which of the two decides the return value.
    on_filled([&] { EXPECT_FALSE(base::SetSDIVOFPS(mcu_, 30)); });
    EXPECT_TRUE(mcu_lines().empty());
    boardsim::clear_i2c_faults(0x64);
    boardsim::set_i2c_nak(0x66);
    // The lines cannot move now, yet the call returns true, because its result follows the write
    // of register 79 alone.
    on_filled([&] { EXPECT_TRUE(base::SetSDIVOFPS(mcu_, 30)); });
    EXPECT_EQ((Changes{{79, 2}}), changes());
}

TEST_F(Wren4Koi, OutputModeByExactFormat) {
    // A mode is found only when width, height, rate and scan type all match: 1920x1080 at 50 is
    // code 1 with scan type 0 and code 8 with scan type 1. 720p at 50 with scan type 1 matches
    // nothing and falls back to 0.
    const struct {
        int width, height, fps, scan;
        uint8_t code;
    } cases[] = {
        {1920, 1080, 50, 0, 1}, {1920, 1080, 30, 0, 2}, {1920, 1080, 25, 0, 3}, {640, 480, 60, 0, 4},
        {1280, 720, 60, 0, 5},  {1280, 720, 50, 0, 6},  {1920, 1080, 60, 1, 7}, {1920, 1080, 50, 1, 8},
        {1920, 1080, 60, 0, 0}, {720, 576, 50, 0, 0},   {1280, 720, 50, 1, 0},
    };
    for (const auto& c : cases) {
        char head[96];
        snprintf(head, sizeof head, "DEBUG[RIGMAN]: HDMI/SDI VO1 w = %d, h = %d, fps = %d, scantype = %d", c.width,
                 c.height, c.fps, c.scan);
        Lines expected = {head};
        // Code 0 is both 1080p60 and the fallback, so a real 1080p60 request logs the default line
        // too.
        if (c.code == 0) expected.push_back("DEBUG[RIGMAN]: default output 1080P60");
        EXPECT_EQ(expected,
                  on_filled([&] { EXPECT_TRUE(v12::SetVideoOutMode(mcu_, c.width, c.height, c.fps, c.scan)); }));
        EXPECT_EQ((Changes{{79, c.code}}), changes());
        // Unlike SetSDIVOFPS, which writes the same register 79, this call moves no MCU line.
        EXPECT_TRUE(mcu_lines().empty());
    }
}

TEST_F(Wren4Koi, MicrophoneInputsOnlyOnV20) {
    // The refusal happens before any transfer, so registers 88 and 89 are not touched on these two
    // revisions.
    for (const Koi* koi : {&kBase, &kV12}) {
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetMICInput(N): NOT SUPPORTED"}, on_filled([&] {
                      EXPECT_FALSE(koi->mic(mcu_, {0, 1}));
                  }));
        EXPECT_EQ(0u, transfers());
    }
    // Channel 3 is reduced to 1 and lands in register 89. The value is passed on as it is, so 7 is
    // not turned into 1.
    const struct {
        int channel;
        uint8_t value;
    } cases[] = {{0, 1}, {1, 0}, {3, 7}};
    for (const auto& c : cases) {
        EXPECT_EQ(
            Lines{"DEBUG[RIGMAN]: SetMICInput(" + std::to_string(c.channel % 2) + ") = " + std::to_string(c.value)},
            on_filled([&] {
                EXPECT_TRUE(v20::SetMICInput(mcu_, {c.channel, c.value}));
            }));
        EXPECT_EQ((Changes{{88 + c.channel % 2, c.value}}), changes());
    }
    // -3 % 2 is -1, which would reach register 87, the mixer slot of source 7.
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetMICInput(N): unexpected value, channel = -3"}, on_filled([&] {
                  EXPECT_FALSE(v20::SetMICInput(mcu_, {-3, 1}));
              }));
    EXPECT_EQ(0u, transfers());
}

TEST_F(Wren4Koi, FPGAVolumeAndMeterThroughTheSlotMap) {
    // Channels wrap at six, and the slots start at register 91. Base and V12 use the remainder as
    // the slot, so 7 gives 1 and register 92. V20 sends it through a map first: 0 goes to slot 3,
    // 2 to 0 and 3 to 1, while 4 and 5 stay. Volume 300 is cut to 44; -1 is logged as -1 but sent
    // as 0xFF.
    const struct {
        const Koi* koi;
        int channel, volume;
        std::string line;
        int offset;
        uint8_t sent;
    } volumes[] = {
        {&kBase, 7, 300, "FPGA_Volume[1] = 44", 92, 44},
        {&kV12, 5, -1, "FPGA_Volume[5] = -1", 96, 0xFF},
        {&kV20, 0, 24, "FPGA_Volume[0] = 24", 94, 24},  // the line shows the channel, the slot is 3
        {&kV20, 9, 1, "FPGA_Volume[3] = 1", 92, 1},
        {&kV20, 4, 5, "FPGA_Volume[4] = 5", 95, 5},
        {&kV20, 5, 6, "FPGA_Volume[5] = 6", 96, 6},
    };
    for (const auto& c : volumes) {
        EXPECT_EQ(Lines{"DEBUG[RIGMAN]: " + c.line},
                  on_filled([&] { EXPECT_TRUE(c.koi->fpga_volume(mcu_, c.channel, c.volume)); }));
        EXPECT_EQ((Changes{{c.offset, c.sent}}), changes());
    }

    Bytes meters;
    // Two meter bytes for each of the six slots, in registers 97 to 108. Their values run from
    // 200, so a reading tells which slot it came from.
    for (int i = 0; i < 12; ++i) meters.push_back(static_cast<uint8_t>(200 + i));
    const struct {
        const Koi* koi;
        // V20's channel 6 wraps to 0 and maps to slot 3, so the bytes expected are 206 and 207.
        int channel, slot;
    } detects[] = {{&kBase, 6, 0}, {&kV20, 6, 3}, {&kV12, 11, 5}, {&kV20, 2, 0}};
    for (const auto& c : detects) {
        boardsim::seed_mcu_registers(97, meters);
        // -7 cannot come from a register byte, so it shows whether the call stored anything.
        int out[2] = {-7, -7};
        const int first = 200 + 2 * c.slot;
        // The meter line names the slot, while the volume line above names the channel.
        EXPECT_EQ(Lines{"DEBUG[RIGMAN]: FPGA_Volume_Detect[" + std::to_string(c.slot) + "] = (" +
                        std::to_string(first) + "," + std::to_string(first + 1) + ")"},
                  rigman_lines(logged([&] { EXPECT_TRUE(c.koi->fpga_detect(mcu_, c.channel, out)); })));
        EXPECT_EQ(first, out[0]);
        EXPECT_EQ(first + 1, out[1]);
    }

    // Negative channels would reach past the FPGA registers.
    int out[2] = {-7, -7};
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetFPGAVolume(N): unexpected value, channel = -1"},
              on_filled([&] { EXPECT_FALSE(v20::SetFPGAVolume(mcu_, -1, 1)); }));
    // -6 % 6 is 0, a valid slot, so this row shows that the check is made on the channel itself
    // and not on the remainder.
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: GetFPGAVolumeDetect(N): unexpected value, channel = -6"},
              on_filled([&] { EXPECT_FALSE(base::GetFPGAVolumeDetect(mcu_, -6, out)); }));
    EXPECT_EQ(0u, transfers());
    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: GetFPGAVolumeDetect(N): mcu.Read failed"},
              on_filled([&] { EXPECT_FALSE(v12::GetFPGAVolumeDetect(mcu_, 0, out)); }));
    // A failed read leaves the caller's array as it was.
    EXPECT_EQ(-7, out[0]);
}

TEST_F(Wren4Koi, DetectIntervalLEDsAndProcAmp) {
    boardsim::seed_mcu_registers(90, {33});
    int interval = -7;
    EXPECT_EQ(Lines{"DEBUG[RIGMAN]: FPGA_Detect_Interval = 33"},
              rigman_lines(logged([&] { EXPECT_TRUE(base::GetFPGADetectInterval(mcu_, &interval)); })));
    EXPECT_EQ(33, interval);
    // The setter logs nothing and keeps the low byte, so 0x105 is stored as 5.
    EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(v20::SetFPGADetectInterval(mcu_, 0x105)); }).empty());
    EXPECT_EQ((Changes{{90, 5}}), changes());

    // An LED takes four registers from 44 on, so LED 7 starts at 44 + 4 x 7 = 72. This overload is
    // silent; the one taking the property logs its values.
    EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(v12::SetLED(mcu_, 7, v12::LED{{1, 2, 3, 4}})); }).empty());
    EXPECT_EQ((Changes{{72, 1}, {73, 2}, {74, 3}, {75, 4}}), changes());
    EXPECT_EQ(Lines{"DEBUG[RIGMAN]: LED[2] = [5,6,7,8]"}, on_filled([&] {
                  base::SetLED(mcu_, TARN_PROPERTY_LED_VALUE{2, {5, 6, 7, 8}});
              }));
    EXPECT_EQ((Changes{{52, 5}, {53, 6}, {54, 7}, {55, 8}}), changes());
    // LED 8 would be the volumes: refused, nothing sent.
    for (int index : {8, -1}) {
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetLED(N): unexpected value, index = " + std::to_string(index)}, on_filled([&] {
                      EXPECT_FALSE(v20::SetLED(mcu_, index, v20::LED{{1, 2, 3, 4}}));
                  }));
        EXPECT_EQ(0u, transfers());
    }
    boardsim::set_i2c_nak(0x64);
    // With no log line from this overload, the false result is the only sign of the failed write.
    EXPECT_TRUE(on_filled([&] { EXPECT_FALSE(base::SetLED(mcu_, 0, base::LED{{1, 2, 3, 4}})); }).empty());
    boardsim::clear_i2c_faults(0x64);

    for (int input : {1, 5, -1}) {
        EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(v20::SetVideoProcAmp(mcu_, {input, {1, 2, 3, 4}})); }).empty());
        // The input is masked with 3, so 5 acts as 1 and -1 as 3. Inputs are five registers apart
        // but only four bytes are written, leaving the source byte between them alone.
        const int at = 25 + 5 * (input & 3);
        EXPECT_EQ((Changes{{at, 1}, {at + 1, 2}, {at + 2, 3}, {at + 3, 4}}), changes()) << input;
    }
}

// Packs one six-byte input record with the low byte first: height 540 (0x021C) becomes 0x1C, 0x02.
Bytes record(uint16_t height, uint16_t width, uint8_t fps, uint8_t flags) {
    return {(uint8_t)height, (uint8_t)(height >> 8), (uint8_t)width, (uint8_t)(width >> 8), fps, flags};
}

TEST_F(Wren4Koi, InputsReadTheRevisionsRecords) {
    Bytes block;
    const uint16_t widths[] = {1920, 1280, 720, 640};
    for (int k = 0; k < 4; ++k) {
        // Flag bit 0 marks an interlaced record, whose height is that of one field: 540 is
        // reported as 1080.
        Bytes r = k == 0 ? record(540, 1920, 60, 0x03) : record(480, widths[k], 30, 0x02);
        block.insert(block.end(), r.begin(), r.end());
    }
    boardsim::seed_mcu_registers(0, block);
    const struct {
        const Koi* koi;
        // Base and V12 give input i record i. V20 reorders them: inputs 0 to 3 read records 3, 2,
        // 0 and 1.
        unsigned widths[4];
    } cases[] = {{&kBase, {1920, 1280, 720, 640}}, {&kV12, {1920, 1280, 720, 640}}, {&kV20, {640, 720, 1920, 1280}}};
    for (const auto& c : cases) {
        std::vector<TARNInputFormat> formats;
        EXPECT_TRUE(c.koi->formats(mcu_, formats));
        ASSERT_EQ(4u, formats.size());
        for (int i = 0; i < 4; ++i) {
            SCOPED_TRACE(std::string(c.koi->name) + " input " + std::to_string(i));
            EXPECT_EQ(2, formats[i].nVideoInput);
            EXPECT_EQ(c.widths[i], formats[i].nWidth);
            // Only the 1920 record was seeded as interlaced, so the width is enough to tell which
            // height and rate to expect.
            const bool interlaced = c.widths[i] == 1920;
            EXPECT_EQ(interlaced ? 1080u : 480u, formats[i].nHeight);
            // 720x480 is in the list, 640x480 and 1280x480 are not.
            const double rate = interlaced ? 60 * 1000.0 / 1001.0 : c.widths[i] == 720 ? 30 * 1000.0 / 1001.0 : 30.0;
            // The doubles are compared exactly, so the expected rate is written as one
            // multiplication and one division, not as a rounded 59.94.
            EXPECT_EQ(rate, formats[i].dFrameRate);
            EXPECT_EQ(48000u, formats[i].nSampleRate);
        }
    }
    std::vector<TARNInputFormat> formats(7);
    // The pattern in seven entries, more than the four inputs, makes any write to the caller's
    // vector visible after the failed read.
    memset(formats.data(), 0x5A, 7 * sizeof(TARNInputFormat));
    const std::vector<TARNInputFormat> before = formats;
    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: OnGetAllFormats(N): mcu.Read failed"},
              rigman_lines(logged([&] { EXPECT_FALSE(v20::OnGetAllFormats(mcu_, formats)); })));
    EXPECT_EQ(0, memcmp(before.data(), formats.data(), 7 * sizeof(TARNInputFormat)));
}

// Registers 24 to 43 after the ProcAmp reset: the source bytes untouched.
Changes start_up(uint8_t codec0, uint8_t codec1, uint8_t output) {
    Changes c;
    // Four bytes for each of four inputs, five registers apart: 25 to 28, 30 to 33, 35 to 38 and
    // 40 to 43.
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b) c[25 + 5 * i + b] = 0x80;
    for (int r = 44; r < 76; ++r) c[r] = 0;
    c[76] = codec0;
    c[77] = codec1;
    c[78] = 0xFF;
    c[79] = output;
    // Register 84 also gets 128 here. The callers overwrite it, because start-up sends source 4
    // through table 0.
    for (int r = 80; r < 88; ++r) c[r] = 128;
    return c;
}

// The order is that of Run. The tables are made before the mixer volumes are reset, since source 4
// needs table 0. The lines that differ between revisions come in as table and tail.
Lines start_up_log(const Lines& table, const Lines& tail, uint8_t mixer4) {
    Lines l = {"DEBUG[RIGMAN]: SetHDCPSwitch: 0", "DEBUG[RIGMAN]: Reset LED"};
    for (int i = 0; i < 8; ++i) l.push_back("DEBUG[RIGMAN]: LED[" + std::to_string(i) + "] = [0,0,0,0]");
    l.push_back("DEBUG[RIGMAN]: Reset Video ProcAmp");
    l.push_back("DEBUG[RIGMAN]: Reset Audio Mixer Mask...");
    l.push_back("DEBUG[RIGMAN]: Initialize ADCX Mixer Volume Table");
    l.insert(l.end(), table.begin(), table.end());
    l.push_back("DEBUG[RIGMAN]: Reset Audio Mixer Source Volume...");
    l.push_back("DEBUG[RIGMAN]: Write AudioMixerVolume = [ 128 128 128 128 " + std::to_string(mixer4) +
                " 128 128 128 ] offset=80 size=8");
    l.push_back(volume_line(0, 128, mixer4));
    l.push_back("DEBUG[RIGMAN]: Reset CS42L51 Volume");
    l.insert(l.end(), tail.begin(), tail.end());
    return l;
}

TEST_F(Wren4Koi, BaseStartUp) {
    // The variable may be in hex: 0x99 is 153, which table C turns into 24. Channel 0 has no
    // variable and starts at 128, which table D turns into 45.
    setenv("TARN_CS42L51_VOLUME_1", "0x99", 1);
    Lines log = on_filled([&] { base::Run(mcu_); });
    const Lines expected = start_up_log({"DEBUG[RIGMAN]: CS42L51_0 is using limited range."},
                                        {volume_line(0, 128, 45), volume_line(1, 0x99, 24),
                                         "DEBUG[RIGMAN]: Reset SDI Output", "DEBUG[RIGMAN]: SDI VO FPS = 60"},
                                        45);
    EXPECT_EQ(expected, log);
    Changes after = start_up(45, 24, 0);
    after[84] = 45;
    EXPECT_EQ(after, changes());
    // This first transfer goes to 0x66, so the register file compared above cannot show it.
    EXPECT_EQ("i2c w 0x66 E1 00", boardsim::trace_lines().at(0));
    EXPECT_EQ((Lines{"mcu line 0x91 0 0", "mcu line 0x91 1 1"}), mcu_lines());
    base::Stop();
    EXPECT_EQ(nullptr, base::g_ADCXMixerVolumeTable0);
    EXPECT_EQ(nullptr, base::g_ADCXMixerVolumeTable1);
}

TEST_F(Wren4Koi, V12StartUpSetsTheFPGAAndTheOutputModeFromTheEnvironment) {
    // Only the rate is set. Width, height and scan type keep their defaults, which makes 1920x1080
    // at 50 and mode code 1.
    setenv("TARN_VO1_FPS", "50", 1);
    Lines log = on_filled([&] { v12::Run(mcu_); });
    Lines table = {"DEBUG[RIGMAN]: CS42L51_0 is using limited range.", "DEBUG[RIGMAN]: FPGA init"};
    for (int c = 0; c < 6; ++c) table.push_back("DEBUG[RIGMAN]: FPGA_Volume[" + std::to_string(c) + "] = 23");
    const Lines expected =
        start_up_log(table,
                     {volume_line(0, 128, 45), volume_line(1, 128, 0), "DEBUG[RIGMAN]: Reset Video Output Mode",
                      "DEBUG[RIGMAN]: HDMI/SDI VO1 w = 1920, h = 1080, fps = 50, scantype = 0"},
                     45);
    EXPECT_EQ(expected, log);
    Changes after = start_up(45, 0, 1);
    after[84] = 45;
    for (int r = 91; r < 97; ++r) after[r] = 23;
    EXPECT_EQ(after, changes());
    EXPECT_TRUE(mcu_lines().empty());

    // Values that are not numbers read as 0: no such mode.
    setenv("TARN_VO1_WIDTH", "wide", 1);
    // With width 0 no row of the mode table matches, so the last two lines are the request and the
    // fallback, and register 79 ends at 0.
    log = on_filled([&] { v12::Run(mcu_); });
    EXPECT_EQ("DEBUG[RIGMAN]: HDMI/SDI VO1 w = 0, h = 1080, fps = 50, scantype = 0", log.at(log.size() - 2));
    EXPECT_EQ("DEBUG[RIGMAN]: default output 1080P60", log.back());
    EXPECT_EQ(0, boardsim::mcu_register_bytes(79, 1)[0]);
}

TEST_F(Wren4Koi, V20StartUpUsesTableA) {
    setenv("TARN_CS42L51_VOLUME_0", "3", 1);
    Lines log = on_filled([&] { v20::Run(mcu_); });
    const Lines expected = start_up_log({},
                                        {volume_line(0, 3, 131), volume_line(1, 128, 0),
                                         "DEBUG[RIGMAN]: Reset SDI Output", "DEBUG[RIGMAN]: SDI VO FPS = 60"},
                                        0);
    EXPECT_EQ(expected, log);
    // Register 76 is written twice: the mixer reset puts in table A's 0 for volume 128, then the
    // codec reset replaces it with 131 for volume 3.
    Changes after = start_up(131, 0, 0);
    after[84] = 0;  // table A at 128
    EXPECT_EQ(after, changes());
}

TEST_F(Wren4Koi, StartUpGoesOnWhenTheMCUFails) {
    boardsim::set_i2c_nak(0x64);
    boardsim::set_i2c_nak(0x66);
    Lines log = on_filled([&] { v12::Run(mcu_); });
    size_t failures = 0;
    for (const std::string& l : log) failures += l.find("mcu.Write failed") != std::string::npos;
    // HDCP, eight LEDs, four ProcAmps, mask, six FPGA volumes, mixer volumes, two codec volumes, output mode.
    EXPECT_EQ(24u, failures);
    // The tables are made without the MCU, so volume calls can work once it answers again.
    EXPECT_NE(nullptr, v12::g_ADCXMixerVolumeTable1);
}

}  // namespace

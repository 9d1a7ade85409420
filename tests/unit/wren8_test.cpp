// The WREN8 and WREN2 board packages, checked in the simulated MCU's register file.
#include "WREN8.h"

#include <cstring>

#include "WREN2.h"
#include "package_test.h"

namespace {

namespace w8 = _wren8_detail_;
namespace w8v11 = _wren8_v11_detail_;
namespace w8v12 = _wren8_v12_detail_;
namespace w2 = _wren2_v10_detail_;

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;
using Changes = RegisterChanges;

class Wren8 : public PackageTest {
protected:
    void TearDown() override {
        // V12 keeps its volume tables in globals that outlive a test, and the volume test must
        // begin without them, so the package is stopped after each test.
        w8v12::Stop();
        PackageTest::TearDown();
    }
    // Holds what the latest on_filled call wrote, not a running total: in the volume test the
    // second case expects register 94 alone, although the first wrote 96.
    static Changes changes() { return mcu_register_changes(); }
    static Changes run_of(int at, const Bytes& bytes) { return register_run(at, bytes); }
};

typedef bool (*SelectFn)(HI3531ASOC_MCU&, const w8::SET_VIDEO_INPUT_IN&);

// The register is 72 + 5 * index on WREN8 and V12, so index 3 gives 87 and index 2 gives 82. WREN8
// and V11 send five bytes, the source and then four of 0x80; V12 sends the source alone and leaves
// the bytes behind it as they were.
TEST_F(Wren8, ReceiverSelection) {
    const Bytes reset = {0x80, 0x80, 0x80, 0x80};
    const struct {
        SelectFn select;
        int index;
        uint8_t source;
        std::string line;
        Changes changes;
    } cases[] = {
        {w8::SetVideoInput, 3, 0xFF, "DEBUG[RIGMAN]: SetVideoInput: TW9910[3], 0xff",
         run_of(87, {0xFF, 0x80, 0x80, 0x80, 0x80})},
        {w8::SetVideoInput, 0, 2, "DEBUG[RIGMAN]: SetVideoInput: MST3367[0], 0x02",
         run_of(72, {2, 0x80, 0x80, 0x80, 0x80})},
        {w8v11::SetVideoInput, 1, 7, "DEBUG[RIGMAN]: SetVideoInput: MST3367[1], 0x07",
         run_of(65, {7, 0x80, 0x80, 0x80, 0x80})},
        {w8v12::SetVideoInput, 1, 5, "DEBUG[RIGMAN]: SetVideoInput: MST3367[1], 0x05", run_of(77, {5})},
        {w8v12::SetVideoInput, 2, 6, "DEBUG[RIGMAN]: SetVideoInput: TW9910[2], 0x06", run_of(82, {6})},
        // Indexes without a receiver, a negative one among them: nothing written.
        {w8v11::SetVideoInput, 2, 5, "ERROR[RIGMAN]: SetVideoInput: unknown viedo receiver, 2, 0x05", {}},
        {w8::SetVideoInput, 4, 1, "ERROR[RIGMAN]: SetVideoInput: unknown video receiver, 4, 0x01", {}},
        {w8::SetVideoInput, -1, 1, "ERROR[RIGMAN]: SetVideoInput: unknown video receiver, -1, 0x01", {}},
        {w8v11::SetVideoInput, -1, 1, "ERROR[RIGMAN]: SetVideoInput: unknown viedo receiver, -1, 0x01", {}},
        {w8v12::SetVideoInput, -1, 0x10, "ERROR[RIGMAN]: SetVideoInput: unknown video receiver, -1, 0x10", {}},
    };
    for (const auto& c : cases) {
        // An empty change list marks a refused index, for which the call must also return false.
        const bool known = !c.changes.empty();
        EXPECT_EQ(Lines{c.line}, on_filled([&] { EXPECT_EQ(known, c.select(mcu_, {c.index, c.source})); }));
        EXPECT_EQ(c.changes, changes()) << c.line;
    }
    // Index 0 is valid, so the debug line comes out before the write is tried and fails. Nothing
    // here clears the fault, so this step comes last.
    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ(
        (Lines{"DEBUG[RIGMAN]: SetVideoInput: MST3367[0], 0x01", "ERROR[RIGMAN]: SetVideoInput(N): mcu.Write failed"}),
        on_filled([&] {
            EXPECT_FALSE(w8v12::SetVideoInput(mcu_, {0, 1}));
        }));
}

// The slot is 92 + index % 5: index 7 goes to 94 and 13 to 95. The byte sent comes from a table
// and is not the volume itself, so 10 on index 4 goes out as 25.
TEST_F(Wren8, V12VolumesThroughTablesBAndC) {
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetVolume(N): unexpected value, volume table = NULL"}, on_filled([&] {
                  EXPECT_FALSE(w8v12::SetVolume(mcu_, {0, 1}));
              }))
        << "no table before Run";
    // Run builds the tables that SetVolume reads, so the refusal above has to be checked first.
    logged([&] { w8v12::Run(mcu_); });
    const struct {
        int index;
        uint8_t volume;
        int offset;
        uint8_t sent;
    } cases[] = {{4, 128, 96, 0}, {7, 0, 94, 128}, {4, 10, 96, 25}, {0, 127, 92, 255}, {13, 200, 95, 24}};
    for (const auto& c : cases) {
        EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(w8v12::SetVolume(mcu_, {c.index, c.volume})); }).empty());
        EXPECT_EQ((Changes{{c.offset, c.sent}}), changes()) << c.index;
    }
    // By the remainder rule -1 would land on 91, the last ProcAmp byte, so a negative channel must
    // be refused.
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetVolume(N): unexpected value, channel = -1"}, on_filled([&] {
                  EXPECT_FALSE(w8v12::SetVolume(mcu_, {-1, 0}));
              }));
    EXPECT_EQ(Changes{}, changes());
}

TEST_F(Wren8, V12MixerSlots) {
    // Slots follow the order of the property write below: source 0 is the eighth from 98, so 105.
    // Sources wrap at 12, which sends 12 to 105 as well. The remainder is taken unsigned: -1 is
    // 4294967295, which leaves 3, and source 3 sits at 99.
    const struct { int source, offset; } cases[] = {{0, 105}, {8, 109}, {12, 105}, {-1, 99}, {5, 101}};
    for (const auto& c : cases) {
        // Just the low byte of the volume is sent, 0x33 of 0x133.
        EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(w8v12::SetAudioMixerSourceVolume(mcu_, c.source, 0x133)); }).empty());
        EXPECT_EQ((Changes{{c.offset, 0x33}}), changes()) << c.source;
    }
    TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE property;
    // Giving source k the volume k makes the written bytes spell out the source order. Entries 12
    // to 15 have no slot and must not show up.
    for (int k = 0; k < 16; ++k) property.volume[k] = k;
    EXPECT_EQ(Lines{"DEBUG[RIGMAN]: Write AudioMixerVolume = [ 2 3 4 5 6 7 1 0 11 10 9 8 ] offset=98 size=12"},
              on_filled([&] { EXPECT_TRUE(w8v12::SetAudioMixerSourceVolume(mcu_, property)); }));
    EXPECT_EQ(run_of(98, {2, 3, 4, 5, 6, 7, 1, 0, 11, 10, 9, 8}), changes());
    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetAudioMixerSourceVolume(N): mcu.Write failed"},
              on_filled([&] { EXPECT_FALSE(w8v12::SetAudioMixerSourceVolume(mcu_, 0, 1)); }));
}

TEST_F(Wren8, ProcAmpAndOutputRateFlags) {
    for (int input : {1, 7, -1}) {
        EXPECT_TRUE(on_filled([&] { EXPECT_TRUE(w8v12::SetVideoProcAmp(mcu_, {input, {1, 2, 3, 4}})); }).empty());
        // The input is masked with 3, so 7 and -1 both use the block at 88, and input 1 the one at
        // 78. The receiver's source byte just before the block stays unchanged.
        EXPECT_EQ(run_of(73 + 5 * (input & 3), {1, 2, 3, 4}), changes()) << input;
    }
    // The flag is 1 up to 30 fps and 0 above, compared as signed, so -5 gives 1. WREN2 has it in
    // register 12, V12 in 97.
    const struct {
        int fps;
        uint8_t flag;
    } rates[] = {{30, 1}, {31, 0}, {-5, 1}, {60, 0}};
    for (const auto& r : rates) {
        const Lines line = {"DEBUG[RIGMAN]: SDI VO FPS = " + std::to_string(r.fps)};
        EXPECT_EQ(line, on_filled([&] { EXPECT_TRUE(w2::SetSDIVOFPS(mcu_, r.fps)); }));
        EXPECT_EQ((Changes{{12, r.flag}}), changes());
        EXPECT_EQ(line, on_filled([&] { w8v12::SetSDIVOFPS(mcu_, r.fps); }));
        EXPECT_EQ((Changes{{97, r.flag}}), changes());
    }
    boardsim::set_i2c_nak(0x64);
    const Lines failed = {"DEBUG[RIGMAN]: SDI VO FPS = 30", "ERROR[RIGMAN]: SetSDIVOFPS(N): mcu.Write failed"};
    EXPECT_EQ(failed, on_filled([&] { EXPECT_FALSE(w2::SetSDIVOFPS(mcu_, 30)); }));
    EXPECT_EQ(failed, on_filled([&] { w8v12::SetSDIVOFPS(mcu_, 30); }));
}

// Builds one six-byte input record: height and width low byte first, the rate, then flags with bit
// 0 for interlaced and bit 1 for fractional. A height of 1200 is 0x04B0 and goes in as 0xB0, 0x04.
Bytes record(uint16_t height, uint16_t width, uint8_t fps, uint8_t flags) {
    return {(uint8_t)height, (uint8_t)(height >> 8), (uint8_t)width, (uint8_t)(width >> 8), fps, flags};
}

TEST_F(Wren8, FormatsOfEveryInputInOrder) {
    // Record k: 1440x240 interlaced fractional at 60, but record 0 1920x1200 and record 1 720x480.
    Bytes block;
    for (int k = 0; k < 12; ++k) {
        Bytes r = k == 0   ? record(1200, 1920, 60, 0x02)
                  : k == 1 ? record(480, 720, 30, 0x02)
                           : record(240, 1440, 60, 0x03);
        block.insert(block.end(), r.begin(), r.end());
    }
    // Twelve records of six bytes fill registers 0 to 71, right up to WREN8's first receiver block
    // at 72.
    boardsim::seed_mcu_registers(0, block);
    // The rates are compared exactly, so the packages must arrive at the very same doubles, about
    // 59.94 and 29.97.
    const double k60 = 60 * 1000.0 / 1001.0, k30 = 30 * 1000.0 / 1001.0;
    // The records all carry the fractional flag, but a board applies it just for certain sizes:
    // V12 reports 720x480 as plain 30, and WREN8 reports 1440x240 as plain 60.
    const struct {
        bool (*read)(HI3531ASOC_MCU&, std::vector<TARNInputFormat>&);
        size_t inputs;
        double rate0, rate1, rate2;  // R2 and R1 have 720x480, R7 and R2 1920x1200, R7 1440x240
    } boards[] = {
        {w8::OnGetAllFormats, 12, k60, k30, 60.0},
        {w8v11::OnGetAllFormats, 10, k60, k30, 60.0},
        {w8v12::OnGetAllFormats, 12, k60, 30.0, k60},
        {w2::OnGetAllFormats, 2, 60.0, k30, 0},
    };
    for (const auto& b : boards) {
        std::vector<TARNInputFormat> f;
        EXPECT_TRUE(b.read(mcu_, f));
        ASSERT_EQ(b.inputs, f.size());
        for (const TARNInputFormat& format : f) EXPECT_EQ(6, format.nVideoInput);
        EXPECT_EQ(1920u, f[0].nWidth);
        EXPECT_EQ(b.rate0, f[0].dFrameRate);
        EXPECT_EQ(b.rate1, f[1].dFrameRate);
        // WREN2 has two inputs, so its rate2 of 0 is not compared. The 240 lines of an interlaced
        // field come back as a 480-line frame.
        if (b.inputs > 2) {
            EXPECT_EQ(b.rate2, f[2].dFrameRate);
            EXPECT_EQ(480u, f[2].nHeight);
            EXPECT_EQ(1u, f[2].bInterlaced);
        }
    }
    // WREN8_V12 reports input 9's 1440-pixel lines as 720, other inputs as they are.
    std::vector<TARNInputFormat> f;
    EXPECT_TRUE(w8v12::OnGetAllFormats(mcu_, f));
    EXPECT_EQ(1440u, f[8].nWidth);
    EXPECT_EQ(720u, f[9].nWidth);
    EXPECT_EQ(480u, f[9].nHeight);
    EXPECT_EQ(k60, f[9].dFrameRate);
    EXPECT_EQ(1440u, f[10].nWidth);

    // A failed read must leave the caller's entries alone; the 0x5A fill makes a cleared or partly
    // written one show in the byte comparison.
    std::vector<TARNInputFormat> kept(3);
    memset(kept.data(), 0x5A, 3 * sizeof(TARNInputFormat));
    const std::vector<TARNInputFormat> before = kept;
    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: OnGetAllFormats(N): mcu.Read failed"},
              rigman_lines(logged([&] { EXPECT_FALSE(w8v11::OnGetAllFormats(mcu_, kept)); })));
    EXPECT_EQ(0, memcmp(before.data(), kept.data(), 3 * sizeof(TARNInputFormat)));
}

TEST_F(Wren8, StartUps) {
    const Lines log = on_filled([&] { w8v12::Run(mcu_); });
    const Lines expected = {
        "DEBUG[RIGMAN]: Reset Video ProcAmp...",
        "DEBUG[RIGMAN]: Reset SDI Output...",
        "DEBUG[RIGMAN]: SDI VO FPS = 60",
        "DEBUG[RIGMAN]: Reset Audio Mixer Source Volume...",
        "DEBUG[RIGMAN]: Write AudioMixerVolume = [ 128 128 128 128 128 128 128 128 128 128 128 128 ] offset=98 size=12",
        "DEBUG[RIGMAN]: Initialize ADCX Mixer Volume Tables",
        "DEBUG[RIGMAN]: Reset Volume",
    };
    EXPECT_EQ(expected, log);
    Changes after = run_of(92, {0, 0, 0, 0, 0, 0});  // five volumes through B and C, the rate flag
    // Four ProcAmp blocks from 73 in steps of 5. Registers 72, 77, 82 and 87 are left out because
    // Run selects no receiver source.
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b) after[73 + 5 * i + b] = 0x80;
    for (int s = 98; s < 110; ++s) after[s] = 128;
    EXPECT_EQ(after, changes());
    // Stop has to be repeatable, since TearDown calls it again after this.
    w8v12::Stop();
    EXPECT_EQ(nullptr, w8v12::g_ADCXMixerVolumeTable0);
    EXPECT_EQ(nullptr, w8v12::g_ADCXMixerVolumeTable1);

    EXPECT_EQ(Lines{"DEBUG[RIGMAN]: SDI VO FPS = 60"}, on_filled([&] { w2::Run(mcu_); }));
    EXPECT_EQ((Changes{{12, 0}}), changes());
    EXPECT_TRUE(on_filled([&] {
                    w8::Run(mcu_);
                    w8v11::Run(mcu_);
                    w8::Stop();
                    w8v11::Stop();
                }).empty());
    EXPECT_TRUE(boardsim::trace_lines().empty());
}

}  // namespace

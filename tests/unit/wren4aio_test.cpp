// The WREN4AIO_V10 package, checked in the simulated MCU's register file
// through the daemon's MCU object, which its LED flush writes through.
#include <cstring>
#include <functional>

#include "WREN4AIO_V10.h"
#include "boardsim/backdoor.h"
#include "log_lines.h"
#include "register_changes.h"
#include "s_mcu_test.h"

namespace aio = _wren4aio_v10_detail_;
using __rigman_detail__::s_mcu;

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

// Each test starts the package itself, because some of them need the state before Run. The setters
// and the LED flush both go through the daemon's global s_mcu, so the registers the tests read
// back show the effect of either path.
class Wren4Aio : public SMcuTest {
protected:
    void SetUp() override {
        SMcuTest::SetUp();
        start_mcu();
    }
    // Stop comes here even for a test that has already called it, as StartUpState does, so Stop
    // must bear being called twice. TARN_SUBBOARD_TYPE is a global: left at 2 it would swap the
    // volume channels of whichever test runs next.
    void TearDown() override {
        logged([] { aio::Stop(); });
        TARN_SUBBOARD_TYPE = 0;
        SMcuTest::TearDown();
    }
    // f on a filled register file: its RIGMAN lines (source lines as N).
    template <typename F>
    static Lines on_filled(F f) {
        // The trace is cleared after the filling, so that whatever trace_lines() holds once f has
        // returned was caused by f. The registers are not restored afterwards, and
        // mcu_register_changes() can be asked straight away.
        fill_mcu_registers();
        boardsim::clear_trace();
        return rigman_lines(logged(f));
    }
    // Starts the package, drops its log and fills the registers again. The volume table and the
    // LED caches of the package keep their start-up state while the register file no longer shows
    // it, so a later comparison sees only what the test itself wrote.
    static void run() {
        on_filled([] { aio::Run(s_mcu); });
        fill_mcu_registers();
        boardsim::clear_trace();
    }
    // Counts trace lines that begin with "i2c ". A register write makes one such line; a register
    // read makes two, the first of them sending the register number.
    static size_t transfers() { return count_prefix(boardsim::trace_lines(), "i2c "); }
};

// Maps consecutive registers to consecutive bytes: bytes_at(54, {1, 2, 3, 4}) is 54 to 1, 55 to 2,
// 56 to 3 and 57 to 4.
RegisterChanges bytes_at(int offset, const Bytes& bytes) {
    RegisterChanges out;
    for (size_t i = 0; i < bytes.size(); ++i) out[offset + (int)i] = bytes[i];
    return out;
}

TEST_F(Wren4Aio, StartUpState) {
    Lines log = on_filled([] { aio::Run(s_mcu); });
    Lines expected = {"DEBUG[RIGMAN]: WREN4AIO_V10 Run..."};
    for (int i = 0; i < 4; ++i) expected.push_back("DEBUG[RIGMAN]: SetVideoInput: index=" + std::to_string(i) + ", vidsrc=0");
    expected.push_back("DEBUG[RIGMAN]: Reset Audio Mixer Source Volume.");
    // Four sources, all started at 128; the same value is expected below in registers 178 to 181.
    for (int s = 0; s < 4; ++s) expected.push_back("DEBUG[RIGMAN]: SetAudioMixerSourceVolume(" + std::to_string(s) + ", 128)");
    expected.push_back("DEBUG[RIGMAN]: Reset FPGA Volume");
    for (int c = 0; c < 9; ++c) expected.push_back("DEBUG[RIGMAN]: FPGA_Volume[" + std::to_string(c) + "] = 24");
    expected.push_back("DEBUG[RIGMAN]: Allocate CS42L51 Mixer Volume Table.");
    expected.push_back("DEBUG[RIGMAN]: Reset CS42L51 Volume.");
    // The number in a SetVolume line is the byte looked up in the table, not the volume asked for.
    // A 0 here therefore stands for a requested 128, as the "volume 128" case of the setter test
    // shows.
    for (int c = 0; c < 5; ++c) expected.push_back("DEBUG[RIGMAN]: SetVolume(" + std::to_string(c) + ", 0)");
    expected.push_back("DEBUG[RIGMAN]: Reset LEDs");
    EXPECT_EQ(expected, log);

    // Thirteen LEDs of eight bytes, registers 68 to 171, all dark after start-up.
    RegisterChanges state = bytes_at(68, Bytes(104, 0));
    // Video inputs sit in blocks of five registers, so the sources are at 48, 53, 58 and 63. The
    // four bytes after each source belong to the ProcAmp and must stay as they were filled.
    for (int block = 0; block < 4; ++block) state[48 + 5 * block] = 0;
    // insert() would keep an existing entry instead of replacing it. That does no harm here
    // because the ranges do not overlap: 68 to 171, 172 to 176, 178 to 181 and 184 to 192.
    for (const auto& b : bytes_at(172, Bytes(5, 0))) state.insert(b);
    for (const auto& b : bytes_at(178, Bytes(4, 128))) state.insert(b);
    for (const auto& b : bytes_at(184, Bytes(9, 24))) state.insert(b);
    // A register that is not in the map counts as unchanged, so this also proves that start-up
    // leaves the output rate at 177 and the mixer mask at 182 alone.
    EXPECT_EQ(state, mcu_register_changes());
    EXPECT_EQ(0, memcmp(aio::s_NextLEDStates, aio::s_LEDStates, 104)) << "the caches in step";
    // With both caches equal after Run, the first idle has nothing to flush and logs nothing.
    EXPECT_TRUE(on_filled([] { aio::Idle(); }).empty());

    EXPECT_EQ((Lines{"DEBUG[RIGMAN]: WREN4AIO_V10 Stop...", "DEBUG[RIGMAN]: Free CS42L51 Mixer Volume Table."}),
              on_filled([] { aio::Stop(); }));
    EXPECT_EQ(nullptr, aio::g_CS42L51VolumeTable0);
}

TEST_F(Wren4Aio, EachSetterWritesItsRegister) {
    run();
    // A register byte can never read as -1, so the start value tells an unwritten result from a
    // real one.
    int meter[2] = {-1, -1};
    // The cases pin down how arguments are folded. Volume channel 7 acts as 7 % 5 = 2, register
    // 172 + 2 = 174. Mixer source 6 acts as 2, register 180, and its volume 300 keeps the low byte
    // 44. FPGA channel 10 acts as 10 % 9 = 1, register 185. For FPGA volume -1 the log keeps the
    // sign while the register receives 0xFF.
    const struct {
        const char* name;
        std::function<bool()> call;
        RegisterChanges changes;
        Lines log;
    } cases[] = {
        {"volume 0", [] { return aio::SetVolume(s_mcu, 0, 0); }, {{172, 128}}, {"DEBUG[RIGMAN]: SetVolume(0, 128)"}},
        {"volume 127", [] { return aio::SetVolume(s_mcu, 0, 127); }, {{172, 255}}, {"DEBUG[RIGMAN]: SetVolume(0, 255)"}},
        {"volume 128", [] { return aio::SetVolume(s_mcu, 0, 128); }, {{172, 0}}, {"DEBUG[RIGMAN]: SetVolume(0, 0)"}},
        {"volume 255", [] { return aio::SetVolume(s_mcu, 0, 255); }, {{172, 24}}, {"DEBUG[RIGMAN]: SetVolume(0, 24)"}},
        {"volume channel 7", [] { return aio::SetVolume(s_mcu, 7, 200); }, {{174, 13}}, {"DEBUG[RIGMAN]: SetVolume(2, 13)"}},
        {"rate 30", [] { return aio::SetSDIVOFPS(s_mcu, 30); }, {{177, 1}}, {"DEBUG[RIGMAN]: SDI VO FPS = 30"}},
        {"rate 31", [] { return aio::SetSDIVOFPS(s_mcu, 31); }, {{177, 0}}, {"DEBUG[RIGMAN]: SDI VO FPS = 31"}},
        {"rate -5", [] { return aio::SetSDIVOFPS(s_mcu, -5); }, {{177, 1}}, {"DEBUG[RIGMAN]: SDI VO FPS = -5"}},
        {"mixer source 6", [] { return aio::SetAudioMixerSourceVolume(s_mcu, 6, 300); }, {{180, 44}},
         {"DEBUG[RIGMAN]: SetAudioMixerSourceVolume(2, 44)"}},
        {"mixer mask", [] { return aio::SetAudioMixerMask(s_mcu, 0x1A5); }, {{182, 0xA5}}, {}},
        {"audio input 5", [] { return aio::SetAudioInput(s_mcu, 5, 2); }, {{212, 2}}, {"DEBUG[RIGMAN]: SelAudioInput[1] = 2"}},
        {"fpga 10", [] { return aio::SetFPGAVolume(s_mcu, 10, 260); }, {{185, 4}}, {"DEBUG[RIGMAN]: FPGA_Volume[1] = 4"}},
        {"fpga -1", [] { return aio::SetFPGAVolume(s_mcu, 8, -1); }, {{192, 0xFF}}, {"DEBUG[RIGMAN]: FPGA_Volume[8] = -1"}},
        {"video input 3", [] { return aio::SetVideoInput(s_mcu, 3, 257); }, {{63, 1}},
         {"DEBUG[RIGMAN]: SetVideoInput: index=3, vidsrc=257"}},
        {"proc amp 5", [] { return aio::SetVideoProcAmp(s_mcu, {5, {1, 2, 3, 4}}); }, bytes_at(54, {1, 2, 3, 4}), {}},
        {"meter 10", [&] { return aio::GetFPGAVolumeDetect(s_mcu, 10, meter); }, {},
         {"DEBUG[RIGMAN]: FPGA_Volume_Detect[1] = (238,238)"}},
    };
    // Every case starts from a freshly filled register file, so the changes of one cannot hide or
    // complete those of another.
    for (const auto& c : cases) {
        EXPECT_EQ(c.log, on_filled([&] { EXPECT_TRUE(c.call()); })) << c.name;
        EXPECT_EQ(c.changes, mcu_register_changes()) << c.name;
        // The meter is the one case that reads, hence its two trace lines.
        EXPECT_EQ(c.name == std::string("meter 10") ? 2u : 1u, transfers()) << c.name << ": one field, one transfer";
    }
    // The trace still belongs to the last case, so the meter case has to stay at the end of the
    // table. 0xC3 is 195: the meters are byte pairs, slot 0 at 193 and slot 1 at 195.
    EXPECT_EQ("i2c w 0x64 C3", boardsim::trace_lines().at(0)) << "meter of slot 1 at 195";
    EXPECT_EQ(238, meter[0]);
}

// The first table runs before run() on purpose: SetVolume can only report a missing volume table
// while the package has not been started. The other entries fail on their index and do not depend
// on that.
TEST_F(Wren4Aio, IndexesOutsideTheirFieldsAreRefused) {
    int meter[2] = {-1, -1};
    const struct {
        std::function<bool()> call;
        const char* error;
    } cases[] = {
        {[] { return aio::SetVolume(s_mcu, 0, 0); }, "SetVolume(N): unexpected value, volume table = NULL"},
        {[] { return aio::SetVideoInput(s_mcu, 4, 0); }, "SetVideoInput(N): unexpected value, index = 4"},
        {[] { return aio::SetVideoInput(s_mcu, -1, 0); }, "SetVideoInput(N): unexpected value, index = -1"},
        {[] { return aio::SetAudioMixerSourceVolume(s_mcu, -2, 0); }, "SetAudioMixerSourceVolume(N): unexpected value, source = -2"},
        {[] { return aio::SetFPGAVolume(s_mcu, -1, 0); }, "SetFPGAVolume(N): unexpected value, channel = -1"},
        {[&] { return aio::GetFPGAVolumeDetect(s_mcu, -9, meter); }, "GetFPGAVolumeDetect(N): unexpected value, channel = -9"},
        {[] { return aio::SetAudioInput(s_mcu, -3, 0); }, "SetAudioInput(N): unexpected value, index = -3"},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(1u, count_prefix(on_filled([&] { EXPECT_FALSE(c.call()); }), std::string("ERROR[RIGMAN]: ") + c.error)) << c.error;
        // A refusal has to come before the bus is touched, not after a partial write.
        EXPECT_EQ(0u, transfers()) << c.error;
    }
    // From here on the table exists, so SetVolume gets as far as its range checks.
    run();
    // 0x180 has the low byte 0x80, a valid volume. It is refused all the same: the CS42L51 volume
    // is range-checked, while the mixer and FPGA volumes are cut to their low byte.
    for (int channel_volume : {-1, 256, 0x180}) {
        EXPECT_EQ(1u, count_prefix(on_filled([&] { EXPECT_FALSE(aio::SetVolume(s_mcu, 0, channel_volume)); }),
                                   "ERROR[RIGMAN]: SetVolume(N): unexpected value, volume = " + std::to_string(channel_volume)));
        EXPECT_EQ(1u, count_prefix(on_filled([&] { EXPECT_FALSE(aio::SetVolume(s_mcu, -1, 0)); }),
                                   "ERROR[RIGMAN]: SetVolume(N): unexpected value, channel = -1"));
        EXPECT_EQ(0u, transfers());
    }
    EXPECT_EQ(-1, meter[0]);
}

// The package is started once and the sub-board type is changed afterwards, so the setters must
// look at the type on each call and not remember it from Run.
TEST_F(Wren4Aio, SubBoardSwapsVolumeChannelsInPairs) {
    run();
    int meter[2];
    for (uint32_t sub : {2u, 1u, 0u}) {
        SCOPED_TRACE(sub);
        TARN_SUBBOARD_TYPE = sub;
        const bool swapped = sub == 2;
        // Row 1 exchanges 0 with 1 and 2 with 3. Channel 4 has no partner and stays at 176.
        const int volume_regs[2][5] = {{172, 173, 174, 175, 176}, {173, 172, 175, 174, 176}};
        for (int c = 0; c < 5; ++c) {
            on_filled([&] { EXPECT_TRUE(aio::SetVolume(s_mcu, c, 0)); });
            EXPECT_EQ((RegisterChanges{{volume_regs[swapped][c], 128}}), mcu_register_changes()) << c;
        }
        // The same rule over nine channels: four pairs are exchanged and channel 8 stays at 192.
        const int fpga_regs[2][9] = {{184, 185, 186, 187, 188, 189, 190, 191, 192},
                                     {185, 184, 187, 186, 189, 188, 191, 190, 192}};
        for (int c = 0; c < 9; ++c) {
            // The log names the channel that was asked for, not the register reached: with type 2,
            // channel 0 logs FPGA_Volume[0] and writes register 185.
            EXPECT_EQ(Lines{"DEBUG[RIGMAN]: FPGA_Volume[" + std::to_string(c) + "] = 9"},
                      on_filled([&] { EXPECT_TRUE(aio::SetFPGAVolume(s_mcu, c, 9)); }));
            EXPECT_EQ((RegisterChanges{{fpga_regs[swapped][c], 9}}), mcu_register_changes()) << c;
        }
        // The meter reading is never swapped.
        boardsim::seed_mcu_registers(195, {5, 6});
        on_filled([&] { EXPECT_TRUE(aio::GetFPGAVolumeDetect(s_mcu, 1, meter)); });
        EXPECT_EQ("i2c w 0x64 C3", boardsim::trace_lines().at(0));
    }
}

// Property LED k with every byte k + base.
TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN leds(uint8_t base) {
    TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN in;
    // Each LED gets a value of its own, so a misplaced one can be recognised by its bytes: in
    // leds(0x60), LED 12 is filled with 0x6C.
    for (int k = 0; k < 13; ++k) memset(in.led[k].value, base + k, 8);
    in.no_response = 0;
    return in;
}

// The 104 bytes as the board holds them. Slots 0 to 3 take the property's LEDs 0 to 3, slots 4 to
// 7 take 9 to 12, and slots 8 to 12 take 4 to 8. In slots(0x20), slot 4 is therefore 0x29.
Bytes slots(uint8_t base) {
    Bytes out;
    for (int held : {0, 1, 2, 3, 9, 10, 11, 12, 4, 5, 6, 7, 8}) out.insert(out.end(), 8, (uint8_t)(base + held));
    return out;
}

TEST_F(Wren4Aio, LEDsReachTheMCUAtTheNextIdleOnly) {
    run();
    EXPECT_TRUE(on_filled([] { EXPECT_TRUE(aio::SetLEDStatus(s_mcu, leds(0))); }).empty());
    EXPECT_EQ(0u, transfers());
    // The reordering is done when the property is set, so the cache already has the layout of the
    // registers and the flush can send it as it is.
    EXPECT_EQ(slots(0), Bytes(aio::s_NextLEDStates, aio::s_NextLEDStates + 104));

    Lines log = on_filled([] { aio::Idle(); });
    Lines expected = {"DEBUG[RIGMAN]: LED states changed...."};
    for (int s = 0; s < 13; ++s) {
        // The first byte of slot s gives the LED it holds, for example byte 32 of slot 4 is 9. The
        // log line prints five of a slot's eight bytes.
        const int k = slots(0)[8 * s];
        char line[64];
        snprintf(line, sizeof line, "DEBUG[RIGMAN]: LED[%d] = [%d,%d,%d,%d,%d]", s, k, k, k, k, k);
        expected.push_back(line);
    }
    EXPECT_EQ(expected, log);
    EXPECT_EQ(bytes_at(68, slots(0)), mcu_register_changes());
    // on_filled has just overwritten the registers, yet Idle stays silent: it compares its two
    // caches with each other and does not look at the board.
    EXPECT_TRUE(on_filled([] { aio::Idle(); }).empty()) << "in step: nothing more";
    EXPECT_EQ(0u, transfers());

    // Two settings between ticks: only the second is written.
    on_filled([] {
        aio::SetLEDStatus(s_mcu, leds(0x20));
        aio::SetLEDStatus(s_mcu, leds(0x40));
        aio::Idle();
    });
    EXPECT_EQ(bytes_at(68, slots(0x40)), mcu_register_changes());

    // A failed flush counts as done: not repeated until the wanted state changes.
    aio::SetLEDStatus(s_mcu, leds(0x60));
    // The fault is set after SetLEDStatus, which does not use the bus; only the flush in Idle can
    // run into it.
    boardsim::set_i2c_nak(0x64);
    EXPECT_EQ(1u, count_prefix(on_filled([] { aio::Idle(); }),
                               "ERROR[RIGMAN]: UpdateLEDStates(N): __rigman_detail__::s_mcu.Write failed"));
    // The bus works again before the next idle, so the silence that follows comes from the caches
    // being in step and not from the fault.
    clear_fault(0x64);
    EXPECT_TRUE(on_filled([] { aio::Idle(); }).empty());
    EXPECT_EQ(0u, transfers());
}

TEST_F(Wren4Aio, MixerPropertyWritesFourVolumesAndReadsThemBack) {
    TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE volumes;
    // The property carries sixteen volumes, but this board takes only the first four, 10 to 13.
    // The log still prints eight places, the unused ones as 0.
    for (int s = 0; s < 16; ++s) volumes.volume[s] = (uint8_t)(10 + s);
    EXPECT_EQ((Lines{"DEBUG[RIGMAN]: Write AudioMixerVolume = [ 10 11 12 13 0 0 0 0 ] offset=178 size=4",
                     "DEBUG[RIGMAN]: Read AudioMixerVolume = [ 10 11 12 13 0 0 0 0 ]"}),
              on_filled([&] { EXPECT_TRUE(aio::SetAudioMixerSourceVolume(s_mcu, volumes)); }));
    EXPECT_EQ(bytes_at(178, {10, 11, 12, 13}), mcu_register_changes());

    // The read-back is shown only: its failure leaves the result to the write.
    boardsim::set_i2c_nak(0x64, 3);
    // This fault lets the write through and hits the read-back, so the call still returns true.
    Lines log = on_filled([&] { EXPECT_TRUE(aio::SetAudioMixerSourceVolume(s_mcu, volumes)); });
    EXPECT_EQ(1u, count_prefix(log, "ERROR[RIGMAN]: SetAudioMixerSourceVolume(N): mcu.Read failed"));
    // The read buffer is shown even after a failed read, and then prints as zeros.
    EXPECT_EQ("DEBUG[RIGMAN]: Read AudioMixerVolume = [ 0 0 0 0 0 0 0 0 ]", log.back());
    clear_fault(0x64);

    boardsim::set_i2c_nak(0x64);
    log = on_filled([&] { EXPECT_FALSE(aio::SetAudioMixerSourceVolume(s_mcu, volumes)); });
    // Being the last line of the log, the error also shows that the read-back was not attempted.
    EXPECT_EQ("ERROR[RIGMAN]: SetAudioMixerSourceVolume(N): mcu.Write failed", log.back()) << "and no read";
}

TEST_F(Wren4Aio, FormatsOfTheSDIAndHDMIInputs) {
    // Eight records of six bytes: height and width with the low byte first, then the frame rate
    // and the flags.
    Bytes block(48, 0);
    const Bytes sdi = {0x1C, 0x02, 0x80, 0x07, 60, 0x03};   // record 4: 1920x540 interlaced, 59.94
    const Bytes hdmi = {0xD0, 0x02, 0x00, 0x05, 50, 0x0A};  // record 0: 1280x720, 50, status bit ignored
    // Offset 24 is 4 * 6, record 4. The SDI records come second in the registers but first in the
    // result, so record 4 becomes formats[0] and record 0 becomes formats[4].
    std::copy(sdi.begin(), sdi.end(), block.begin() + 24);
    std::copy(hdmi.begin(), hdmi.end(), block.begin());
    boardsim::seed_mcu_registers(0, block);
    std::vector<TARNInputFormat> formats;
    EXPECT_TRUE(logged([&] { EXPECT_TRUE(aio::OnGetAllFormats(s_mcu, formats)); }).empty());
    ASSERT_EQ(8u, formats.size());
    for (int i = 0; i < 8; ++i) EXPECT_EQ(i < 4 ? 6 : 2, formats[i].nVideoInput) << i;
    // Flag bit 0 marks an interlaced picture whose record holds the height of one field: 540 is
    // reported as 1080.
    EXPECT_EQ(1080u, formats[0].nHeight);
    // Flag bit 1 asks for the 1000/1001 rate, so 60 becomes about 59.94. The 50 of the other
    // record stays 50 although its bit is set too.
    EXPECT_EQ(60 * 1000.0 / 1001.0, formats[0].dFrameRate);
    EXPECT_EQ(1280u, formats[4].nWidth);
    EXPECT_EQ(50.0, formats[4].dFrameRate);
    EXPECT_EQ(0u, formats[4].nExtraFlag);
    EXPECT_EQ(0u, formats[1].nWidth);
    EXPECT_EQ("i2c w 0x64 00", boardsim::trace_lines().at(0));

    boardsim::set_i2c_nak(0x64);
    // Three entries, a size the reading itself would not produce, so a resize before the failed
    // read would show.
    std::vector<TARNInputFormat> three(3);
    EXPECT_EQ(1u, count_prefix(without_source_lines(logged([&] { EXPECT_FALSE(aio::OnGetAllFormats(s_mcu, three)); })),
                               "ERROR[RIGMAN]: OnGetAllFormats(N): mcu.Read failed"));
    EXPECT_EQ(3u, three.size());
}

}  // namespace

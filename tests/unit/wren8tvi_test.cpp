// The TVI board package against the simulated TP2823 driver.
#include <climits>
#include <cstdlib>

#include "WREN8TVI_V10.h"
#include "boardsim/backdoor.h"
#include "boardsim/tp2823_backdoor.h"
#include "boardsim/tp2823_model.h"
#include "log_lines.h"
#include "sim_test.h"

namespace tvi = _wren8tvi_v10_detail_;

namespace {

using Lines = std::vector<std::string>;

// The driver's requests in the trace.
Lines requests() { return with_prefix(boardsim::trace_lines(), "tp2823 TP2802_"); }

// The package keeps its descriptor, chip base and last modes in globals, so the fixture stops it
// after each test to keep one test's state out of the next.
class Wren8Tvi : public SimTest {
protected:
    void TearDown() override {
        logged([] { tvi::Stop(); });
        // Start reads this variable, so a value left behind would move the next test's chips.
        unsetenv("TARN_WREN8TVI_CHIP_BASE");
        SimTest::TearDown();
    }
    // Start, its log lines (source lines as N).
    static Lines start() { return without_source_lines(logged([] { tvi::Start(); })); }
    // Start, with its log and trace put aside.
    static void started() {
        start();
        // Start alone makes 48 register writes, which would upset the request counts taken later.
        boardsim::clear_trace();
    }
    // Expects true even when driver calls fail, because such failures show in the log and in empty
    // formats, not in the return value. The log replaces what the vector held, so a reused one
    // shows the latest call alone.
    static std::vector<TARNInputFormat> read(Lines* log = nullptr) {
        std::vector<TARNInputFormat> formats;
        Lines lines = without_source_lines(logged([&] { EXPECT_TRUE(tvi::OnGetAllFormats(formats)); }));
        if (log) *log = lines;
        return formats;
    }
};

// A base that would put a board chip outside the driver's four is refused for 0.
TEST_F(Wren8Tvi, StartClearsEveryChipAndSetsTheBoardsTwo) {
    // The board needs the base and the chip after it, so 2 is the highest that fits and 3 would
    // ask for chip 4. 0xFFFFFFFF and 0x80000000 are read as negative ints, 2147483647 would
    // overflow when 1 is added, and 256 would pass for chip 0 if cut to its low byte.
    const struct {
        const char* setting;
        int read, base;  // the setting as an int, and the base used
    } cases[] = {{"0", 0, 0},     {"2", 2, 2},          {"3", 3, 0},   {"0xFFFFFFFF", -1, 0}, {"2147483647", INT_MAX, 0},
                 {"0x80000000", INT_MIN, 0}, {"256", 256, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.setting);
        const int base = c.base;
        setenv("TARN_WREN8TVI_CHIP_BASE", c.setting, 1);
        // None of these registers starts at 0 or 0x0F, so both the clearing and the setting can be
        // seen afterwards.
        for (int chip = 0; chip < 4; ++chip)
            for (int channel = 0; channel < 4; ++channel)
                for (int reg : {0x4D, 0x4E}) boardsim::seed_tp2823_register(chip, channel, reg, 0x55);
        // Start has to open the driver afresh in each round. The trace is cleared after the close,
        // so that the open is its first line.
        logged([] { tvi::Stop(); });
        boardsim::clear_trace();
        Lines log;
        if (c.read != base)
            log.push_back("ERROR[RIGMAN]: Start(N): unexpected value, TARN_WREN8TVI_CHIP_BASE = " + std::to_string(c.read));
        log.push_back("DEBUG[RIGMAN]: TARN_WREN8TVI_CHIP_BASE = " + std::to_string(base));
        EXPECT_EQ(log, start());

        Lines expected;
        char line[96];
        // Two passes in this order: 0 to all four chips makes 4 * 4 * 2 = 32 writes, then 0x0F to
        // the board's two makes 16. The other way round, the clearing would wipe the board's own
        // settings.
        for (int value : {0, 0xF})
            for (int chip = value ? base : 0; chip < (value ? base + 2 : 4); ++chip)
                for (int channel = 0; channel < 4; ++channel)
                    for (int reg : {0x4D, 0x4E}) {
                        snprintf(line, sizeof line, "tp2823 TP2802_WRITE_REG chip=%d ch=%d reg=0x%X value=0x%X -> 0",
                                 chip, channel, reg, value);
                        expected.push_back(line);
                    }
        EXPECT_EQ(48u, expected.size());
        EXPECT_EQ(expected, requests());
        EXPECT_EQ("tp2823 open", boardsim::trace_lines().at(0));
        for (int chip = 0; chip < 4; ++chip)
            for (int channel = 0; channel < 4; ++channel) {
                const bool board = chip == base || chip == base + 1;
                EXPECT_EQ(board ? 0x0F : 0, boardsim::tp2823_register(chip, channel, 0x4D)) << chip << channel;
                EXPECT_EQ(board ? 0x0F : 0, boardsim::tp2823_register(chip, channel, 0x4E)) << chip << channel;
            }
        // Inputs run through the channels of the base chip and then of the next: with base 2,
        // input 5 is chip 3, channel 1. Mode 7 stands for nothing detected, so the first mode
        // found counts as a change.
        for (int i = 0; i < 8; ++i) {
            EXPECT_EQ(base + i / 4, tvi::video_modes[i].chip);
            EXPECT_EQ(i % 4, tvi::video_modes[i].channel);
            EXPECT_EQ(7, tvi::video_modes[i].mode);
            EXPECT_EQ(0, tvi::video_modes[i].std);
        }
        EXPECT_EQ(base, tvi::chip_base);
    }
}

// With base 1, input i sits on chip 1 + i / 4, channel i % 4. The mode is the low three bits of
// the driver's answer: input 2 answers 0x31, which is mode 1.
TEST_F(Wren8Tvi, FormatsOfTheEightInputs) {
    setenv("TARN_WREN8TVI_CHIP_BASE", "1", 1);
    // Input 0 has no camera; inputs 1 to 6 give modes 0 to 5 (high bits set
    // on some); input 7 gives mode 6.
    for (int i = 1; i < 8; ++i) boardsim::set_tp2823_input(1 + i / 4, i % 4, (uint8_t)((i - 1) | (i % 2 ? 0x08 : 0x30)), false);
    // Mode 2 would read as 1920x1080, so an all-zero result shows that the loss is what counts.
    boardsim::set_tp2823_input(1, 0, 2, true);
    started();

    Lines log;
    std::vector<TARNInputFormat> formats = read(&log);
    ASSERT_EQ(8u, formats.size());
    // Indexed by input. Mode 6 on input 7 has no format and is reported like no signal, though it
    // is still pushed to the driver.
    const struct {
        uint32_t width, height;
        double rate;
    } expected[] = {{0, 0, 0},        {1280, 720, 60.0}, {1280, 720, 50.0}, {1920, 1080, 30.0},
                    {1920, 1080, 25.0}, {1280, 720, 30.0}, {1280, 720, 25.0}, {0, 0, 0}};
    for (int i = 0; i < 8; ++i) {
        SCOPED_TRACE(i);
        const TARNInputFormat& f = formats[i];
        const bool signal = expected[i].width != 0;
        EXPECT_EQ(signal ? 100 : -1, f.nVideoInput);
        EXPECT_EQ(signal ? 1 : -1, f.nAudioInput);
        EXPECT_EQ(expected[i].width, f.nWidth);
        EXPECT_EQ(expected[i].height, f.nHeight);
        EXPECT_EQ(expected[i].rate, f.dFrameRate);
        EXPECT_EQ(0u, f.bInterlaced);
        EXPECT_EQ(0u, f.nExtraFlag);
        if (signal) {
            EXPECT_EQ(2u, f.nChannels);
            EXPECT_EQ(16u, f.nBitsPerSample);
            EXPECT_EQ(48000u, f.nSampleRate);
            EXPECT_EQ(TARNInputFormat::GetDefault().nColorSpaceType, f.nColorSpaceType);
        }
    }
    // The lost input is asked nothing more; every other mode, 6 too, is pushed once.
    const Lines trace = requests();
    EXPECT_EQ(8u, count_prefix(trace, "tp2823 TP2802_GET_VIDEO_LOSS"));
    EXPECT_EQ(7u, count_prefix(trace, "tp2823 TP2802_GET_VIDEO_MODE"));
    EXPECT_EQ(0u, count_prefix(trace, "tp2823 TP2802_GET_VIDEO_MODE chip=1 ch=0"));
    EXPECT_EQ(7u, count_prefix(trace, "tp2823 TP2802_SET_VIDEO_MODE"));
    EXPECT_EQ(6, boardsim::tp2823_set_mode(2, 3));
    EXPECT_EQ(5, boardsim::tp2823_set_mode(2, 2));
    EXPECT_EQ(1u, count_prefix(log, "DEBUG[RIGMAN]: TP2802_SET_VIDEO_MODE, chip=2, ch=2, mode=5"));
    EXPECT_EQ(0u, count_prefix(log, "ERROR"));

    // The same modes again: nothing pushed, nothing dumped.
    boardsim::clear_trace();
    // The first read remembered the modes it pushed, so this one finds no change. Without that
    // memory the driver would be set anew at each read.
    read(&log);
    EXPECT_EQ(0u, count_prefix(boardsim::trace_lines(), "tp2823 TP2802_SET_VIDEO_MODE"));
    EXPECT_EQ(0u, count_prefix(boardsim::trace_lines(), "tp2823 TP2802_READ_REG"));
    EXPECT_TRUE(log.empty());
}

// A push is wrapped in two register dumps, which cover all eight channels even though just input 5
// changed.
TEST_F(Wren8Tvi, ChangedModeIsPushedOnceBetweenTwoDumps) {
    boardsim::set_tp2823_input(1, 1, 0x0A, false);  // input 5
    // Each channel gets a value of its own, such as 0x11 for chip 1, channel 1, so a dump that
    // mixes up channels fails.
    for (int chip = 0; chip < 2; ++chip)
        for (int channel = 0; channel < 4; ++channel) boardsim::seed_tp2823_register(chip, channel, 2, 0x10 * chip + channel);
    started();
    Lines log;
    std::vector<TARNInputFormat> formats = read(&log);
    EXPECT_EQ(1920u, formats[5].nWidth);
    EXPECT_EQ(30.0, formats[5].dFrameRate);

    Lines dump;
    // A dump line shows register 2 twice because the channel is read twice: eight lines stand for
    // 16 reads.
    for (int chip = 0; chip < 2; ++chip)
        for (int channel = 0; channel < 4; ++channel) {
            char line[64];
            snprintf(line, sizeof line, "DEBUG[RIGMAN]: [%d,%d] = 0x%X, 0x%X", chip, channel, 0x10 * chip + channel,
                     0x10 * chip + channel);
            dump.push_back(line);
        }
    Lines expected = dump;
    expected.push_back("DEBUG[RIGMAN]: TP2802_SET_VIDEO_MODE, chip=1, ch=1, mode=2");
    expected.insert(expected.end(), dump.begin(), dump.end());
    EXPECT_EQ(expected, log);

    // Register 2 of every channel twice, the push, and again.
    const Lines trace = requests();
    auto push = std::find(trace.begin(), trace.end(), "tp2823 TP2802_SET_VIDEO_MODE chip=1 ch=1 mode=2 std=0 -> 0");
    ASSERT_NE(trace.end(), push);
    // Splitting at the push checks the order of the requests as well as their number. The second
    // part begins with the push itself, which the READ_REG prefix leaves out.
    EXPECT_EQ(16u, count_prefix(Lines(trace.begin(), push), "tp2823 TP2802_READ_REG"));
    EXPECT_EQ(16u, count_prefix(Lines(push, trace.end()), "tp2823 TP2802_READ_REG"));
    EXPECT_EQ("tp2823 TP2802_READ_REG chip=0 ch=0 reg=0x2 -> value=0x0", *(push - 16));
    EXPECT_EQ(2, tvi::video_modes[5].mode);

    // A new mode is pushed once; going back to nothing detected is pushed too.
    for (uint8_t mode : {0x0B, 0x07}) {
        // 0x0B is mode 3 once masked. The second of the two reads must add no push, as the count
        // below covers both.
        boardsim::set_tp2823_input(1, 1, mode, false);
        boardsim::clear_trace();
        read();
        read();
        EXPECT_EQ(1u, count_prefix(requests(), "tp2823 TP2802_SET_VIDEO_MODE chip=1 ch=1 mode=" + std::to_string(mode & 7)));
    }
    // One push each for modes 2, 3 and 7.
    EXPECT_EQ(3u, boardsim::tp2823_set_count(1, 1));

    // A camera lost and back with the mode last pushed is not pushed again.
    for (bool lost : {false, true, false}) {
        // The first pass pushes mode 3, since 7 was last, and makes the count 4. A loss leaves the
        // remembered mode at 3, so the camera's return is no change.
        boardsim::set_tp2823_input(1, 1, 3, lost);
        EXPECT_EQ(lost ? 0u : 1920u, read()[5].nWidth);
    }
    EXPECT_EQ(4u, boardsim::tp2823_set_count(1, 1));
}

// The mode is remembered even though its push failed, so the same mode does not lead to another
// try.
TEST_F(Wren8Tvi, FailedPushIsNotRepeated) {
    boardsim::set_tp2823_input(0, 2, 4, false);
    started();
    // Just this ioctl fails; the loss and mode queries still work, so the format can be reported.
    boardsim::set_fault(boardsim::kTp2823IoctlFails, std::to_string(tp2802::SET_VIDEO_MODE));
    Lines log;
    std::vector<TARNInputFormat> formats = read(&log);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: OnGetAllFormats(N): ioctl(TP2802_SET_VIDEO_MODE) failed, err=5"},
              with_prefix(log, "ERROR"));
    EXPECT_EQ(1280u, formats[2].nWidth) << "the detected mode is reported all the same";
    read(&log);
    // The fault is still set, so a second try would have logged another error.
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(1u, count_prefix(requests(), "tp2823 TP2802_SET_VIDEO_MODE"));
}

TEST_F(Wren8Tvi, FailedQueriesReportNoSignalAndPushNothing) {
    for (int i = 0; i < 8; ++i) boardsim::set_tp2823_input(i / 4, i % 4, 1, false);
    started();
    // A failed loss query ends the work on that input, hence no mode queries. When the mode query
    // is what fails, all eight inputs have been asked.
    const struct {
        unsigned long failing;
        const char* error;
        size_t mode_queries;
    } cases[] = {{tp2802::GET_VIDEO_LOSS, "ERROR[RIGMAN]: OnGetAllFormats(N): ioctl(TP2802_GET_VIDEO_LOSS) failed, err=5", 0},
                 {tp2802::GET_VIDEO_MODE, "ERROR[RIGMAN]: OnGetAllFormats(N): ioctl(TP2802_GET_VIDEO_MODE) failed, err=5", 8}};
    for (const auto& c : cases) {
        boardsim::set_fault(boardsim::kTp2823IoctlFails, std::to_string(c.failing));
        boardsim::clear_trace();
        Lines log;
        std::vector<TARNInputFormat> formats = read(&log);
        // One error per input: a failure on one does not end the loop over the rest.
        EXPECT_EQ(Lines(8, c.error), log);
        ASSERT_EQ(8u, formats.size());
        for (const TARNInputFormat& f : formats) EXPECT_FALSE(f.HasVideoInput());
        EXPECT_EQ(c.mode_queries, count_prefix(requests(), "tp2823 TP2802_GET_VIDEO_MODE"));
        EXPECT_EQ(0u, count_prefix(requests(), "tp2823 TP2802_SET_VIDEO_MODE"));
    }
    // Once the driver answers, the modes are pushed as first seen.
    boardsim::clear_fault(boardsim::kTp2823IoctlFails);
    boardsim::clear_trace();
    EXPECT_EQ(1280u, read()[0].nWidth);
    // Eight pushes show that the failed queries left the remembered modes alone. Had mode 1 been
    // stored, nothing would be pushed here.
    EXPECT_EQ(8u, count_prefix(requests(), "tp2823 TP2802_SET_VIDEO_MODE"));
}

TEST_F(Wren8Tvi, RegisterAccessAndItsFailures) {
    started();
    // The request carries the full 0x1FF, but the register keeps the low byte, as the read below
    // shows.
    EXPECT_TRUE(tvi::WriteReg(1, 2, 0x4D, 0x1FF));
    EXPECT_EQ(Lines{"tp2823 TP2802_WRITE_REG chip=1 ch=2 reg=0x4D value=0x1FF -> 0"}, requests());
    int value = -7;
    EXPECT_TRUE(tvi::ReadReg(1, 2, 0x4D, &value));
    EXPECT_EQ(0xFF, value);
    // The chip and channel go as their low bytes.
    EXPECT_TRUE(tvi::WriteReg(0x103, 0x101, 0x10, 0x22));
    EXPECT_EQ(0x22, boardsim::tp2823_register(3, 1, 0x10));

    // No register holds -7, so it shows whether a failed read touched the output. Error 22 is
    // EINVAL, here for a chip past the driver's four.
    value = -7;
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: ReadReg(N): ioctl(TP2802_READ_REG) failed, err=22"},
              without_source_lines(logged([&] { EXPECT_FALSE(tvi::ReadReg(5, 0, 2, &value)); })));
    EXPECT_EQ(-7, value);
    // The register number is not cut to a byte as the chip is: 0x100 is refused, not taken for
    // register 0.
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: WriteReg(N): ioctl(TP2802_WRITE_REG) failed, err=22"},
              without_source_lines(logged([&] { EXPECT_FALSE(tvi::WriteReg(0, 0, 0x100, 1)); })));
}

TEST_F(Wren8Tvi, MissingDriverIsLoggedAndNothingStops) {
    boardsim::set_tp2823_missing(true);
    boardsim::set_tp2823_input(0, 0, 2, false);
    Lines log = start();
    // The base line, the open error and one failure for each of the 48 writes: Start carries on
    // with a descriptor of -1, which gives error 9, EBADF.
    ASSERT_EQ(50u, log.size());
    EXPECT_EQ("ERROR[RIGMAN]: Start(N): open \"/dev/tp2823dev\" failed, err=2", log.at(1));
    EXPECT_EQ(Lines(48, "ERROR[RIGMAN]: WriteReg(N): ioctl(TP2802_WRITE_REG) failed, err=9"),
              Lines(log.begin() + 2, log.end()));
    EXPECT_EQ(-1, tvi::fd_tp2802);
    EXPECT_EQ(7, tvi::video_modes[7].mode);

    std::vector<TARNInputFormat> formats = read(&log);
    ASSERT_EQ(8u, formats.size());
    for (const TARNInputFormat& f : formats) EXPECT_FALSE(f.HasVideoInput());
    EXPECT_EQ(Lines(8, "ERROR[RIGMAN]: OnGetAllFormats(N): ioctl(TP2802_GET_VIDEO_LOSS) failed, err=9"), log);
    // The calls fail at the bad descriptor before they reach the driver, so the trace has none of
    // them.
    EXPECT_TRUE(requests().empty());

    // Opened again later, nothing changes: the package keeps its closed descriptor.
    boardsim::set_tp2823_missing(false);
    int value = 3;
    logged([&] { EXPECT_FALSE(tvi::ReadReg(0, 0, 2, &value)); });
    EXPECT_EQ(3, value);
}

TEST_F(Wren8Tvi, StopClosesTheDriver) {
    started();
    logged([] { tvi::Stop(); });
    // With the descriptor back at -1, a later call fails instead of reaching whatever file is
    // given the old number next.
    EXPECT_EQ(-1, tvi::fd_tp2802);
    // The close is the whole trace, so Stop sends no register writes of its own.
    EXPECT_EQ(Lines{"tp2823 close"}, boardsim::trace_lines());
    logged([] { EXPECT_FALSE(tvi::WriteReg(0, 0, 0x4D, 0)); });
    EXPECT_TRUE(requests().empty());
}

}  // namespace

// The TVI board end to end: the real daemon without MCU on the simulated
// TP2823 driver, its format query and register commands through the client.
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <functional>
#include <iterator>
#include <sys/stat.h>
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "boardsim/sim_root.h"
#include "boardsim/tp2823_backdoor.h"
#include "daemon_fixture.h"
#include "tp2802_ioctl.h"

namespace {

class TviBoard : public DaemonTest {
protected:
    std::string board() const override { return "WREN8TVI_V10"; }
    static Lines requests(const std::string& name) {
        return with_prefix(boardsim::trace_lines(), "tp2823 TP2802_" + name);
    }
};

// The chip base of the board's two decoders.
class TviStartAndFormats : public TviBoard, public ::testing::WithParamInterface<int> {};

INSTANTIATE_TEST_SUITE_P(ChipBase, TviStartAndFormats, ::testing::Values(0, 2));

TEST_P(TviStartAndFormats, StartsWithoutMcuAndFollowsTheDetectedModes) {
    const int base = GetParam();
    // Input 0 has no camera, inputs 1 to 6 give modes 0 to 5, input 7 nothing.
    boardsim::set_tp2823_input(base, 0, 1, true);
    for (int i = 1; i < 7; ++i) boardsim::set_tp2823_input(base + i / 4, i % 4, (uint8_t)(i - 1) | 0x18, false);
    boardsim::set_tp2823_input(base + 1, 3, 7, false);
    start_daemon({"TARN_WREN8TVI_CHIP_BASE=" + std::to_string(base)});

    const Lines trace = boardsim::trace_lines();
    EXPECT_EQ(0u, count_prefix(trace, "i2c ")) << "no MCU traffic";
    EXPECT_EQ(0u, count_prefix(daemon_log(), "DEBUG[HI3531ASOC_MCU]"));
    EXPECT_EQ(0u, count_prefix(daemon_log(), "WARN")) << "no MCU version to miss";
    const Lines writes = requests("WRITE_REG");
    ASSERT_EQ(48u, writes.size());
    EXPECT_EQ("tp2823 TP2802_WRITE_REG chip=3 ch=3 reg=0x4E value=0x0 -> 0", writes.at(31));
    EXPECT_EQ("tp2823 TP2802_WRITE_REG chip=" + std::to_string(base) + " ch=0 reg=0x4D value=0xF -> 0", writes.at(32));
    for (int chip = 0; chip < 4; ++chip) {
        const bool board = chip == base || chip == base + 1;
        for (int reg : {0x4D, 0x4E}) EXPECT_EQ(board ? 0x0F : 0, boardsim::tp2823_register(chip, 2, reg)) << chip;
    }

    const std::string formats[8] = {"NO SIGNAL",
                                    "100,1, 1280 x 720 x 0 x 60.00, 2 x 16 x 48000",
                                    "100,1, 1280 x 720 x 0 x 50.00, 2 x 16 x 48000",
                                    "100,1, 1920 x 1080 x 0 x 30.00, 2 x 16 x 48000",
                                    "100,1, 1920 x 1080 x 0 x 25.00, 2 x 16 x 48000",
                                    "100,1, 1280 x 720 x 0 x 30.00, 2 x 16 x 48000",
                                    "100,1, 1280 x 720 x 0 x 25.00, 2 x 16 x 48000",
                                    "NO SIGNAL"};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(Lines{"INFO[RIGMAN]: CH0" + std::to_string(i) + ": " + formats[i]},
                  rigman({"--tarn_input_format", std::to_string(i)}).lines);
    // Each detected mode was pushed once, however often it was read.
    for (int i = 0; i < 8; ++i) {
        const int chip = base + i / 4, channel = i % 4;
        EXPECT_EQ(i >= 1 && i <= 6 ? 1u : 0u, boardsim::tp2823_set_count(chip, channel)) << i;
        if (i >= 1 && i <= 6) {
            EXPECT_EQ(i - 1, boardsim::tp2823_set_mode(chip, channel)) << i;
        }
    }

    // A camera changes its mode while the daemon runs: pushed once, and reported.
    boardsim::set_tp2823_input(base + 1, 1, 0x0A, false);
    for (int twice = 0; twice < 2; ++twice)
        EXPECT_EQ(Lines{"INFO[RIGMAN]: CH05: " + formats[3]}, rigman({"--tarn_input_format", "5"}).lines);
    EXPECT_EQ(2u, boardsim::tp2823_set_count(base + 1, 1));
    EXPECT_EQ(2, boardsim::tp2823_set_mode(base + 1, 1));
    EXPECT_EQ(1u, count_prefix(daemon_log(), "DEBUG[RIGMAN]: TP2802_SET_VIDEO_MODE, chip=" + std::to_string(base + 1) +
                                                 ", ch=1, mode=2"));

    ASSERT_TRUE(stop_daemon());
    EXPECT_EQ("tp2823 close", boardsim::trace_lines().back());
    EXPECT_EQ(0u, count_prefix(daemon_log(), "DEBUG[HI3531ASOC_MCU]")) << "nor destroyed";
}

// Bases that would put a board chip outside the driver's four, or overflow
// past the last one, are refused: the daemon serves chips 0 and 1.
struct OutsideBase {
    const char* setting;
    const char* read;  // as an int
};
void PrintTo(const OutsideBase& b, std::ostream* os) { *os << b.setting; }

class TviChipBaseOutside : public TviBoard, public ::testing::WithParamInterface<OutsideBase> {};

INSTANTIATE_TEST_SUITE_P(Extremes, TviChipBaseOutside,
                         ::testing::Values(OutsideBase{"2147483647", "2147483647"},
                                           OutsideBase{"0x80000000", "-2147483648"}, OutsideBase{"3", "3"},
                                           OutsideBase{"0xFFFFFFFF", "-1"}, OutsideBase{"2147483646", "2147483646"}));

TEST_P(TviChipBaseOutside, IsRefusedForChipZeroAndTheDaemonServes) {
    boardsim::set_tp2823_input(1, 1, 2, false);  // input 5
    start_daemon({std::string("TARN_WREN8TVI_CHIP_BASE=") + GetParam().setting});
    EXPECT_TRUE(daemon_logged(std::string("ERROR[RIGMAN]: Start(N): unexpected value, TARN_WREN8TVI_CHIP_BASE = ") +
                              GetParam().read));
    EXPECT_TRUE(daemon_logged("DEBUG[RIGMAN]: TARN_WREN8TVI_CHIP_BASE = 0"));
    const Lines writes = requests("WRITE_REG");
    ASSERT_EQ(48u, writes.size());
    EXPECT_EQ("tp2823 TP2802_WRITE_REG chip=0 ch=0 reg=0x4D value=0xF -> 0", writes.at(32));
    EXPECT_EQ("tp2823 TP2802_WRITE_REG chip=1 ch=3 reg=0x4E value=0xF -> 0", writes.at(47));

    EXPECT_EQ(Lines{"INFO[RIGMAN]: CH05: 100,1, 1920 x 1080 x 0 x 30.00, 2 x 16 x 48000"},
              rigman({"--tarn_input_format", "5"}).lines);
    EXPECT_EQ(1u, boardsim::tp2823_set_count(1, 1));
    // The two dumps around the push read the board's two chips, and every request was answered.
    EXPECT_EQ(32u, requests("READ_REG").size());
    EXPECT_EQ(32u, requests("READ_REG chip=0").size() + requests("READ_REG chip=1").size());
    EXPECT_EQ(1u, count_prefix(daemon_log(), "ERROR"));
    ASSERT_TRUE(stop_daemon()) << "ended with its socket removed";
}

TEST_F(TviBoard, RegisterCommandsReachTheDecoders) {
    start_daemon();
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, rigman({"--reg_write", "1", "2", "0x4D", "0x1A5"}).lines);
    EXPECT_EQ(0xA5, boardsim::tp2823_register(1, 2, 0x4D));
    boardsim::seed_tp2823_register(3, 1, 0x10, 0x7E);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: value = 126"}, rigman({"--reg_read", "3", "1", "0x10"}).lines);
    EXPECT_EQ(1u, requests("WRITE_REG chip=1 ch=2 reg=0x4D value=0x1A5 -> 0").size());

    // The driver refuses a fifth chip and a register past 0xFF.
    EXPECT_EQ(Lines{"INFO[RIGMAN]: value = -1"}, rigman({"--reg_read", "4", "0", "2"}).lines);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1"}, rigman({"--reg_write", "0", "0", "0x100", "1"}).lines);
    const Lines log = daemon_log();
    EXPECT_TRUE(in_order(log, {"ERROR[RIGMAN]: ReadReg(N): ioctl(TP2802_READ_REG) failed, err=22",
                               "ERROR[RIGMAN]: on_req(N): ReadReg failed",
                               "ERROR[RIGMAN]: WriteReg(N): ioctl(TP2802_WRITE_REG) failed, err=22"}))
        << ::testing::PrintToString(log);

    // The commands of the MCU find none and fail at once.
    EXPECT_EQ(Lines{"INFO[RIGMAN]: hwver = -1.-1"}, rigman({"--mcu_hwver"}).lines);
    EXPECT_TRUE(daemon_logged("ERROR[HI3531ASOC_MCU]: hi_i2c_write_bytes(N): i2c controller not mapped"));
    EXPECT_EQ(Lines{"INFO[RIGMAN]: value = 126"}, rigman({"--reg_read", "3", "1", "0x10"}).lines);
}

// simroot fits the board with the decoders' two files, holding what the
// driver reports without them; a person edits them while the daemon runs.
TEST_F(TviBoard, SimrootWritesTheDecoderFilesThatAPersonEdits) {
    ASSERT_EQ(0, make_board({"WREN8TVI_V10"}).status);
    const std::string modes = root_ + "/sim/tp2823/video_mode", losses = root_ + "/sim/tp2823/video_loss";
    std::string text;
    ASSERT_TRUE(boardsim::read_file(modes, &text));
    EXPECT_EQ("7 7 7 7\n7 7 7 7\n7 7 7 7\n7 7 7 7\n", text);
    ASSERT_TRUE(boardsim::read_file(losses, &text));
    EXPECT_EQ("1 1 1 1\n1 1 1 1\n1 1 1 1\n1 1 1 1\n", text);
    start_daemon();
    auto format = [&](int input) { return rigman({"--tarn_input_format", std::to_string(input)}).lines; };
    auto reported = [](int input, const std::string& text) {
        return Lines{"INFO[RIGMAN]: CH0" + std::to_string(input) + ": " + text};
    };
    for (int i = 0; i < 8; ++i) EXPECT_EQ(reported(i, "NO SIGNAL"), format(i)) << i;

    // Cameras on chip 0 channel 1 (input 1) and chip 1 channel 2 (input 6).
    ASSERT_TRUE(boardsim::write_file(modes, "7 0 7 7\n7 7 3 7\n7 7 7 7\n7 7 7 7\n"));
    ASSERT_TRUE(boardsim::write_file(losses, "1 0 1 1\n1 1 0 1\n1 1 1 1\n1 1 1 1\n"));
    EXPECT_EQ(reported(1, "100,1, 1280 x 720 x 0 x 60.00, 2 x 16 x 48000"), format(1));
    EXPECT_EQ(reported(6, "100,1, 1920 x 1080 x 0 x 25.00, 2 x 16 x 48000"), format(6));
    EXPECT_EQ(reported(2, "NO SIGNAL"), format(2));

    // Input 1 lost: no signal, whatever its mode says.
    ASSERT_TRUE(boardsim::write_file(losses, "1 1 1 1\n1 1 0 1\n1 1 1 1\n1 1 1 1\n"));
    EXPECT_EQ(reported(1, "NO SIGNAL"), format(1));
    EXPECT_EQ(reported(6, "100,1, 1920 x 1080 x 0 x 25.00, 2 x 16 x 48000"), format(6));
}

// A FIFO where the simulator reads a file (a script feeding the modes, say)
// holds no reader in its open: the daemon reads it as a missing file, answers
// at once, and reads the regular file put back in its place. Should a reader
// wait in the FIFO's open, the test fails at its bound and then lets it go.
TEST_F(TviBoard, AFifoAtADecoderOrFaultFileReadsAsMissing) {
    const std::string camera = "100,1, 1920 x 1080 x 0 x 30.00, 2 x 16 x 48000";
    const struct {
        std::string file;  // under the root's sim/
        std::string with_fifo;
        std::function<void(const std::string& fifo)> put_back;
        std::string put_back_reported;
    } cases[] = {
        // The modes missing: no camera gives a mode.
        {"tp2823/video_mode", "NO SIGNAL",
         [](const std::string& fifo) {
             unlink(fifo.c_str());  // before the test process reads the decoder files itself
             boardsim::set_tp2823_input(0, 0, 2, false);
         },
         camera},
        // The fault missing: unset. Put back, the driver refuses the loss request.
        {"faults/tp2823_ioctl_fails", camera,
         [](const std::string&) { boardsim::set_fault("tp2823_ioctl_fails", std::to_string(tp2802::GET_VIDEO_LOSS)); },
         "NO SIGNAL"},
    };
    boardsim::set_tp2823_input(0, 0, 2, false);  // input 0: 1920 x 1080 at 30
    start_daemon();
    auto input_0 = [&] { return rigman({"--tarn_input_format", "0"}).lines; };
    auto reported = [](const std::string& text) { return Lines{"INFO[RIGMAN]: CH00: " + text}; };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        ASSERT_EQ(reported(camera), input_0());
        const std::string fifo = root_ + "/sim/" + c.file;
        unlink(fifo.c_str());
        std::filesystem::create_directories(std::filesystem::path(fifo).parent_path());
        ASSERT_EQ(0, mkfifo(fifo.c_str(), 0644));
        boardsim::clear_fault("tp2823_open_fails");  // the daemon reads its faults again at its next request
        EXPECT_EQ(reported(c.with_fifo), input_0());

        // A writer wakes a reader held in the FIFO's open; closed once the file
        // is back, it ends that reader's read.
        const int held = open(fifo.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        c.put_back(fifo);
        if (held >= 0) close(held);
        EXPECT_EQ(reported(c.put_back_reported), input_0());
    }
    EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: OnGetAllFormats(N): ioctl(TP2802_GET_VIDEO_LOSS) failed, err=5"));
}

// The decoders' files hold a few numbers: one larger than 64 KiB is no such
// file, read as missing (no camera gives a mode) and never taken in whole;
// one of 64 KiB is read, and so is the small file put back.
TEST_F(TviBoard, ADecoderFileLargerThan64KiBReadsAsMissing) {
    const std::string modes = root_ + "/sim/tp2823/video_mode";
    const std::string camera = "2 7 7 7\n7 7 7 7\n7 7 7 7\n7 7 7 7\n";  // input 0: 1920 x 1080 at 30
    boardsim::set_tp2823_input(0, 0, 2, false);
    start_daemon();
    const struct {
        size_t size;  // the camera's lines, then empty lines up to this size
        std::string reported;
    } cases[] = {
        {65536, "100,1, 1920 x 1080 x 0 x 30.00, 2 x 16 x 48000"},
        {65537, "NO SIGNAL"},
        {camera.size(), "100,1, 1920 x 1080 x 0 x 30.00, 2 x 16 x 48000"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        std::string text = camera;
        text.resize(c.size, '\n');
        ASSERT_TRUE(boardsim::write_file(modes, text));
        EXPECT_EQ(Lines{"INFO[RIGMAN]: CH00: " + c.reported}, rigman({"--tarn_input_format", "0"}).lines);
    }
}

// A fault whose file's presence alone turns it on (the decoders' driver that
// fails to open) stays off when a FIFO or a directory stands there: neither
// is a file to read. An empty file turns it on.
TEST_F(TviBoard, AFifoOrDirectoryAtAnOnOffFaultFileLeavesTheFaultOff) {
    const std::string fault = root_ + "/sim/faults/tp2823_open_fails";
    const struct {
        const char* what;
        std::function<bool(const std::string&)> make;
        bool on;
    } cases[] = {
        {"FIFO", [](const std::string& p) { return mkfifo(p.c_str(), 0644) == 0; }, false},
        {"directory", [](const std::string& p) { return std::filesystem::create_directory(p); }, false},
        {"empty file", [](const std::string& p) { return boardsim::write_file(p, ""); }, true},
    };
    std::filesystem::create_directories(root_ + "/sim/faults");
    boardsim::set_tp2823_input(0, 0, 2, false);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(fault);
        ASSERT_TRUE(c.make(fault));
        start_daemon();
        EXPECT_EQ(c.on ? 1u : 0u,
                  count_prefix(daemon_log(), "ERROR[RIGMAN]: Start(N): open \"/dev/tp2823dev\" failed, err=2"));
        const std::string reported = c.on ? "NO SIGNAL" : "100,1, 1920 x 1080 x 0 x 30.00, 2 x 16 x 48000";
        EXPECT_EQ(Lines{"INFO[RIGMAN]: CH00: " + reported}, rigman({"--tarn_input_format", "0"}).lines);
        ASSERT_TRUE(stop_daemon());
    }
}

// Every read of a fault or decoder file gives its descriptor back, whatever
// stands there: a daemon that reads them again and again (each fault set
// makes every process read the faults again) holds no more descriptors
// than before.
TEST_F(TviBoard, ReadingTheFaultAndDecoderFilesHoldsNoDescriptor) {
    const std::string faults = root_ + "/sim/faults/";
    std::filesystem::create_directories(faults + "a_directory");
    ASSERT_EQ(0, mkfifo((faults + "a_fifo").c_str(), 0644));
    ASSERT_TRUE(boardsim::write_file(faults + "a_large_file", std::string(65537, ' ')));
    start_daemon();
    const std::filesystem::path held = "/proc/" + std::to_string(daemon_pid_) + "/fd";
    auto descriptors = [&] {
        const std::filesystem::directory_iterator fds(held);
        return (size_t)std::distance(begin(fds), end(fds));
    };
    auto input_0 = [&] { return rigman({"--tarn_input_format", "0"}).lines; };
    const Lines camera = {"INFO[RIGMAN]: CH00: 100,1, 1920 x 1080 x 0 x 30.00, 2 x 16 x 48000"};
    input_0();
    const size_t before = descriptors();
    for (int i = 0; i < 32; ++i) {
        boardsim::set_fault("a_regular_file", std::to_string(i));
        boardsim::set_tp2823_input(0, 0, 2, i % 2 != 0);
        EXPECT_EQ(i % 2 ? Lines{"INFO[RIGMAN]: CH00: NO SIGNAL"} : camera, input_0()) << i;
    }
    // A connection the daemon still closes is no descriptor it holds.
    size_t after = 0;
    EXPECT_TRUE(eventually([&] { return (after = descriptors()) <= before; })) << before << " then " << after;
}

TEST_F(TviBoard, MissingDriverIsReportedAndTheDaemonServes) {
    boardsim::set_tp2823_missing(true);
    boardsim::set_tp2823_input(0, 3, 2, false);
    start_daemon();
    Lines log = daemon_log();
    EXPECT_EQ(1u, count_prefix(log, "ERROR[RIGMAN]: Start(N): open \"/dev/tp2823dev\" failed, err=2"));
    EXPECT_EQ(48u, count_prefix(log, "ERROR[RIGMAN]: WriteReg(N): ioctl(TP2802_WRITE_REG) failed, err=9"));

    EXPECT_EQ(Lines{"INFO[RIGMAN]: CH03: NO SIGNAL"}, rigman({"--tarn_input_format", "3"}).lines);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: value = -1"}, rigman({"--reg_read", "0", "3", "2"}).lines);
    log = daemon_log();
    EXPECT_LE(8u, count_prefix(log, "ERROR[RIGMAN]: OnGetAllFormats(N): ioctl(TP2802_GET_VIDEO_LOSS) failed, err=9"));
    EXPECT_EQ(1u, count_prefix(log, "ERROR[RIGMAN]: on_req(N): ReadReg failed"));
    EXPECT_TRUE(requests("").empty()) << "nothing reached the driver";
}

}  // namespace

// A daemon whose start read no MCU firmware version (0.0.0) reports no input
// for its life. After an update cut short, the new daemon's start says so
// after its version line, an update that answers 0 in that daemon says to
// start it again, and the daemon started then reports the inputs. A start or
// an update in a daemon that read its version says nothing of the kind.
#include <algorithm>
#include <csignal>

#include "boardsim/backdoor.h"
#include "boardsim/maintenance_backdoor.h"
#include "boardsim/mcu_backdoor.h"
#include "boardsim/sim_clock.h"
#include "boardsim/sim_root.h"
#include "daemon_fixture.h"
#include "maintenance_images.h"

namespace {

const char kStartWarning[] =
    "WARN[RIGMAN]: the MCU's firmware version was not read (0.0.0): the board may not be set up and its inputs are not "
    "reported; start the daemon again once the MCU runs its application (an MCU or FPGA update cut short: run it "
    "again first)";
const char kUpdateWarning[] =
    "WARN[RIGMAN]: the MCU runs its application, but this daemon read no firmware version at its start (0.0.0): start "
    "the daemon again to set the board up and report its inputs";
const char kVersionLine[] = "[HI3531ASOC_MCU]: MCU Version: ";
const char kWarn[] = "WARN";

Lines flags(int value) { return Lines{"INFO[RIGMAN]: flags = " + std::to_string(value)}; }

// An FPGA image of 70 chunks whose update the MCU's loop leaves after 57: on
// the command channel chunk k's write is transfer 9 + 2k, and from chunk 57's
// on every transfer is refused (its write, the acknowledgement reads and the
// questions after the failure), so that no end mark goes out.
const size_t kFpgaChunks = 70;
const unsigned kChunksTaken = 57;
std::vector<unsigned> refused_from_chunk_57() {
    std::vector<unsigned> refused;
    for (unsigned n = 9 + 2 * kChunksTaken; n < 9 + 2 * kChunksTaken + 200; ++n) refused.push_back(n);
    return refused;
}

class UnreadMcuVersion : public DaemonTest {
protected:
    std::string board() const override { return board_; }

    // Input 0 carries 1920 x 1080 progressive at 60: the WREN4HDMI boards
    // read it in record 3, WREN4AIO_V10 in record 4 (its first SDI input).
    void carry_1080p60_on_input_0() {
        if (board_ == "WREN4AIO_V10")
            boardsim::seed_mcu_registers(24, {0x38, 0x04, 0x80, 0x07, 60, 0});
        else
            seed_resolution(0, 1080, 1920, 60, 0);
    }
    Lines input_0_format() const {
        const std::string video_input = board_ == "WREN4AIO_V10" ? "6" : "2";
        return Lines{"INFO[RIGMAN]: CH00: " + video_input + ",0, 1920 x 1080 x 0 x 60.00, 2 x 16 x 48000"};
    }
    Lines input_0() { return rigman({"--tarn_input_format", "0"}).lines; }

    std::string file_of(const std::string& name, const Bytes& bytes) {
        const std::string path = root_ + "/" + name;
        boardsim::write_file(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }
    // One command with its traffic alone in the trace.
    Command traced(const std::vector<std::string>& args) {
        boardsim::clear_trace();
        return command(args);
    }

    // A new daemon on a board whose update was cut short: the warning right
    // after the version line, and no input reported.
    void expect_start_without_version(const std::string& version) {
        start_daemon();
        const Lines log = daemon_log();
        auto line = std::find(log.begin(), log.end(), kVersionLine + version);
        ASSERT_NE(log.end(), line) << ::testing::PrintToString(log);
        ASSERT_NE(log.end(), line + 1);
        EXPECT_EQ(kStartWarning, *(line + 1));
        EXPECT_EQ(Lines{kStartWarning}, with_prefix(log, kWarn));
        EXPECT_EQ(Lines{"INFO[RIGMAN]: CH00: NO SIGNAL"}, input_0());
    }
    // The update run again in that daemon answers 0 and says to start the
    // daemon again; until then the input stays hidden.
    void expect_update_that_asks_for_a_start(const std::vector<std::string>& update) {
        const Command again = command(update);
        EXPECT_EQ(flags(0), again.client);
        EXPECT_EQ(Lines{kUpdateWarning}, with_prefix(again.daemon, kWarn));
        EXPECT_EQ(Lines{"INFO[RIGMAN]: CH00: NO SIGNAL"}, input_0());
    }
    // The daemon started after that reads the version and reports the input.
    void expect_start_that_reports_the_input() {
        ASSERT_TRUE(stop_daemon());
        start_daemon();
        const Lines log = daemon_log();
        EXPECT_EQ(1u, count_prefix(log, std::string(kVersionLine) + "24.3.15 (21)"));
        EXPECT_EQ(Lines{}, with_prefix(log, kWarn));
        EXPECT_EQ(input_0_format(), input_0());
    }

    std::string board_ = "WREN4HDMI_V14";
};

TEST_F(UnreadMcuVersion, McuUpdateEndedPastItsEraseIsFinishedByTheUpdateAndANewStart) {
    carry_1080p60_on_input_0();
    start_daemon();
    EXPECT_EQ(Lines{}, with_prefix(daemon_log(), kWarn));
    EXPECT_EQ(input_0_format(), input_0());
    const std::vector<std::string> update = {"--mcu_burn_image", file_of("aprom.bin", aprom_image(1500))};

    // The boot loader of the new image tells version 22 at the jump; the
    // application version stays the one read at start.
    boardsim::set_mcu_versions({{24, 3, 15}, {1, 2, 3}, 22});
    const Command good = traced(update);
    EXPECT_EQ(flags(0), good.client);
    EXPECT_EQ(Lines{}, with_prefix(good.daemon, kWarn));
    EXPECT_EQ((Lines{"INFO[RIGMAN]: aprom = [24(0x18) 3(0x03) 15(0x0F) 22(0x16)]", "INFO[RIGMAN]: ldrom = [22(0x16)]"}),
              rigman({"--mcu_version"}).lines);
    boardsim::set_mcu_versions({{24, 3, 15}, {1, 2, 3}, 21});

    // The first page packet refused: the application is erased and the MCU
    // stays in its boot loader.
    const Lines loader = transfers_of(boardsim::trace_lines(), "0x6C");
    const auto first_page = std::find_if(loader.begin(), loader.end(),
                                         [](const std::string& l) { return l.compare(0, 13, "i2c w 0x6C A0") == 0; });
    ASSERT_NE(loader.end(), first_page);
    boardsim::set_i2c_nak(0x6C, (unsigned)(first_page - loader.begin()) + 1);
    const Command cut = command(update);
    boardsim::clear_i2c_faults(0x6C);
    EXPECT_EQ(flags(-1), cut.client);
    EXPECT_EQ(1u, count_prefix(cut.daemon, "ERROR[RIGMAN]: Fail to write page.."));
    EXPECT_EQ(Lines{}, with_prefix(cut.daemon, kWarn));
    ASSERT_TRUE(stop_daemon());

    expect_start_without_version("0.0.0 (21)");
    expect_update_that_asks_for_a_start(update);
    // The versions read at start, also after the update.
    EXPECT_EQ((Lines{"INFO[RIGMAN]: aprom = [0(0x00) 0(0x00) 0(0x00) 21(0x15)]", "INFO[RIGMAN]: ldrom = [21(0x15)]"}),
              rigman({"--mcu_version"}).lines);
    expect_start_that_reports_the_input();
}

// The FPGA update's loop left open after 57 chunks, and a new daemon. On
// WREN4AIO_V10 the MCU stays in its loop and answers MCU commands with its
// status; on WREN4HDMI_V14 the start-up's first write (two bytes) ends the
// loop, the flash holds the 57 chunks and the start-up sets the board up.
class UnreadMcuVersionFpga : public UnreadMcuVersion, public ::testing::WithParamInterface<const char*> {
protected:
    void SetUp() override {
        board_ = GetParam();
        UnreadMcuVersion::SetUp();
    }
};

INSTANTIATE_TEST_SUITE_P(Boards, UnreadMcuVersionFpga, ::testing::Values("WREN4AIO_V10", "WREN4HDMI_V14"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return info.param; });

TEST_P(UnreadMcuVersionFpga, LoopLeftOpenIsFinishedByTheUpdateAndANewStart) {
    const bool start_ends_the_loop = board_ == "WREN4HDMI_V14";
    carry_1080p60_on_input_0();
    boardsim::set_mcu_hardware_version(14, 2);
    start_daemon();
    EXPECT_EQ(Lines{}, with_prefix(daemon_log(), kWarn));
    EXPECT_EQ(input_0_format(), input_0());
    const Bytes image = bitstream(kFpgaChunks);
    const std::vector<std::string> update = {"--mcu_burn_fpga_image", file_of("xo3.bit", image)};

    const Command good = command(update);
    EXPECT_EQ(flags(0), good.client);
    EXPECT_EQ(Lines{}, with_prefix(good.daemon, kWarn));

    boardsim::set_i2c_nak(0x66, refused_from_chunk_57());
    const Command cut = command(update);
    boardsim::clear_i2c_faults(0x66);
    EXPECT_EQ(flags(-1), cut.client);
    EXPECT_EQ(Lines{}, with_prefix(cut.daemon, kWarn));
    ASSERT_TRUE(stop_daemon());

    expect_start_without_version("0.0.0 (0)");
    Bytes partly(image.begin(), image.begin() + kChunksTaken * 16);
    partly.resize(kFpgaChunks * 16, 0xFF);
    if (start_ends_the_loop) {
        EXPECT_EQ(partly, boardsim::fpga_flash(partly.size()));
        EXPECT_EQ(Lines{}, with_prefix(daemon_log(), "ERROR[RIGMAN]")) << "the start-up's writes went through";
        EXPECT_EQ(flags(0), rigman({"--mcu_set_hwver", "5", "6"}).lines);
        EXPECT_EQ(Lines{"INFO[RIGMAN]: hwver = 5.6"}, rigman({"--mcu_hwver"}).lines);
    } else {
        // The loop takes the set command's frame for nothing and answers the
        // read with its status: 0x70 and the chunks it took.
        EXPECT_EQ(flags(0), rigman({"--mcu_set_hwver", "5", "6"}).lines);
        EXPECT_EQ((std::vector<uint8_t>{14, 2}), boardsim::mcu_hardware_version());
        EXPECT_EQ(Lines{"INFO[RIGMAN]: hwver = 112.57"}, rigman({"--mcu_hwver"}).lines);
    }

    // A failed update says nothing of a start: an image without its end block.
    Bytes unended = image;
    std::fill(unended.begin() + (long)(kFpgaChunks - 1) * 16, unended.end(), 0);
    const Command refused = command({"--mcu_burn_fpga_image", file_of("unended.bit", unended)});
    EXPECT_EQ(flags(-1), refused.client);
    EXPECT_EQ(Lines{}, with_prefix(refused.daemon, kWarn));

    expect_update_that_asks_for_a_start(update);
    Bytes programmed(image.begin(), image.begin() + kFpgaChunks * 16);
    EXPECT_EQ(programmed, boardsim::fpga_flash(programmed.size()));
    expect_start_that_reports_the_input();
}

// A daemon ended right after the MCU update's erase command: the boot loader
// is busy until its erase ends, 4 s after the command. An update run in that
// time finds no idle boot loader and answers -1; run again after it, the
// update answers 0. The killed daemon sleeps three times the real time, so
// that it is still in its erase wait when the test ends it, also on a slow or
// emulated machine (the wait is then 6 s).
TEST_F(UnreadMcuVersion, McuUpdateRightAfterACutEraseFailsUntilTheEraseEnds) {
    carry_1080p60_on_input_0();
    start_daemon({"RIGMAN_SIM_TIME_SCALE=3"});
    const std::vector<std::string> update = {"--mcu_burn_image", file_of("aprom.bin", aprom_image(1500))};
    boardsim::clear_trace();
    {
        Background client("rigman/rigman", update, {"TARN_LOG_LEVEL=9"});
        ASSERT_TRUE(eventually([] { return count_prefix(boardsim::trace_lines(), "i2c w 0x6C A2") > 0; }));
        stop_daemon(SIGKILL);
        client.all_lines();
    }
    // Ended before the first 3 s wait of its erase polls: the erase has 2 s or
    // more to go.
    const Lines trace = boardsim::trace_lines();
    ASSERT_EQ(0, std::count(std::find(trace.begin(), trace.end(), "i2c w 0x6C A2"), trace.end(), "sleep 3000000"));

    expect_start_without_version("0.0.0 (21)");
    const Command busy = command(update);
    EXPECT_EQ(flags(-1), busy.client);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: Fail to jump LD ROM"}, with_prefix(busy.daemon, "ERROR[RIGMAN]"));
    EXPECT_EQ(Lines{}, with_prefix(busy.daemon, kWarn));

    boardsim::sleep_us(4000000);  // the erase has ended
    expect_update_that_asks_for_a_start(update);
    expect_start_that_reports_the_input();
}

}  // namespace

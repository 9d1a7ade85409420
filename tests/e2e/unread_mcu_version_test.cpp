// A daemon whose start read no MCU firmware version (0.0.0) reports no input
// for its life. After an update cut short, the new daemon's start says so in
// its last line, after the board's start-up, an update that answers 0 in that
// daemon says to start it again, and the daemon started then reports the
// inputs. An application that answers but gives no version the daemon takes
// is told apart: a new start reads it the same way, so its firmware is to be
// updated. A start or an update in a daemon that read its version says
// nothing of the kind.
#include <algorithm>
#include <csignal>
#include <cstdio>
#include <functional>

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
// The start's warning when the MCU's application answered as itself but gave
// no version the daemon takes; gave is what it gave, when a reply came.
std::string version_not_taken_warning(const std::string& gave) {
    return "WARN[RIGMAN]: the MCU's firmware version was not read (0.0.0): its application answered but gave no "
           "version that the daemon takes" +
           (gave.empty() ? "" : " (it gave " + gave + ")") +
           ", and its inputs are not reported; if a new start of the daemon says so again, update the MCU's firmware";
}
const char kVersionLine[] = "[HI3531ASOC_MCU]: MCU Version: ";
const char kWarn[] = "WARN";

Lines flags(int value) { return Lines{"INFO[RIGMAN]: flags = " + std::to_string(value)}; }
Lines versions_0_0_0(int boot_loader) {
    const std::string b = std::to_string(boot_loader);
    char hex[8];
    snprintf(hex, sizeof hex, "0x%02X", boot_loader);
    return Lines{"INFO[RIGMAN]: aprom = [0(0x00) 0(0x00) 0(0x00) " + b + "(" + hex + ")]",
                 "INFO[RIGMAN]: ldrom = [" + b + "(" + hex + ")]"};
}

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

    // A new daemon that reads no version: the version line, the warning as
    // the last line of the start (after all the board's start-up logged), and
    // no input reported. Gives the lines that follow the version line.
    Lines expect_start_without_version(const std::string& version, const std::string& warning = kStartWarning) {
        // At the default log level, as a reader of the log sees it: at lower
        // levels the starting process's own last lines follow its fork.
        start_daemon({"TARN_LOG_LEVEL=4"});
        const Lines log = daemon_log();
        auto line = std::find(log.begin(), log.end(), kVersionLine + version);
        EXPECT_NE(log.end(), line) << ::testing::PrintToString(log);
        EXPECT_EQ(warning, log.back());
        EXPECT_EQ(Lines{warning}, with_prefix(log, kWarn));
        EXPECT_EQ(Lines{"INFO[RIGMAN]: CH00: NO SIGNAL"}, input_0());
        return line == log.end() ? Lines{} : Lines(line + 1, log.end());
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

    // After the version line the start-up's writes find no application and
    // fail, each with its lines; the warning comes after them all.
    const Lines start = expect_start_without_version("0.0.0 (21)");
    ASSERT_FALSE(start.empty());
    const Lines failures(start.begin(), start.end() - 1);
    EXPECT_EQ(failures, with_prefix(failures, "ERROR"));
    EXPECT_LT(0u, count_prefix(failures, "ERROR[RIGMAN]: Run(N): mcu.Write failed")) << ::testing::PrintToString(start);
    expect_update_that_asks_for_a_start(update);
    // The versions read at start, also after the update.
    EXPECT_EQ(versions_0_0_0(21), rigman({"--mcu_version"}).lines);
    expect_start_that_reports_the_input();
}

// An application that answers as itself and reports 16.3.15, a version the
// daemon does not take (its year is not above 16): the start sets the board up
// but reports no input, and every new start reads the same. An FPGA update
// does not change that and says nothing of a start; an MCU firmware update
// does, as the new image may report a version the daemon takes.
TEST_F(UnreadMcuVersion, ApplicationWhoseVersionIsNotTakenIsToBeUpdated) {
    carry_1080p60_on_input_0();
    boardsim::set_mcu_versions({{16, 3, 15}, {1, 2, 3}, 21});
    // The start-up's writes go through: nothing but the warning follows the
    // version line.
    EXPECT_EQ(Lines{version_not_taken_warning("16.3.15")},
              expect_start_without_version("0.0.0 (0)", version_not_taken_warning("16.3.15")));
    EXPECT_EQ(Lines{"ERROR[HI3531ASOC_MCU]: MCU GET WRONG --------------------------------- 2"},
              with_prefix(daemon_log(), "ERROR"));
    EXPECT_EQ(versions_0_0_0(0), rigman({"--mcu_version"}).lines);

    const Bytes image = bitstream(kFpgaChunks);
    const Command fpga = command({"--mcu_burn_fpga_image", file_of("xo3.bit", image)});
    EXPECT_EQ(flags(0), fpga.client);
    const Bytes programmed(image.begin(), image.begin() + kFpgaChunks * 16);
    EXPECT_EQ(programmed, boardsim::fpga_flash(programmed.size()));
    EXPECT_EQ(Lines{}, with_prefix(fpga.daemon, kWarn));
    EXPECT_EQ(Lines{"INFO[RIGMAN]: CH00: NO SIGNAL"}, input_0());
    EXPECT_EQ(versions_0_0_0(0), rigman({"--mcu_version"}).lines);

    ASSERT_TRUE(stop_daemon());
    expect_start_without_version("0.0.0 (0)", version_not_taken_warning("16.3.15"));

    // The new image reports 24.3.15.
    boardsim::set_mcu_versions({{24, 3, 15}, {1, 2, 3}, 21});
    expect_update_that_asks_for_a_start({"--mcu_burn_image", file_of("aprom.bin", aprom_image(1500))});
    expect_start_that_reports_the_input();
}

// The start's warning tells the two ways to 0.0.0 apart: no application
// answered its identification, or the application answered and then gave no
// version the daemon takes, with the last one it gave when any came.
TEST_F(UnreadMcuVersion, StartWarningSaysWhatTheVersionReadSaw) {
    // On the command channel the identification's write and read are
    // transfers 1 and 2, the version query 3 and its 20 reads again 4 to 23.
    std::vector<unsigned> version_queries;
    for (unsigned n = 3; n <= 23; ++n) version_queries.push_back(n);
    const struct {
        const char* how;
        std::function<void()> set;
        std::string version;
        std::string warning;
    } cases[] = {
        {"in its boot loader", [] { boardsim::set_mcu_in_boot_loader(true); }, "0.0.0 (21)", kStartWarning},
        {"without application", [] { boardsim::set_mcu_without_application(true); }, "0.0.0 (21)", kStartWarning},
        {"a day 0", [] { boardsim::set_mcu_versions({{24, 3, 0}, {1, 2, 3}, 21}); }, "0.0.0 (0)",
         version_not_taken_warning("24.3.0")},
        {"the version queries refused", [&] { boardsim::set_i2c_nak(0x66, version_queries); }, "0.0.0 (0)",
         version_not_taken_warning("")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        c.set();
        expect_start_without_version(c.version, c.warning);
        ASSERT_TRUE(stop_daemon());
        boardsim::set_mcu_in_boot_loader(false);
        boardsim::set_mcu_without_application(false);
        boardsim::set_mcu_versions({{24, 3, 15}, {1, 2, 3}, 21});
        boardsim::clear_i2c_faults(0x66);
    }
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
        // The erase command's line is traced before the boot loader takes it:
        // the wait after it shows that it was taken.
        ASSERT_TRUE(eventually([] {
            const Lines trace = boardsim::trace_lines();
            return std::find(std::find(trace.begin(), trace.end(), "i2c w 0x6C A2"), trace.end(), "sleep 2000000") !=
                   trace.end();
        }));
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

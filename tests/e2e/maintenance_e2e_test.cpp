// The maintenance commands of the built rigman against a simulated board:
// EDID check and write, MCU firmware update and FPGA flash update. After each
// the daemon goes on serving.
#include <fcntl.h>
#include <regex>
#include <sys/stat.h>
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "boardsim/maintenance_backdoor.h"
#include "boardsim/mcu_backdoor.h"
#include "boardsim/sim_root.h"
#include "daemon_fixture.h"
#include "framing.h"
#include "maintenance_images.h"
#include "pipes.h"

using namespace __rigman_detail__;

namespace {

const unsigned kEdidPins[4] = {4, 5, 6, 7};  // port 0x90 on the WREN4HDMI boards

// Traffic to the MCU's command channel and boot loader, and its output lines:
// what the maintenance commands cause (the daemon's tick reads only 0x64).
Lines maintenance_traffic() {
    Lines out;
    for (const std::string& l : boardsim::trace_lines())
        if (l.compare(0, 10, "i2c w 0x66") == 0 || l.compare(0, 10, "i2c r 0x66") == 0 ||
            l.compare(0, 10, "i2c w 0x6C") == 0 || l.compare(0, 10, "i2c r 0x6C") == 0 ||
            l.compare(0, 8, "mcu line") == 0)
            out.push_back(l);
    return out;
}

class Maintenance : public DaemonTest {
protected:
    // One client command, with the traffic before it put aside.
    Command command(const std::vector<std::string>& args) {
        boardsim::clear_trace();
        return DaemonTest::command(args);
    }
    std::string file_of(const std::string& name, const Bytes& bytes) {
        std::string path = root_ + "/" + name;
        boardsim::write_file(path, std::string(bytes.begin(), bytes.end()));
        return path;
    }
    void expect_serving() {
        EXPECT_EQ(Lines{"INFO[RIGMAN]: TARN_BOARD_TYPE = 0x0004E138"}, rigman({"--board_type"}).lines);
    }
    static Lines flags(int value) { return Lines{"INFO[RIGMAN]: flags = " + std::to_string(value)}; }
};

TEST_F(Maintenance, EdidCheckAndWrite) {
    for (unsigned port = 0; port < 4; ++port) boardsim::seed_edid(0x90, kEdidPins[port], Bytes(256, (uint8_t)port));
    boardsim::seed_edid(0x90, 6, well_formed_edid());
    start_daemon();

    Command check = command({"--mcu_check_edid", "2"});
    EXPECT_EQ(flags(0), check.client);
    static const std::regex block(R"(INFO\[RIGMAN\]: (\d+): ([0-9A-F]{2} ){7}[0-9A-F]{2})");
    std::vector<int> offsets;
    std::smatch m;
    for (const std::string& l : check.daemon)
        if (std::regex_match(l, m, block)) offsets.push_back(std::stoi(m[1]));
    ASSERT_EQ(32u, offsets.size());
    for (int i = 0; i < 32; ++i) EXPECT_EQ(8 * i, offsets[i]);

    Bytes file(256);
    for (size_t i = 0; i < file.size(); ++i) file[i] = (uint8_t)(255 - i);
    Command write = command({"--mcu_burn_edid", "1", file_of("edid.bin", file)});
    EXPECT_EQ(flags(128), write.client);  // (255 + ... + 0) mod 256
    EXPECT_EQ(file, boardsim::edid_bytes(0x90, 5));
    EXPECT_EQ(Bytes(256, 0), boardsim::edid_bytes(0x90, 4));
    EXPECT_EQ(well_formed_edid(), boardsim::edid_bytes(0x90, 6));
    EXPECT_EQ(Bytes(256, 3), boardsim::edid_bytes(0x90, 7));
    EXPECT_EQ((Lines{"mcu line 0x90 4 0", "mcu line 0x90 5 0", "mcu line 0x90 6 0", "mcu line 0x90 7 0",
                     "mcu line 0x90 5 1", "mcu line 0x90 5 0"}),
              with_prefix(boardsim::trace_lines(), "mcu line"));

    Command short_file = command({"--mcu_burn_edid", "1", file_of("short.bin", Bytes(255, 1))});
    EXPECT_EQ(flags(-1), short_file.client);
    EXPECT_EQ(1u, count_prefix(short_file.daemon, "ERROR[RIGMAN]: read_edid_file(N): Unexpected file (\"" + root_ +
                                                      "/short.bin\") size ! (255 != 256)"));
    EXPECT_EQ(file, boardsim::edid_bytes(0x90, 5));

    Command port4 = command({"--mcu_check_edid", "4"});
    EXPECT_EQ(flags(-1), port4.client);
    EXPECT_EQ(1u, count_prefix(port4.daemon, "ERROR[RIGMAN]: check_port(N): unexpected value, chip=4"));
    EXPECT_EQ(Lines{}, maintenance_traffic());
    expect_serving();
}

class MaintenanceWithoutEdidPorts : public Maintenance {
    std::string board() const override { return "WREN4HDMIQL"; }
};

TEST_F(MaintenanceWithoutEdidPorts, EdidCommandsAreRefused) {
    start_daemon();
    for (auto args : {std::vector<std::string>{"--mcu_check_edid", "0"},
                      std::vector<std::string>{"--mcu_burn_edid", "0", file_of("edid.bin", Bytes(256, 1))}}) {
        Command c = command(args);
        EXPECT_EQ(flags(-1), c.client);
        EXPECT_EQ(1u, count_prefix(c.daemon, "ERROR[RIGMAN]: check_port(N): get_hdmi_edid_port_info failed"));
        EXPECT_EQ(Lines{}, maintenance_traffic());
    }
}

TEST_F(Maintenance, McuFirmwareUpdate) {
    start_daemon();
    const struct {
        size_t n;
        Bytes beyond;         // programmed after the image
        std::string closing;  // the stream's last trailer, or its last packet
    } cases[] = {
        {1000, {}, "i2c w 0x6C A7 E8 55 AA"},                    // a partial last page of 488 bytes
        {1024, Bytes(16, 0), "i2c w 0x6C A7 10 55 AA 00 00 00 00"},  // a closing page of 16 zeros
        {32768, {}, "i2c w 0x6C A0 40 00"},                      // an empty page 64
    };
    for (const auto& c : cases) {
        Bytes image = aprom_image(c.n);
        Command update = command({"--mcu_burn_image", file_of("aprom.bin", image)});
        EXPECT_EQ(flags(0), update.client) << c.n;
        Bytes flash = image;
        flash.insert(flash.end(), c.beyond.begin(), c.beyond.end());
        flash.resize(32768, 0xFF);
        EXPECT_EQ(flash, boardsim::mcu_application_flash()) << c.n;
        Lines pages = with_prefix(maintenance_traffic(), c.closing);
        EXPECT_EQ(1u, pages.size()) << c.n;
        EXPECT_EQ(1u, count_prefix(update.daemon, "INFO[RIGMAN]: Success to update APROM"));
        expect_serving();
    }

    Bytes marked = aprom_image(1000);
    marked[14] = 0x20;
    Command wrong = command({"--mcu_burn_image", file_of("marked.bin", marked)});
    EXPECT_EQ(flags(-1), wrong.client);
    EXPECT_EQ(1u, count_prefix(wrong.daemon, "ERROR[RIGMAN]: Wrong APROM file"));
    EXPECT_EQ(Lines{}, maintenance_traffic());
    expect_serving();
}

TEST_F(Maintenance, McuFirmwareUpdateFaults) {
    start_daemon();
    const struct {
        const char* name;
        void (*inject)(bool on);
        const char* message;
    } cases[] = {
        {"boot loader busy", [](bool on) { boardsim::set_boot_loader_stays_busy(on); },
         "ERROR[RIGMAN]: Fail to jump LD ROM"},
        {"busy after the erase", [](bool on) { boardsim::set_boot_loader_stays_busy(on, 0xA2); },
         "ERROR[RIGMAN]: Busy in LDROM"},
        {"page status B", [](bool on) { boardsim::set_page_status(on, 'B'); }, "ERROR[RIGMAN]: Fail to write page.."},
        {"application silent", boardsim::set_mcu_image_does_not_start, "ERROR[RIGMAN]: Fail to run APROM"},
    };
    std::string path = file_of("aprom.bin", aprom_image(1200));
    for (const auto& c : cases) {
        boardsim::set_mcu_in_boot_loader(false);
        c.inject(true);
        Command update = command({"--mcu_burn_image", path});
        c.inject(false);
        EXPECT_EQ(flags(-1), update.client) << c.name;
        EXPECT_EQ(1u, count_prefix(update.daemon, c.message)) << c.name;
        EXPECT_EQ(0u, count_prefix(update.daemon, "INFO[RIGMAN]: Success to update APROM")) << c.name;
        expect_serving();
    }
}

// A flash byte that keeps its erased value: the boot loader's checksum is not
// the image's sum, and the update fails; once the byte programs again, the
// same update leaves exactly the image.
TEST_F(Maintenance, McuFirmwareUpdateThatDoesNotVerifyFailsAndCanBeRunAgain) {
    start_daemon();
    Bytes image = aprom_image(1200);
    const unsigned kStuck = 700;  // on the second page
    uint32_t sum = 0;
    for (uint8_t b : image) sum += b;
    std::string path = file_of("aprom.bin", image);

    boardsim::set_mcu_flash_stuck_byte(true, kStuck);
    Command stuck = command({"--mcu_burn_image", path});
    boardsim::set_mcu_flash_stuck_byte(false);
    EXPECT_EQ(flags(-1), stuck.client);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: FAIL_CHECKSUM, checksum = (" + std::to_string(sum - image[kStuck] + 0xFF) +
                    " ?= " + std::to_string(sum) + "), len = (0 ?= 1200)"},
              with_prefix(stuck.daemon, "ERROR[RIGMAN]"));
    expect_serving();

    Command again = command({"--mcu_burn_image", path});
    EXPECT_EQ(flags(0), again.client);
    EXPECT_EQ(Lines{}, with_prefix(again.daemon, "ERROR[RIGMAN]"));
    image.resize(32768, 0xFF);
    EXPECT_EQ(image, boardsim::mcu_application_flash());
    expect_serving();
}

// A board that polls the erase, and one that gives it a fixed time and checks
// nothing after it.
struct EraseBoard {
    const char* board;
    uint32_t word0;                        // the configuration word 0 left, from kWord0
    std::vector<std::string> after_erase;  // the traffic after the refused erase
};

// Configuration words with bit 1 of word 0 clear, which the update sets.
const uint32_t kWord0 = 0x7D, kWord1 = 0x12345678;

void PrintTo(const EraseBoard& b, std::ostream* os) { *os << b.board; }

class RefusedErase : public Maintenance, public ::testing::WithParamInterface<EraseBoard> {
    std::string board() const override { return GetParam().board; }
};

// The polling board writes the configuration back and reads it back; the
// fixed-wait board leaves it as action 4 set it, as a finished update there.
INSTANTIATE_TEST_SUITE_P(Boards, RefusedErase,
                         ::testing::Values(EraseBoard{"WREN4HDMI_V14", kWord0,
                                                      {"i2c w 0x6C A1 55 AA A5 7D 00 00 00 78 56 34 12",
                                                       "i2c w 0x6C A8",
                                                       // the old image's checksum last
                                                       "i2c r 0x6C 15 00 55 AA 7D 00 00 00 78 56 34 12 4F DB 02 00",
                                                       "i2c w 0x6C A4", "i2c w 0x66 AB 03 12 34 57",
                                                       "i2c r 0x66 4D 43 03"}},
                                           EraseBoard{"BASALTB_V11", kWord0 | 2,
                                                      {"i2c w 0x6C A4", "i2c w 0x66 AB 03 12 34 57",
                                                       "i2c r 0x66 4D 43 03"}}),
                         [](const ::testing::TestParamInfo<EraseBoard>& info) { return info.param.board; });

// An erase command the boot loader did not take fails the update before any
// page goes over the old image. It changed nothing: the boot loader hands back
// to the old application as at the end of an update, so the MCU serves at
// once, and the same update run again leaves exactly the new image.
TEST_P(RefusedErase, FailsAndLeavesTheOldApplicationServing) {
    start_daemon();
    Bytes old_image = aprom_image(1500);
    ASSERT_EQ(flags(0), command({"--mcu_burn_image", file_of("a.bin", old_image)}).client);
    boardsim::set_mcu_config_words(kWord0, kWord1);
    Bytes image = aprom_image(1500, 0x58);
    std::string path = file_of("b.bin", image);

    // The boot loader's transfers before the erase: the jump's information
    // block, two idle queries, action 4's information block, its configuration
    // write and its idle query.
    boardsim::set_i2c_nak(0x6C, 12);
    Command refused = command({"--mcu_burn_image", path});
    boardsim::clear_i2c_faults(0x6C);
    EXPECT_EQ(flags(-1), refused.client);
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: Fail to erase APROM"}, with_prefix(refused.daemon, "ERROR[RIGMAN]"));
    EXPECT_EQ(Lines{"INFO[RIGMAN]: The APROM runs as before"}, with_prefix(refused.daemon, "INFO[RIGMAN]: The APROM"));
    EXPECT_EQ(0u, count_prefix(refused.daemon, "INFO[RIGMAN]: Success to update APROM"));
    // The configuration as action 4 found it (only the polling board clears
    // the bit it set), the run command, and the old application's answer.
    Lines traffic = maintenance_traffic();
    auto erase = std::find(traffic.begin(), traffic.end(), "i2c w 0x6C nak");
    ASSERT_NE(traffic.end(), erase);
    EXPECT_EQ(GetParam().after_erase, Lines(erase + 1, traffic.end()));
    EXPECT_EQ(GetParam().word0, boardsim::mcu_config_word(0));
    EXPECT_EQ(kWord1, boardsim::mcu_config_word(1));
    old_image.resize(32768, 0xFF);
    EXPECT_EQ(old_image, boardsim::mcu_application_flash());

    EXPECT_EQ(flags(0), rigman({"--mcu_set_hwver", "5", "6"}).lines);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: hwver = 5.6"}, rigman({"--mcu_hwver"}).lines);
    EXPECT_EQ(flags(0), rigman({"--xxx_mcu_write", "0xF8", "0x21"}).lines);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: [ 0x21 ]"}, rigman({"--xxx_mcu_read", "0xF8", "1"}).lines);

    Command again = command({"--mcu_burn_image", path});
    EXPECT_EQ(flags(0), again.client);
    image.resize(32768, 0xFF);
    EXPECT_EQ(image, boardsim::mcu_application_flash());
}

// An MCU found in its boot loader may hold no application that runs: after a
// refused erase it stays there, with nothing sent after the erase, and the
// update run again programs the image.
TEST_F(Maintenance, RefusedEraseLeavesAnMcuFoundInItsBootLoaderThere) {
    start_daemon();
    boardsim::set_mcu_in_boot_loader(true);
    Bytes image = aprom_image(1500, 0x58);
    std::string path = file_of("b.bin", image);
    // As on a board that is not in its boot loader: the jump's information
    // block, two idle queries, action 4's block, its configuration write and
    // idle query; the jump requests go unanswered to the command channel.
    boardsim::set_i2c_nak(0x6C, 12);
    Command refused = command({"--mcu_burn_image", path});
    boardsim::clear_i2c_faults(0x6C);
    EXPECT_EQ(flags(-1), refused.client);
    EXPECT_EQ(1u, count_prefix(refused.daemon, "ERROR[RIGMAN]: Fail to erase APROM"));
    EXPECT_EQ(0u, count_prefix(refused.daemon, "INFO[RIGMAN]: Success to update APROM"));
    Lines traffic = maintenance_traffic();
    ASSERT_FALSE(traffic.empty());
    EXPECT_EQ("i2c w 0x6C nak", traffic.back());
    EXPECT_EQ(Lines{"INFO[RIGMAN]: hwver = -1.-1"}, rigman({"--mcu_hwver"}).lines) << "still in its boot loader";

    EXPECT_EQ(flags(0), command({"--mcu_burn_image", path}).client);
    image.resize(32768, 0xFF);
    EXPECT_EQ(image, boardsim::mcu_application_flash());
}

TEST_F(Maintenance, FpgaFlashUpdate) {
    std::string progress = boardsim::host_path("/var/xo3_progress.log");
    start_daemon();
    Bytes image = bitstream(48);  // 768 bytes of data: 48 chunks
    Command update = command({"--mcu_burn_fpga_image", file_of("xo3.bit", image)});
    EXPECT_EQ(flags(0), update.client);
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 768), boardsim::fpga_flash(768));
    std::string text;
    ASSERT_TRUE(boardsim::read_file(progress, &text));
    EXPECT_EQ("0%\n0.00%\n33.33%\n66.67%\n100%\n", text);
    EXPECT_EQ(1u, count_prefix(update.daemon, "INFO[RIGMAN]: Spends "));
    expect_serving();

    Bytes wrong = bitstream(4);
    wrong[2] = 0xBE;
    for (const Bytes& refused : {wrong, bitstream(4, 0)}) {
        boardsim::write_file(progress, "earlier\n");
        Command c = command({"--mcu_burn_fpga_image", file_of("bad.bit", refused)});
        EXPECT_EQ(flags(-1), c.client);
        EXPECT_EQ(1u, count_prefix(c.daemon, "ERROR[RIGMAN]: UpdateXO3(N): UpdateXO3 wrong data file"));
        EXPECT_EQ(1u, count_prefix(c.daemon, "INFO[RIGMAN]: Spends "));
        ASSERT_TRUE(boardsim::read_file(progress, &text));
        EXPECT_EQ("earlier\n", text);
        EXPECT_EQ(Lines{}, maintenance_traffic());
    }

    boardsim::set_fpga_no_ack(true, 20);
    Command stuck = command({"--mcu_burn_fpga_image", file_of("xo3.bit", image)});
    EXPECT_EQ(flags(-1), stuck.client);
    EXPECT_EQ(1u, count_prefix(stuck.daemon, "ERROR[RIGMAN]: chunk_taken(N): Something wrong here"));
    ASSERT_TRUE(boardsim::read_file(progress, &text));
    EXPECT_EQ("0%\n0.00%\n33.33%\n", text);
    expect_serving();
}

// One refused transfer on the MCU's command channel at each step of an FPGA
// update, or a fault of the MCU's update loop: the update answers 0 only with
// the image in the FPGA flash; either way the MCU is out of its update loop, so
// it serves its commands and the same update, run again, programs the image.
TEST_F(Maintenance, FailedFpgaUpdateLeavesTheMcuServing) {
    // 41 chunks. On the channel: the identification query and its reply (1,
    // 2), the enter command's frame and its reply (3, 4), the erase wait's four
    // status reads (5 to 8), chunk k's write and acknowledgement (9 + 2k,
    // 10 + 2k), the end mark (91).
    const size_t kChunks = 41, kData = kChunks * 16;
    const struct {
        const char* step;
        std::vector<unsigned> refused;  // transfers on the channel
        void (*loop_fault)(bool on);    // when none is refused
        int flags;
    } cases[] = {
        {"the identification query", {1}, nullptr, 0},
        {"the identification reply", {2}, nullptr, 0},
        {"the enter command", {3}, nullptr, -1},
        {"the enter command's reply", {4}, nullptr, 0},
        {"a status read of the erase wait", {6}, nullptr, 0},
        {"a chunk write", {49}, nullptr, -1},
        {"an acknowledgement", {50}, nullptr, 0},
        {"the last chunk", {89}, nullptr, -1},
        {"the end mark, but for its last try", {91, 92}, nullptr, 0},
        {"chunk 20 never taken", {}, [](bool on) { boardsim::set_fpga_no_ack(on, 20); }, -1},
        {"an erase that never ends", {}, boardsim::set_fpga_stuck_erasing, -1},
    };
    start_daemon();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const auto& c = cases[i];
        Bytes image = bitstream(kChunks);
        image[100] = (uint8_t)i;  // no image is the one before it
        Bytes flash(image.begin(), image.begin() + kData);
        flash.resize(kData + 16, 0xFF);
        std::string path = file_of("xo3.bit", image);

        if (c.loop_fault)
            c.loop_fault(true);
        else
            boardsim::set_i2c_nak(0x66, c.refused);
        Command update = command({"--mcu_burn_fpga_image", path});
        if (c.loop_fault)
            c.loop_fault(false);
        else
            boardsim::clear_i2c_faults(0x66);
        EXPECT_EQ(flags(c.flags), update.client) << c.step;
        if (c.flags == 0) {
            EXPECT_EQ(flash, boardsim::fpga_flash(flash.size())) << c.step;
        }

        std::string major = std::to_string(i + 2);
        EXPECT_EQ(flags(0), rigman({"--mcu_set_hwver", major, "7"}).lines) << c.step;
        EXPECT_EQ(Lines{"INFO[RIGMAN]: hwver = " + major + ".7"}, rigman({"--mcu_hwver"}).lines) << c.step;

        Command again = command({"--mcu_burn_fpga_image", path});
        EXPECT_EQ(flags(0), again.client) << c.step;
        EXPECT_EQ(flash, boardsim::fpga_flash(flash.size())) << c.step;
    }
}

// Writes of two bytes to the MCU's command channel: the end mark, which
// outside the update loop is a tunnel frame.
Lines end_marks(const Lines& traffic) {
    static const std::regex two_bytes(R"(i2c w 0x66 [0-9A-F]{2} [0-9A-F]{2})");
    Lines out;
    for (const std::string& l : traffic)
        if (std::regex_match(l, two_bytes)) out.push_back(l);
    return out;
}

// An MCU that never entered its update loop gets no end mark: its enter
// command refused, or an application without FPGA support. Outside the loop a
// read of the channel gives the application's last reply, here also one that
// begins as the erase status does (the hardware version 14.0 just read).
TEST_F(Maintenance, FpgaUpdateOfAnMcuOutsideItsLoopSendsNoEndMark) {
    const size_t kData = 41 * 16;
    const struct {
        const char* why;
        bool without_fpga_support;
        bool stale_erase_status;
    } cases[] = {
        {"enter command refused", false, false},
        {"enter command refused, a stale reply like the erase status", false, true},
        {"no FPGA support", true, false},
        {"no FPGA support, a stale reply like the erase status", true, true},
    };
    start_daemon();
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const auto& c = cases[i];
        Bytes image = bitstream(41);
        image[100] = (uint8_t)i;  // no image is the one before it
        Bytes before = boardsim::fpga_flash(kData);
        std::string path = file_of("xo3.bit", image);
        if (c.stale_erase_status) {
            ASSERT_EQ(flags(0), rigman({"--mcu_set_hwver", "14", "0"}).lines);
            ASSERT_EQ(Lines{"INFO[RIGMAN]: hwver = 14.0"}, rigman({"--mcu_hwver"}).lines);
        }
        if (c.without_fpga_support)
            boardsim::set_mcu_versions({{24, 3, 101}, {1, 2, 3}, 21});
        else
            boardsim::set_i2c_nak(0x66, {3});
        Command update = command({"--mcu_burn_fpga_image", path});
        boardsim::clear_i2c_faults(0x66);
        EXPECT_EQ(flags(-1), update.client) << c.why;
        EXPECT_EQ(Lines{}, end_marks(maintenance_traffic())) << c.why;
        EXPECT_EQ(0u, count_prefix(update.daemon, "ERROR[RIGMAN]: end_loop(N)")) << c.why;
        EXPECT_EQ(before, boardsim::fpga_flash(kData)) << c.why;

        EXPECT_EQ(flags(0), rigman({"--mcu_set_hwver", "5", "6"}).lines) << c.why;
        EXPECT_EQ(Lines{"INFO[RIGMAN]: hwver = 5.6"}, rigman({"--mcu_hwver"}).lines) << c.why;
        boardsim::set_mcu_versions({{24, 3, 15}, {1, 2, 3}, 21});
        Command again = command({"--mcu_burn_fpga_image", path});
        EXPECT_EQ(flags(0), again.client) << c.why;
        EXPECT_EQ(Bytes(image.begin(), image.begin() + kData), boardsim::fpga_flash(kData)) << c.why;
    }
}

// An end mark refused at every try leaves the MCU in its loop: a failure. The
// next update finds the MCU there when it asks which mode it is in, ends the
// loop, asks again and, with the application answering, programs the image.
TEST_F(Maintenance, FpgaUpdateAfterAnEndMarkThatNeverWentThroughEndsTheLoopFirst) {
    start_daemon();
    Bytes image = bitstream(41);
    std::string path = file_of("xo3.bit", image);
    boardsim::set_i2c_nak(0x66, {91, 92, 93});
    Command update = command({"--mcu_burn_fpga_image", path});
    boardsim::clear_i2c_faults(0x66);
    EXPECT_EQ(flags(-1), update.client);
    EXPECT_EQ(Lines(3, "i2c w 0x66 nak"), with_prefix(maintenance_traffic(), "i2c w 0x66 nak"));
    EXPECT_EQ(1u, count_prefix(update.daemon, "ERROR[RIGMAN]: end_loop(N): Something wrong here"));
    std::string text;
    ASSERT_TRUE(boardsim::read_file(boardsim::host_path("/var/xo3_progress.log"), &text));
    EXPECT_EQ("0%\n0.00%\n39.02%\n78.05%\n", text);

    Command next = command({"--mcu_burn_fpga_image", path});
    EXPECT_EQ(flags(0), next.client);
    Bytes flash(image.begin(), image.begin() + 41 * 16);
    flash.resize(42 * 16, 0xFF);
    EXPECT_EQ(flash, boardsim::fpga_flash(flash.size()));
    // The loop's status at each of the 20 reads, its end mark, then the
    // application's identification before the enter command.
    Lines expected{"i2c w 0x66 AB 07 12 34 57"};
    expected.insert(expected.end(), 20, "i2c r 0x66 70 29 00 00 00 00 00");
    expected.insert(expected.end(), {"i2c w 0x66 FF FF", "i2c w 0x66 AB 07 12 34 57", "i2c r 0x66 4D 43 03 00 00 00 00",
                                     "i2c w 0x66 AB 03 12 34 61"});
    Lines traffic = maintenance_traffic();
    ASSERT_LE(expected.size(), traffic.size());
    EXPECT_EQ(expected, Lines(traffic.begin(), traffic.begin() + (long)expected.size()));
    EXPECT_EQ(flags(0), rigman({"--mcu_set_hwver", "5", "6"}).lines);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: hwver = 5.6"}, rigman({"--mcu_hwver"}).lines);
}

// A refused end mark is tried again after the poll wait, not at once.
TEST_F(Maintenance, RefusedEndMarkIsTriedAgainAfterAPause) {
    start_daemon();
    boardsim::set_i2c_nak(0x66, {91, 92});
    Command update = command({"--mcu_burn_fpga_image", file_of("xo3.bit", bitstream(41))});
    boardsim::clear_i2c_faults(0x66);
    EXPECT_EQ(flags(0), update.client);
    Lines trace = boardsim::trace_lines();
    auto first = std::find(trace.begin(), trace.end(), "i2c w 0x66 nak");
    ASSERT_NE(trace.end(), first);
    EXPECT_EQ((Lines{"i2c w 0x66 nak", "sleep 20000", "i2c w 0x66 nak", "sleep 20000", "i2c w 0x66 FF FF"}),
              Lines(first, std::find(first, trace.end(), "i2c w 0x66 FF FF") + 1));
}

// A FIFO at the progress file's path: without a reader, or with one that
// never reads and is full before the update.
struct ProgressFifo {
    const char* name;
    bool reader;
};

void PrintTo(const ProgressFifo& f, std::ostream* os) { *os << f.name; }

class FifoAsProgressFile : public Maintenance, public ::testing::WithParamInterface<ProgressFifo> {};

INSTANTIATE_TEST_SUITE_P(Progress, FifoAsProgressFile,
                         ::testing::Values(ProgressFifo{"WithoutReader", false},
                                           ProgressFifo{"ReaderThatNeverReads", true}),
                         [](const ::testing::TestParamInfo<ProgressFifo>& info) { return info.param.name; });

TEST_P(FifoAsProgressFile, FpgaUpdateGoesOnAndTheDaemonServes) {
    const std::string progress = boardsim::host_path("/var/xo3_progress.log");
    ASSERT_EQ(0, mkfifo(progress.c_str(), 0600));
    const ClosedAtEnd reader(GetParam().reader ? open(progress.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC) : -1);
    const ClosedAtEnd filler(GetParam().reader ? open(progress.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC) : -1);
    if (GetParam().reader) {
        ASSERT_GE(filler.fd, 0);
        fill_pipe(filler.fd);
    }
    start_daemon();

    Bytes image = bitstream(48);
    Command update = command({"--mcu_burn_fpga_image", file_of("xo3.bit", image)});
    ASSERT_EQ(flags(0), update.client) << "the daemon answers";
    EXPECT_EQ(Bytes(image.begin(), image.begin() + 768), boardsim::fpga_flash(768));
    expect_serving();
}

// Paths that name no image file: each refused at once, before any byte goes
// to the MCU, which stays in its application; peer text is logged escaped.
TEST_F(Maintenance, PathsThatAreNoImageAreRefusedAtOnce) {
    const std::string fifo = root_ + "/image.fifo", forged = root_ + "/x\nINFO[RIGMAN]: forged\x1b[2J";
    ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
    auto not_regular = [](const std::string& path) {
        return "ERROR[RIGMAN]: open_regular_file(N): File \"" + path + "\" is not a regular file";
    };
    const struct {
        std::string path;
        std::string logged;
    } paths[] = {
        {"/dev/zero", not_regular("/dev/zero")},
        {fifo, not_regular(fifo)},
        {root_, not_regular(root_)},
        {root_ + "/missing.bin",
         "ERROR[RIGMAN]: file_accessible(N): File \"" + root_ + "/missing.bin\" access failed, errno=2"},
        {forged, "ERROR[RIGMAN]: file_accessible(N): File \"" + root_ +
                     "/x\\x0AINFO[RIGMAN]: forged\\x1B[2J\" access failed, errno=2"},
    };
    const std::vector<std::string> commands[] = {{"--mcu_burn_image"}, {"--mcu_burn_fpga_image"}, {"--mcu_burn_edid", "0"}};
    start_daemon();
    for (const auto& p : paths) {
        for (std::vector<std::string> args : commands) {
            args.push_back(p.path);
            Command c = command(args);
            EXPECT_EQ(flags(-1), c.client) << args[0] << " " << p.path;
            EXPECT_EQ(1u, count_prefix(c.daemon, p.logged)) << ::testing::PrintToString(c.daemon);
            EXPECT_EQ(0u, count_prefix(c.daemon, "INFO[RIGMAN]: forged"));
            EXPECT_EQ(Lines{}, maintenance_traffic()) << args[0] << " " << p.path;
        }
    }
    EXPECT_EQ(Lines{"INFO[RIGMAN]: CH00: NO SIGNAL"}, rigman({"--tarn_input_format", "0"}).lines)
        << "the MCU still runs its application";
}

TEST_F(Maintenance, PathWithoutEndIsRefusedAndTheDaemonGoesOn) {
    start_daemon();
    int fd = connect_raw();
    ASSERT_GE(fd, 0);
    req_t req = {};
    req.h = {0x10C, 4096};
    memset(req.u.mcu_burn_image.path, 'a', sizeof req.u.mcu_burn_image.path);
    ASSERT_EQ(8 + 4096, send_req(fd, req));
    resp_t resp = {};
    ASSERT_EQ(12, recv_resp(fd, resp));
    EXPECT_EQ(0x810Cu, resp.h.id);
    EXPECT_EQ(-1, resp.u.flags);
    close(fd);
    EXPECT_TRUE(
        daemon_logged("ERROR[RIGMAN]: request_path(N): unexpected value, the path has no end within its field"));
    expect_serving();
}

}  // namespace

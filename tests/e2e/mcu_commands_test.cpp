// The MCU access commands through the built rigman, against a daemon on a
// simulated WREN4HDMI board: the client's exact lines, and each command's
// effect on the simulated board.
#include "boardsim/backdoor.h"
#include "boardsim/maintenance_backdoor.h"
#include "boardsim/mcu_backdoor.h"
#include "boardsim/oled_backdoor.h"
#include "daemon_fixture.h"

namespace {

using Bytes = std::vector<uint8_t>;
// Tests that read the trace or change the MCU go through start_board; the version tests call
// start_daemon themselves because they compare nothing but answers, and the parse test starts no
// daemon at all.
class McuCommands : public DaemonTest {
protected:
    // The service answers once it has brought the board up: after the first
    // answer, the MCU's traffic and state are the commands' alone.
    void start_board() {
        start_daemon();
        ASSERT_EQ(0, rigman({"--board_type"}).status);
        // Drops the traffic of the bring-up, so that a count of zero frames or an expected order
        // in the trace speaks for the command under test.
        boardsim::clear_trace();
    }
};

// The client's own lines at DEBUG too: those of its [RIGMAN] module, without
// the version line every start logs.
Lines with_debug(const ProgramRun& run) {
    Lines own;
    // The tag is looked for anywhere in the line, since the level stands before it: INFO, DEBUG
    // and ERROR lines all pass, in the order they were printed.
    for (const std::string& l : run.lines)
        if (l.find("[RIGMAN]: ") != std::string::npos && l.find("rigman version") == std::string::npos)
            own.push_back(l);
    return own;
}

// Returns n bytes rising by one from the given value, so counting(8, 0xF0) is F0 to F7. The cast
// wraps past 0xFF to 0. Since neighbours differ, a shifted or swapped byte shows in a comparison.
Bytes counting(size_t n, uint8_t from) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = (uint8_t)(from + i);
    return b;
}

TEST_F(McuCommands, BoardTypeAndMcuVersion) {
    start_daemon();
    EXPECT_EQ(Lines{"INFO[RIGMAN]: TARN_BOARD_TYPE = 0x0004E138"}, rigman({"--board_type"}).lines);
    ProgramRun run = rigman({"--mcu_version"});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ((Lines{"INFO[RIGMAN]: aprom = [24(0x18) 3(0x03) 15(0x0F) 21(0x15)]", "INFO[RIGMAN]: ldrom = [21(0x15)]"}),
              run.lines);
}

TEST_F(McuCommands, VersionOfAnMcuThatSatInItsBootLoaderAtStart) {
    // Must come before start_daemon, as the case is about the state the daemon finds at its start.
    // The first three aprom numbers are then 0, while the fourth and the ldrom number stay 21.
    boardsim::set_mcu_without_application(true);
    start_daemon();
    EXPECT_EQ((Lines{"INFO[RIGMAN]: aprom = [0(0x00) 0(0x00) 0(0x00) 21(0x15)]", "INFO[RIGMAN]: ldrom = [21(0x15)]"}),
              rigman({"--mcu_version"}).lines);
}

TEST_F(McuCommands, HardwareVersionAndStorageAreKeptByTheMcu) {
    start_board();
    // One argument is decimal and one hexadecimal, so both notations are parsed. The result is
    // checked twice, in the simulated MCU and through the client's own read.
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, rigman({"--mcu_set_hwver", "2", "0x7"}).lines);
    EXPECT_EQ((Bytes{2, 7}), boardsim::mcu_hardware_version());
    EXPECT_EQ(Lines{"INFO[RIGMAN]: hwver = 2.7"}, rigman({"--mcu_hwver"}).lines);
    // The two log lines differ in the case of one letter, "version" and then "Version", so the
    // expected texts must keep that spelling.
    EXPECT_TRUE(in_order(daemon_log(), {"INFO[RIGMAN]: HW version: 2.7", "INFO[RIGMAN]: HW Version: 2.7"}));

    ProgramRun set = rigman({"--xxx_mcu_set_storage", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "0xFC"});
    EXPECT_EQ(Lines{"INFO[RIGMAN]: xxx_mcu_set_storage success"}, set.lines);
    Bytes stored = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xFC};
    EXPECT_EQ(stored, boardsim::mcu_storage());
    Lines printed;
    // Builds the expected output from the stored bytes: the index is decimal and the value two hex
    // digits, so index 9, holding 10, gives "storage 9 is 0x0A".
    for (unsigned i = 0; i < stored.size(); ++i) {
        char line[64];
        snprintf(line, sizeof line, "INFO[RIGMAN]: storage %u is 0x%02X", i, stored[i]);
        printed.push_back(line);
    }
    EXPECT_EQ(printed, rigman({"--xxx_mcu_get_storage"}).lines);
}

// The storage bytes' transfer refused (the frame written, or the reply read):
// the client prints no success and no bytes, the MCU keeps what it had, and
// without the fault both commands work again.
TEST_F(McuCommands, RefusedStorageTransfersAreReported) {
    start_board();
    // The bytes 0x40 to 0x4B share no value with the 1 to 12 that set_args sends, so even a partly
    // stored frame would fail the comparison with kept.
    const Bytes kept = counting(12, 0x40);
    const std::vector<std::string> set_args = {"--xxx_mcu_set_storage", "1", "2", "3", "4", "5", "6",
                                               "7", "8", "9", "10", "11", "12"};
    const struct {
        std::vector<std::string> args;
        // Counted from 1: the set command is refused at its frame, the get command once at its
        // frame (1) and once at the read of the reply (2).
        unsigned refused;  // the command channel's transfer
        std::string printed;
        std::string logged;
    } cases[] = {
        {set_args, 1, "ERROR[RIGMAN]: on_resp(N): xxx_mcu_set_storage failed",
         "ERROR[RIGMAN]: on_req(N): i2c_write_bytes failed!"},
        {{"--xxx_mcu_get_storage"}, 1, "ERROR[RIGMAN]: on_resp(N): xxx_mcu_get_storage failed",
         "ERROR[RIGMAN]: on_req(N): i2c_write_bytes failed!"},
        {{"--xxx_mcu_get_storage"}, 2, "ERROR[RIGMAN]: on_resp(N): xxx_mcu_get_storage failed",
         "ERROR[RIGMAN]: on_req(N): i2c_read_bytes failed!"},
    };
    for (const auto& c : cases) {
        boardsim::set_mcu_storage(kept);
        // Marks where this round's log begins. The first two cases log the same i2c_write_bytes
        // error, so a count over the whole log would give 2 in the second round.
        size_t before = daemon_log().size();
        boardsim::set_i2c_nak(0x66, c.refused);
        ProgramRun run = rigman(c.args);
        // The fault is lifted as soon as the client returns, so it cannot reach into the next
        // round or the closing commands.
        boardsim::clear_i2c_faults(0x66);
        const std::string name = c.args[0] + ", transfer " + std::to_string(c.refused) + " refused";
        EXPECT_EQ(Lines{c.printed}, run.lines) << name;
        EXPECT_EQ(kept, boardsim::mcu_storage()) << name;
        Lines log = daemon_log();
        // The min keeps the start iterator inside the log should it hold fewer lines than before;
        // the count is then 0 and the check fails without reading past the end.
        EXPECT_EQ(1u, count_prefix(Lines(log.begin() + (long)std::min(before, log.size()), log.end()), c.logged))
            << name;
    }

    EXPECT_EQ(Lines{"INFO[RIGMAN]: xxx_mcu_set_storage success"}, rigman(set_args).lines);
    EXPECT_EQ(counting(12, 1), boardsim::mcu_storage());
    EXPECT_EQ(12u, count_prefix(rigman({"--xxx_mcu_get_storage"}).lines, "INFO[RIGMAN]: storage "));
}

TEST_F(McuCommands, EdidSelfUpdate) {
    start_board();
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0, result = 1"}, rigman({"--mcu_update_edid"}).lines);
    EXPECT_EQ(1u, boardsim::mcu_edid_updates());
    // The order matters as much as the frames: E2, its wait, E3, its wait, and then the query
    // whose reply byte 01 is the "result = 1" the client prints.
    EXPECT_TRUE(in_order(boardsim::trace_lines(), {"i2c w 0x66 E2", "sleep 2000000", "i2c w 0x66 E3", "sleep 1000000",
                                                   "i2c w 0x66 00", "i2c r 0x66 01"}));
}

TEST_F(McuCommands, OutputLineAndFpgaId) {
    start_board();
    // The line is driven to 1 and then to 0, so a level it merely happened to have cannot satisfy
    // both checks.
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, rigman({"--mcu_gpio_out", "0x91", "3", "1"}).lines);
    EXPECT_EQ(1, boardsim::mcu_line_level(0x91, 3));
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, rigman({"--mcu_gpio_out", "0x91", "3", "0"}).lines);
    EXPECT_EQ(0, boardsim::mcu_line_level(0x91, 3));

    boardsim::set_mcu_fpga_id(0x61, 0x2B, 0xC0);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: id = [97(0x61) 43(0x2B) 192(0xC0)]"}, rigman({"--mcu_get_xo3_device_id"}).lines);
}

TEST_F(McuCommands, TunnelledTransfers) {
    start_board();
    // The byte count is a DEBUG line, hence the raised log level. With a length of 0 the client
    // prints no bracketed row of bytes.
    ProgramRun nothing = rigman({"--mcu_i2c_access", "0x50", "0"}, {"TARN_LOG_LEVEL=3"});
    EXPECT_EQ((Lines{"INFO[RIGMAN]: flags = 0", "DEBUG[RIGMAN]: bytes = 0"}), with_debug(nothing));
    EXPECT_EQ(0u, count_prefix(boardsim::trace_lines(), "i2c w 0x66 A"));  // no frame, only the wait
    EXPECT_TRUE(in_order(boardsim::trace_lines(), {"sleep 100000"}));

    // The EDID EEPROM on the MCU line 0x90/4, connected.
    boardsim::seed_edid(0x90, 4, counting(8, 0xF0));
    ASSERT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, rigman({"--mcu_gpio_out", "0x90", "4", "1"}).lines);
    // Removes the frames of the output line command, leaving the tunnelled read alone in the
    // trace.
    boardsim::clear_trace();
    ProgramRun eight = rigman({"--mcu_i2c_access", "0x50", "8", "0x00"}, {"TARN_LOG_LEVEL=3"});
    EXPECT_EQ((Lines{"INFO[RIGMAN]: flags = 0", "DEBUG[RIGMAN]: bytes = 8",
                     "INFO[RIGMAN]: [ 0xF0 0xF1 0xF2 0xF3 0xF4 0xF5 0xF6 0xF7 ]"}),
              with_debug(eight));
    // The frame's first byte is the 7-bit address shifted left with the read bit set, 0x50 * 2 + 1
    // = 0xA1; the length 08 and the byte to write, 00, follow.
    EXPECT_TRUE(in_order(boardsim::trace_lines(),
                         {"i2c w 0x66 A1 08 00", "sleep 100000", "i2c r 0x66 F0 F1 F2 F3 F4 F5 F6 F7"}));

    // More than the tunnel reads back is refused.
    ProgramRun too_much = rigman({"--mcu_i2c_access", "0x50", "17", "0x00"});
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1"}, too_much.lines);
    EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: on_req(N): i2c_access failed"));
}

TEST_F(McuCommands, RawReadsAndWrites) {
    boardsim::seed_mcu_registers(0xF0, counting(9, 0xA0));
    start_board();
    // The client prints eight bytes to a row, so nine bytes take two rows, the second with 0xA8
    // alone.
    Lines nine = {"INFO[RIGMAN]: [ 0xA0 0xA1 0xA2 0xA3 0xA4 0xA5 0xA6 0xA7 ]", "INFO[RIGMAN]: [ 0xA8 ]"};
    EXPECT_EQ(nine, rigman({"--xxx_mcu_read", "0xF0", "9"}).lines);
    // Naming address 0x32 explicitly reaches the same registers as --xxx_mcu_read, so the output
    // must be identical.
    EXPECT_EQ(nine, rigman({"--xxx_read", "0x32", "0xF0", "9"}).lines);

    // Register 0xF8 held 0xA8 from the seeding (0xF0 + 8), so the first byte written is seen to
    // replace an old value.
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, rigman({"--xxx_mcu_write", "0xF8", "1", "2", "3"}).lines);
    EXPECT_EQ((Bytes{1, 2, 3}), boardsim::mcu_register_bytes(0xF8, 3));

    // The 0 after the address is the register and does not appear in the packet; the five values
    // after it arrive together as one packet.
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, rigman({"--xxx_write", "0x31", "0", "1", "5", "1", "7", "9"}).lines);
    EXPECT_EQ((std::vector<Bytes>{{1, 5, 1, 7, 9}}), boardsim::oled_packets());

    // Nothing answers at 7-bit 0x10: no bytes, and flags -1.
    ProgramRun read = rigman({"--xxx_read", "0x10", "0", "4"}, {"TARN_LOG_LEVEL=3"});
    // A failed read prints no flags line, unlike the failed write below, so its DEBUG count of 0
    // is what shows the failure on the client's side.
    EXPECT_EQ(Lines{"DEBUG[RIGMAN]: bytes = 0"}, with_debug(read));
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1"}, rigman({"--xxx_write", "0x10", "0", "1"}).lines);
    EXPECT_TRUE(in_order(daemon_log(),
                         {"ERROR[RIGMAN]: on_req(N): mcu.Read failed", "ERROR[RIGMAN]: on_req(N): mcu.Write failed"}));
}

TEST_F(McuCommands, FanSpeedRefusedOnABoardWithoutAFan) {
    start_board();
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1"}, rigman({"--mcu_set_fan_speed", "50"}).lines);
    EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: on_req(N): TARN_BOARD_TYPE = 0x0004E138, unexpected value"));
    // The refusal has to come before anything reaches the MCU: its speed still reads -1, not 50.
    EXPECT_EQ(-1, boardsim::mcu_fan_speed());
}

// No daemon runs: a client that tried to send would report the connection.
TEST_F(McuCommands, ParseFailureNamesTheWordAndSendsNothing) {
    // The bad word stands first, second or last among the arguments. "7x" shows that a number with
    // trailing characters is refused whole, not read as 7, and "0xZ" that a prefix without digits
    // is no number.
    const struct {
        std::vector<std::string> args;
        const char* word;
    } cases[] = {
        {{"--xxx_mcu_read", "reg", "4"}, "reg"},
        {{"--mcu_set_hwver", "2", "7x"}, "7x"},
        {{"--xxx_write", "0x31", "0", "1", "0xZ"}, "0xZ"},
    };
    for (const auto& c : cases) {
        ProgramRun run = rigman(c.args);
        // The exit status is 0 even when the arguments are refused, so the printed lines are what
        // tells this failure from success.
        EXPECT_EQ(0, run.status);
        EXPECT_EQ((Lines{"ERROR[RIGMAN]: on_parse(N): failed to parse " + std::string(c.word) + " to number",
                         "ERROR[RIGMAN]: main(N): unexpected arguments"}),
                  run.lines);
    }
}

}  // namespace

// EDID check and write on their whole road in one process, against the
// simulated EEPROMs behind the MCU: one per port, each connected by its MCU
// output line.
#include "edid_commands.h"

#include "boardsim/maintenance_backdoor.h"
#include "maintenance_images.h"
#include "maintenance_test.h"

using namespace __rigman_detail__;

namespace {

// The cast wraps the sum at 256, the width of the sum the daemon answers: 256 bytes of 1 give 0.
// The vector must hold at least n bytes, as the index is not checked.
uint8_t sum8(const Bytes& b, size_t n) {
    uint8_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum = (uint8_t)(sum + b[i]);
    return sum;
}

// The select lines of WREN4HDMI_V14's ports 0 to 3.
const unsigned kPins[4] = {4, 5, 6, 7};

class EdidCommands : public MaintenanceTest {
protected:
    // Each port's EEPROM holds bytes of its own.
    void seed_every_port() {
        // A read or write that reaches the wrong port shows in the bytes, as port 2 holds 256
        // times 0x02. The sums do not tell these ports apart: 256 x port is 0 modulo 256 for all
        // four.
        for (unsigned port = 0; port < 4; ++port) boardsim::seed_edid(0x90, kPins[port], Bytes(256, (uint8_t)port));
    }
    static std::string last_line_step(const Lines& trace) {
        // Searching from the end gives the state the select lines were left in. A trace without
        // such a step gives an empty string, which fails the comparison with an expected step.
        for (auto l = trace.rbegin(); l != trace.rend(); ++l)
            if (l->compare(0, 8, "mcu line") == 0) return *l;
        return "";
    }
    // The select-line steps and their 200 ms, in order.
    static Lines selection(const Lines& trace) {
        // The 8 ms and 100 ms sleeps and the I2C transfers are dropped. A write also sleeps 200 ms
        // between its blocks, so this filter suits the trace of a check, not that of a write.
        Lines steps;
        for (const std::string& l : trace)
            if (l.compare(0, 8, "mcu line") == 0 || l == "sleep 200000") steps.push_back(l);
        return steps;
    }
};

TEST_F(EdidCommands, PortTableOfEveryBoard) {
    const struct {
        uint32_t board;
        std::vector<int> groups, pins;
    } cases[] = {
        {0x0004E134, {0x90, 0x90, 0x90, 0x90}, {4, 5, 6, 7}}, {0x0004E138, {0x90, 0x90, 0x90, 0x90}, {4, 5, 6, 7}},
        {0x0004E13A, {0x91, 0x91, 0x93, 0x93}, {2, 3, 6, 7}}, {0x0004E180, {0x91, 0x91, 0x93, 0x93}, {2, 3, 6, 7}},
        {0x0004E141, {0x90, 0x90}, {0, 1}},                   {0x0004E152, {0x91, 0x91}, {2, 3}},
        {0x0004E13D, {0x91}, {1}},
    };
    for (const auto& c : cases) {
        TARN_BOARD_TYPE = c.board;
        int groups[4] = {}, pins[4] = {}, address = 0, count = 0;
        ASSERT_TRUE(get_hdmi_edid_port_info(groups, pins, address, count)) << std::hex << c.board;
        EXPECT_EQ(0x50, address);
        // Building the vector from count entries checks the count as well: a two-port board that
        // reported four ports would give a longer vector and fail, even with the right first two
        // groups.
        EXPECT_EQ(c.groups, std::vector<int>(groups, groups + count)) << std::hex << c.board;
        EXPECT_EQ(c.pins, std::vector<int>(pins, pins + count)) << std::hex << c.board;
    }
    int groups[4], pins[4], address, count;
    // Boards without a port table get false. The four outputs are uninitialised here and must not
    // be read after the refusal.
    for (uint32_t board : {0x0004E144u, 0u}) {
        TARN_BOARD_TYPE = board;
        EXPECT_FALSE(get_hdmi_edid_port_info(groups, pins, address, count));
    }
}

TEST_F(EdidCommands, ParsersBuildTheirRequests) {
    req_t req;
    // The filler makes bytes the parser leaves unset visible: the payload must be 2, 0, 0, 0, so
    // the upper three bytes of the port have to be written too.
    memset(&req, 0xEE, sizeof req);
    ASSERT_TRUE(parse({"--mcu_check_edid", "2"}, req));
    EXPECT_EQ(0x11Eu, req.h.id);
    EXPECT_EQ((Bytes{2, 0, 0, 0}), payload(req));

    ASSERT_TRUE(parse({"--mcu_burn_edid", "0x1", "/tmp/e.bin"}, req));
    EXPECT_EQ(0x11Fu, req.h.id);
    Bytes expected = {1, 0, 0, 0, '/', 't', 'm', 'p', '/', 'e', '.', 'b', 'i', 'n'};
    // Four bytes of port, low byte first, and 4096 bytes of path make 4100. The resize fills the
    // rest of the path with zeros, so the request must carry no leftovers behind the name.
    expected.resize(4100);
    EXPECT_EQ(expected, payload(req));

    Lines lines;
    EXPECT_FALSE(parse({"--mcu_burn_edid", "one", "/tmp/e.bin"}, req, &lines));
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: on_parse(N): failed to parse one to number"}, lines);
}

TEST_F(EdidCommands, CheckReadsThePortAndAnswersTheSum) {
    start();
    seed_every_port();
    // Port 2 is selected by pin 6. Both 128-byte blocks of a well-formed EDID sum to 0 modulo 256,
    // hence the answer 0 below.
    boardsim::seed_edid(0x90, 6, well_formed_edid());
    Exchange r = run({"--mcu_check_edid", "2"});
    EXPECT_EQ(0x811Eu, r.resp.h.id);
    EXPECT_EQ(4u, r.resp.h.payload_size);
    EXPECT_EQ(0, r.resp.u.flags);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, r.client);
    Bytes edid = well_formed_edid();
    // 256 bytes, read eight at a time, give 32 lines, each starting with the decimal offset of its
    // block.
    ASSERT_EQ(32u, r.daemon.size());
    char line[80];
    for (unsigned i = 0; i < 32; ++i) {
        const uint8_t* b = &edid[i * 8];
        snprintf(line, sizeof line, "INFO[RIGMAN]: %u: %02X %02X %02X %02X %02X %02X %02X %02X", i * 8, b[0], b[1],
                 b[2], b[3], b[4], b[5], b[6], b[7]);
        EXPECT_EQ(line, r.daemon[i]);
    }
    EXPECT_EQ((Lines{"mcu line 0x90 4 0", "sleep 200000", "mcu line 0x90 5 0", "sleep 200000", "mcu line 0x90 6 0",
                     "sleep 200000", "mcu line 0x90 7 0", "sleep 200000", "mcu line 0x90 6 1", "sleep 200000",
                     "mcu line 0x90 6 0", "sleep 200000"}),
              selection(boardsim::trace_lines()));

    // Another port answers its own sum.
    r = run({"--mcu_check_edid", "3"});
    EXPECT_EQ(0, r.resp.u.flags);  // 256 x 3
    r = run({"--mcu_check_edid", "1"});
    EXPECT_EQ(0, r.resp.u.flags);  // 256 x 1, modulo 256
    // The 253 bytes not seeded read as 0xFF. The sum is 6 + 253 x 255 = 64521, which is 9 modulo
    // 256: the one non-zero answer in this test, which a constant 0 would not pass.
    boardsim::seed_edid(0x90, 5, Bytes{1, 2, 3});
    r = run({"--mcu_check_edid", "1"});
    EXPECT_EQ((1 + 2 + 3 + 253 * 0xFF) & 0xFF, r.resp.u.flags);
}

TEST_F(EdidCommands, WriteChangesOnlyThatPort) {
    start();
    seed_every_port();
    // A file longer than an EDID is accepted, and its 44 bytes past 256 are neither written nor
    // summed.
    Bytes file(300);
    for (size_t i = 0; i < file.size(); ++i) file[i] = (uint8_t)(i ^ 0x5A);
    Exchange r = run({"--mcu_burn_edid", "1", file_of("edid.bin", file)});
    Bytes written(file.begin(), file.begin() + 256);
    // The 256 values i ^ 0x5A are 0 to 255 in another order, so the sum is 32640, or 128 modulo
    // 256.
    EXPECT_EQ(sum8(written, 256), r.resp.u.flags);
    EXPECT_EQ(written, boardsim::edid_bytes(0x90, 5));
    for (unsigned port : {0u, 2u, 3u}) EXPECT_EQ(Bytes(256, (uint8_t)port), boardsim::edid_bytes(0x90, kPins[port]));
    EXPECT_EQ(32u, r.daemon.size());
    EXPECT_EQ("INFO[RIGMAN]: 8: 52 53 50 51 56 57 54 55", r.daemon[1]);
    // Each block: the offset and its eight bytes, then 200 ms.
    Lines trace = boardsim::trace_lines();
    auto first = std::find(trace.begin(), trace.end(), "mcu line 0x90 5 1");
    ASSERT_NE(trace.end(), first);
    EXPECT_EQ((Lines{"mcu line 0x90 5 1", "sleep 8000", "sleep 200000", "i2c w 0x66 A0 00 5A 5B 58 59 5E 5F 5C 5D",
                     "sleep 8000", "sleep 100000", "sleep 200000", "i2c w 0x66 A0 08 52 53 50 51 56 57 54 55"}),
              Lines(first, first + 8));
    EXPECT_EQ("mcu line 0x90 5 0", last_line_step(trace));
}

// Every refusal must come before the first select line moves, so the trace stays empty. The port
// is checked before the file: the cases with the file name x report the port alone. The last port
// number is parsed as unsigned and reported as -1.
TEST_F(EdidCommands, RefusedBeforeAnyTraffic) {
    start();
    Bytes short_file(255, 1);
    const struct {
        const char* board;
        Words args;
        Lines daemon;
    } cases[] = {
        {"WREN4HDMI_V14", {"--mcu_check_edid", "4"}, {"ERROR[RIGMAN]: check_port(N): unexpected value, chip=4"}},
        {"WREN4HDMI_V14",
         {"--mcu_burn_edid", "0xFFFFFFFF", "x"},
         {"ERROR[RIGMAN]: check_port(N): unexpected value, chip=-1"}},
        {"BASALTA_V10", {"--mcu_check_edid", "1"}, {"ERROR[RIGMAN]: check_port(N): unexpected value, chip=1"}},
        {"WREN4HDMIQL", {"--mcu_check_edid", "0"}, {"ERROR[RIGMAN]: check_port(N): get_hdmi_edid_port_info failed"}},
        {"WREN4HDMIQL",
         {"--mcu_burn_edid", "0", "x"},
         {"ERROR[RIGMAN]: check_port(N): get_hdmi_edid_port_info failed"}},
        {"WREN4HDMI_V14",
         {"--mcu_burn_edid", "0", "/no/such/file"},
         {"ERROR[RIGMAN]: file_accessible(N): File \"/no/such/file\" access failed, errno=2"}},
        {"WREN4HDMI_V14",
         {"--mcu_burn_edid", "0", file_of("edid.bin", short_file)},
         {"ERROR[RIGMAN]: read_edid_file(N): Unexpected file (\"" + root_ + "/edid.bin\") size ! (255 != 256)"}},
    };
    for (const auto& c : cases) {
        // The port limit belongs to the board, so the board is set before each command.
        identify(c.board);
        Exchange r = run(c.args);
        EXPECT_EQ(-1, r.resp.u.flags) << c.board << " " << c.args[1];
        EXPECT_EQ(c.daemon, r.daemon);
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1"}, r.client);
        EXPECT_EQ(Lines{}, boardsim::trace_lines());
    }
}

TEST_F(EdidCommands, FailingBlockEndsTheLoopAndDeselects) {
    start();
    seed_every_port();
    boardsim::set_edid_block_fails(true, 32);
    Exchange r = run({"--mcu_check_edid", "0"});
    // A check that fails does not answer -1 as a write does. Port 0 holds zeros, so 0xAA is not
    // the sum of the blocks that were read either.
    EXPECT_EQ(0xAA, r.resp.u.flags);
    // The blocks at 0, 8, 16 and 24 give four lines, and the failure at 32 gives the fifth and
    // last.
    ASSERT_EQ(5u, r.daemon.size());
    EXPECT_EQ("INFO[RIGMAN]: 24: 00 00 00 00 00 00 00 00", r.daemon[3]);
    EXPECT_EQ("ERROR[RIGMAN]: check_eeprom(N): i2c_access failed, i=32", r.daemon[4]);
    Lines trace = boardsim::trace_lines();
    EXPECT_NE(trace.end(), std::find(trace.begin(), trace.end(), "i2c w 0x66 A1 08 20 nak"));
    EXPECT_EQ("mcu line 0x90 4 0", last_line_step(trace));

    // A write with a failed block answers -1, whichever block failed: the
    // blocks before it stay written, the port is deselected.
    Bytes file(256);
    for (size_t i = 0; i < file.size(); ++i) file[i] = (uint8_t)(i + 1);
    // The first block, one in the middle and the last one. Offset 0 shows that the port is
    // deselected even when nothing was written.
    for (unsigned failing : {0u, 32u, 248u}) {
        // The round before left its written blocks in the EEPROM, so it is zeroed again; otherwise
        // they could pass for blocks of this round.
        boardsim::seed_edid(0x90, 4, Bytes(256, 0));
        boardsim::set_edid_block_fails(true, failing);
        r = run({"--mcu_burn_edid", "0", file_of("edid.bin", file)});
        EXPECT_EQ(-1, r.resp.u.flags) << failing;
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1"}, r.client) << failing;
        // One line for each block written and one for the error: 1 line at offset 0, 5 at 32 and
        // 32 at 248.
        EXPECT_EQ(failing / 8 + 1, r.daemon.size()) << failing;
        EXPECT_EQ("ERROR[RIGMAN]: write_eeprom(N): i2c_access failed, i=" + std::to_string(failing), r.daemon.back());
        Bytes expected(256, 0);
        std::copy(file.begin(), file.begin() + failing, expected.begin());
        EXPECT_EQ(expected, boardsim::edid_bytes(0x90, 4)) << failing;
        EXPECT_EQ("mcu line 0x90 4 0", last_line_step(boardsim::trace_lines())) << failing;
    }
}

}  // namespace

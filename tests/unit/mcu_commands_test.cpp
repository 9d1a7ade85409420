// The MCU access commands, each on its whole road in one process: the client's
// parse, the daemon's executor against the simulated MCU, the client's print.
#include "mcu_commands.h"

#include "boardsim/maintenance_backdoor.h"
#include "boardsim/oled_backdoor.h"
#include "command_line.h"
#include "dispatch.h"
#include "log_lines.h"
#include "s_mcu_test.h"

using namespace __rigman_detail__;

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;
using Words = std::vector<std::string>;

// Values wrap at 256, so a run may pass the top of a byte: counting(80, 0xF0) gives 0xF0 to 0xFF
// and then 0x00 to 0x3F.
Bytes counting(size_t n, uint8_t from = 0) {
    Bytes b(n);
    for (size_t i = 0; i < n; ++i) b[i] = (uint8_t)(from + i);
    return b;
}

// Cuts the record to the size its header declares, so comparing two payloads checks their length
// as well as their bytes. What lies in raw past that size is ignored. The declared size must not
// exceed raw.
Bytes payload(const req_t& req) { return Bytes(req.u.raw, req.u.raw + req.h.payload_size); }
Bytes payload(const resp_t& resp) { return Bytes(resp.u.raw, resp.u.raw + resp.h.payload_size); }

// Tests call run() for a command line or send() for bytes the parser would not build. Both end in
// serve(), which passes the executor's response straight to the printer, so one Road holds every
// stage for checking.
class McuCommands : public SMcuTest {
protected:
    // Client: the command line after the program name; false when refused.
    bool parse(const Words& args, req_t& req, Lines* lines = nullptr) { return parse_command_line(args, req, lines); }

    // The request is kept beside the response because the printer is given both.
    struct Road {
        req_t req;
        resp_t resp;
        Lines daemon;  // the executor's log
        Lines client;  // what the client prints
    };
    // Daemon and client on a request: executed into a cleared response, then printed.
    void serve(Road& r) {
        // The executor may leave bytes of its answer unwritten, and several failure tests expect
        // those to read as 0. A response not cleared first would make them depend on old contents.
        r.resp = resp_t{};
        // The executor is expected to return true even for a command that fails or is refused. The
        // failure shows in the response and the log, not in this result. The expected texts hold
        // (N) after a function's name, which keeps them free of source line numbers.
        r.daemon = without_source_lines(logged([&] { EXPECT_TRUE(on_req_impl(r.req, r.resp)); }));
        r.client = without_source_lines(logged([&] { EXPECT_TRUE(on_resp_impl(r.req, r.resp)); }));
    }
    // The whole road of one command line.
    Road run(const Words& args) {
        // ASSERT_TRUE cannot be used in a function that returns a value, so a refused command line
        // is reported here and the request is still served.
        Road r{};
        EXPECT_TRUE(parse(args, r.req)) << ::testing::PrintToString(args);
        serve(r);
        return r;
    }
    // A request built by hand, as another program might send it.
    Road send(uint32_t id, const Bytes& bytes) {
        Road r{};
        // The header takes the exact number of bytes given, which lets a test declare a payload
        // that is one byte short or one byte too long. The bytes must fit the request's raw array,
        // as the copy below does not check.
        r.req.h = {id, (uint32_t)bytes.size()};
        std::copy(bytes.begin(), bytes.end(), r.req.u.raw);
        serve(r);
        return r;
    }
};

// The board name is the sole difference from the base fixture, so a test on this class and one on
// McuCommands can show the two answers to the same command.
class McuCommandsOnKoi : public McuCommands {
    std::string board() const override { return "WREN4KOI_V20"; }
};

// Numbers travel as 32-bit words, low byte first: 300 is 0x12C and becomes 2C 01 00 00. Data after
// those words is one byte for each argument and keeps the low 8 bits, so 0x1FF is sent as FF and
// 256 as 00. Commands without arguments still send zero bytes, four of them or twelve for the
// storage read.
TEST_F(McuCommands, ParsersBuildTheirRequests) {
    const struct {
        Words args;
        uint32_t id;
        Bytes payload;
    } cases[] = {
        {{"--board_type"}, 0x100, {0, 0, 0, 0}},
        {{"--mcu_version"}, 0x101, {0, 0, 0, 0}},
        {{"--mcu_set_hwver", "1", "0x2"}, 0x106, {1, 0, 0, 0, 2, 0, 0, 0}},
        {{"--mcu_hwver"}, 0x107, {0, 0, 0, 0}},
        {{"--mcu_update_edid"}, 0x10A, {0, 0, 0, 0}},
        {{"--mcu_gpio_out", "0x91", "3", "1"}, 0x10B, {0x91, 0, 0, 0, 3, 0, 0, 0, 1, 0, 0, 0}},
        {{"--mcu_get_xo3_device_id"}, 0x117, {0, 0, 0, 0}},
        {{"--mcu_i2c_access", "0x50", "8", "0x00"}, 0x11B, {0x50, 0, 0, 0, 8, 0, 0, 0, 0}},
        {{"--mcu_i2c_access", "0x50", "0"}, 0x11B, {0x50, 0, 0, 0, 0, 0, 0, 0}},
        {{"--mcu_i2c_access", "0x50", "0", "1", "2", "3", "4", "5", "6", "7", "8"},
         0x11B,
         {0x50, 0, 0, 0, 0, 0, 0, 0, 1, 2, 3, 4, 5, 6, 7, 8}},
        {{"--mcu_set_fan_speed", "300"}, 0x120, {0x2C, 1, 0, 0}},
        {{"--xxx_mcu_read", "0x10", "4"}, 0x502, {0x10, 0, 0, 0, 4, 0, 0, 0}},
        {{"--xxx_mcu_write", "0x20", "1", "0x1FF"}, 0x503, {0x20, 0, 0, 0, 1, 0xFF}},
        {{"--xxx_mcu_set_storage", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "0xB", "256"},
         0x506,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0}},
        {{"--xxx_mcu_get_storage"}, 0x507, Bytes(12, 0)},
        {{"--xxx_read", "0x32", "0x10", "4"}, 0x508, {0x32, 0, 0, 0, 0x10, 0, 0, 0, 4, 0, 0, 0}},
        {{"--xxx_write", "0x31", "0", "1", "2"}, 0x509, {0x31, 0, 0, 0, 0, 0, 0, 0, 1, 2}},
    };
    for (const auto& c : cases) {
        req_t req;
        memset(&req, 0xEE, sizeof req);  // what the parser does not write is not sent
        ASSERT_TRUE(parse(c.args, req)) << c.args[0];
        EXPECT_EQ(c.id, req.h.id) << c.args[0];
        EXPECT_EQ(c.payload, payload(req)) << c.args[0];
    }
}

// Parsing stops at the first bad word: with "2x" and "zz" both wrong, the one error line names
// "2x". The other cases are a fraction, a prefix without digits, a sign, a digit outside base 16,
// and 4294967296, which is one more than 32 bits hold.
TEST_F(McuCommands, ParseFailureNamesTheWordAndSendsNothing) {
    const struct {
        Words args;
        const char* word;
    } cases[] = {
        {{"--xxx_mcu_read", "reg", "4"}, "reg"},
        {{"--mcu_set_hwver", "1", "1.5"}, "1.5"},
        {{"--xxx_mcu_write", "0", "1", "0x"}, "0x"},
        {{"--mcu_i2c_access", "0x50", "-1"}, "-1"},
        {{"--xxx_write", "0x31", "0", "1", "2x", "zz"}, "2x"},
        {{"--xxx_mcu_set_storage", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "0xG"}, "0xG"},
        {{"--mcu_set_fan_speed", "4294967296"}, "4294967296"},
    };
    for (const auto& c : cases) {
        req_t req{};
        Lines lines;
        EXPECT_FALSE(parse(c.args, req, &lines)) << c.args[0];
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: on_parse(N): failed to parse " + std::string(c.word) + " to number"}, lines);
    }
    EXPECT_EQ(Lines{}, boardsim::trace_lines());
}

TEST_F(McuCommands, BoardTypeAndVersionsNeedNoTraffic) {
    start_mcu();
    Road board = run({"--board_type"});
    // Read low byte first, these four bytes are the 0x0004E138 that the client prints.
    EXPECT_EQ((Bytes{0x38, 0xE1, 0x04, 0x00}), payload(board.resp));
    EXPECT_EQ(Lines{"INFO[RIGMAN]: TARN_BOARD_TYPE = 0x0004E138"}, board.client);

    Road version = run({"--mcu_version"});
    // A response carries its request's id with 0x8000 added: 0x101 is answered as 0x8101.
    EXPECT_EQ(0x8101u, version.resp.h.id);
    // The last of the four bytes is printed twice, as the end of the aprom list and alone as
    // ldrom.
    EXPECT_EQ((Bytes{24, 3, 15, 21}), payload(version.resp));
    EXPECT_EQ((Lines{"INFO[RIGMAN]: aprom = [24(0x18) 3(0x03) 15(0x0F) 21(0x15)]", "INFO[RIGMAN]: ldrom = [21(0x15)]"}),
              version.client);
    EXPECT_EQ(Lines{}, board.daemon);
    EXPECT_EQ(Lines{}, boardsim::trace_lines());
}

TEST_F(McuCommands, VersionOfAnMcuThatSatInItsBootLoader) {
    // This must come before start_mcu(), since the versions are taken at the start. The first
    // three bytes then stay 0 while the fourth, 21, is still known.
    boardsim::set_mcu_without_application(true);
    start_mcu();
    boardsim::set_mcu_without_application(false);  // it has started since: the cached versions still answer
    Road r = run({"--mcu_version"});
    EXPECT_EQ((Lines{"INFO[RIGMAN]: aprom = [0(0x00) 0(0x00) 0(0x00) 21(0x15)]", "INFO[RIGMAN]: ldrom = [21(0x15)]"}),
              r.client);
    EXPECT_EQ(Lines{}, boardsim::trace_lines());
}

TEST_F(McuCommands, HardwareVersionIsWrittenAndReadBack) {
    start_mcu();
    // The major number is wider than a byte on purpose: the daemon logs 0x102 whole, as 258, but
    // only its low byte 02 goes on the bus and is stored. The later read therefore gives 2.7 and
    // not 258.7.
    Road set = run({"--mcu_set_hwver", "0x102", "7"});
    EXPECT_EQ((Lines{"INFO[RIGMAN]: HW version: 258.7", "DEBUG[RIGMAN]: Writing..."}), set.daemon);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, set.client);
    EXPECT_EQ((Bytes{2, 7}), boardsim::mcu_hardware_version());
    EXPECT_EQ((Lines{"i2c w 0x66 AA 12 36 02 07", "sleep 8000"}), boardsim::trace_lines());

    // Drops the write's traffic, so the comparison below sees the read alone.
    boardsim::clear_trace();
    Road get = run({"--mcu_hwver"});
    EXPECT_EQ((Lines{"DEBUG[RIGMAN]: Read...", "INFO[RIGMAN]: HW Version: 2.7"}), get.daemon);
    // The two stored bytes are widened to 32-bit words in the answer, which leaves room for the -1
    // that reports a failure.
    EXPECT_EQ((Bytes{2, 0, 0, 0, 7, 0, 0, 0}), payload(get.resp));
    EXPECT_EQ(Lines{"INFO[RIGMAN]: hwver = 2.7"}, get.client);
    // A read takes two transfers: a write that names the count, here 02, and the place 12 36, then
    // the read itself after the waits. The write above used the same place, 12 36.
    EXPECT_EQ((Lines{"i2c w 0x66 AB 02 12 36", "sleep 8000", "sleep 200000", "i2c r 0x66 02 07"}),
              boardsim::trace_lines());
}

TEST_F(McuCommands, StorageIsWrittenAndReadBack) {
    start_mcu();
    Road set = run({"--xxx_mcu_set_storage", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "0xFC"});
    EXPECT_EQ(Lines{"DEBUG[RIGMAN]: Writing..."}, set.daemon);
    // The answer is as long as the storage itself, and its first word is the status: zero here, -1
    // when the write fails.
    EXPECT_EQ(Bytes(12, 0), payload(set.resp));
    EXPECT_EQ(Lines{"INFO[RIGMAN]: xxx_mcu_set_storage success"}, set.client);
    Bytes stored = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 0xFC};
    EXPECT_EQ(stored, boardsim::mcu_storage());
    EXPECT_EQ((Lines{"i2c w 0x66 AA 12 37 01 02 03 04 05 06 07 08 09 0A 0B FC", "sleep 8000"}),
              boardsim::trace_lines());

    boardsim::clear_trace();
    Road get = run({"--xxx_mcu_get_storage"});
    EXPECT_EQ((Lines{"DEBUG[RIGMAN]: Read...", "INFO[RIGMAN]: Result: 01 02 03 04 05 06 07 08 09 0A 0B FC"}),
              get.daemon);
    EXPECT_EQ(stored, payload(get.resp));
    EXPECT_EQ(12u, get.client.size());
    EXPECT_EQ("INFO[RIGMAN]: storage 0 is 0x01", get.client.front());
    EXPECT_EQ("INFO[RIGMAN]: storage 11 is 0xFC", get.client.back());
    // The same exchange as for the hardware version, with a count of 0C for twelve bytes and the
    // place 12 37.
    EXPECT_EQ((Lines{"i2c w 0x66 AB 0C 12 37", "sleep 8000", "sleep 200000",
                     "i2c r 0x66 01 02 03 04 05 06 07 08 09 0A 0B FC"}),
              boardsim::trace_lines());
}

// A failed write or read of the stored bytes: hwver -1.-1, storage no bytes,
// the writes' status -1; the client prints no bytes and no success.
TEST_F(McuCommands, StoredBytesFailures) {
    start_mcu();
    // Nonzero contents make a lost update visible: the failing storage write below sends twelve
    // zeros, so these bytes would change if it got through.
    boardsim::set_mcu_storage(counting(12, 1));
    const char* kWriteFailed = "ERROR[RIGMAN]: on_req(N): i2c_write_bytes failed!";
    const char* kReadFailed = "ERROR[RIGMAN]: on_req(N): i2c_read_bytes failed!";
    const struct {
        Words args;
        // A plain function pointer is enough because the lambdas in the table capture nothing.
        // Each sets its fault just before the command runs.
        void (*fault)();
        const char* error;
        Bytes answer;
        Lines client;
    } cases[] = {
        {{"--mcu_hwver"},
         [] { boardsim::set_i2c_nak(0x66); },
         kWriteFailed,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         {"INFO[RIGMAN]: hwver = -1.-1"}},
        {{"--mcu_hwver"},
         [] { boardsim::set_i2c_short_read(0x66, 1); },
         kReadFailed,
         {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF},
         {"INFO[RIGMAN]: hwver = -1.-1"}},
        {{"--xxx_mcu_get_storage"},
         [] { boardsim::set_i2c_short_read(0x66, 11); },
         kReadFailed,
         {},
         {"ERROR[RIGMAN]: on_resp(N): xxx_mcu_get_storage failed"}},
        {{"--mcu_set_hwver", "1", "2"},
         [] { boardsim::set_i2c_nak(0x66); },
         kWriteFailed,
         {0xFF, 0xFF, 0xFF, 0xFF},
         {"INFO[RIGMAN]: flags = -1"}},
        {{"--xxx_mcu_set_storage", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0", "0"},
         [] { boardsim::set_i2c_nak(0x66); },
         kWriteFailed,
         {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0},
         {"ERROR[RIGMAN]: on_resp(N): xxx_mcu_set_storage failed"}},
    };
    for (const auto& c : cases) {
        c.fault();
        Road r = run(c.args);
        // Without this the fault could outlast its case and hide what the next one does.
        clear_fault(0x66);
        // The last line is compared, as progress lines such as "Read..." may come before the
        // error.
        EXPECT_EQ(c.error, r.daemon.back()) << c.args[0];
        EXPECT_EQ(c.answer, payload(r.resp)) << c.args[0];
        EXPECT_EQ(c.client, r.client) << c.args[0];
    }
    EXPECT_EQ(counting(12, 1), boardsim::mcu_storage());
    // Still the version from before the failed command, which asked for 1.2.
    EXPECT_EQ((Bytes{1, 0}), boardsim::mcu_hardware_version());
}

TEST_F(McuCommands, EdidSelfUpdateWaitsThenReadsItsResult) {
    start_mcu();
    boardsim::set_mcu_edid_result(0xA5);
    Road r = run({"--mcu_update_edid"});
    EXPECT_EQ((Lines{"DEBUG[RIGMAN]: Write EDID...", "DEBUG[RIGMAN]: Check EDID", "INFO[RIGMAN]: Check EDID: A5"}),
              r.daemon);
    // Two words: the flags, then the result byte widened to 32 bits. 0xA5 is printed as 165.
    EXPECT_EQ((Bytes{0, 0, 0, 0, 0xA5, 0, 0, 0}), payload(r.resp));
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0, result = 165"}, r.client);
    EXPECT_EQ(1u, boardsim::mcu_edid_updates());
    // The order matters: E2 starts the update and E3 the check, each followed by its own long
    // wait, and only then is the result byte selected with 00 and read.
    EXPECT_EQ((Lines{"i2c w 0x66 E2", "sleep 8000", "sleep 2000000", "i2c w 0x66 E3", "sleep 8000", "sleep 1000000",
                     "i2c w 0x66 00", "sleep 8000", "i2c r 0x66 A5"}),
              boardsim::trace_lines());
}

// Failures keep flags -1 and leave the result at the cleared record's 0.
TEST_F(McuCommands, EdidSelfUpdateFailures) {
    start_mcu();
    // The update count is not reset between cases. The first case is refused at E2 and adds
    // nothing; the second passes E2 and fails at E3, giving 1; the third passes both and fails at
    // the final read, giving 2.
    const struct {
        unsigned nak_nth;  // the refused transfer to 0x66; 0: a short read
        const char* error;
        unsigned updates;
    } cases[] = {
        {1, "ERROR[RIGMAN]: on_req(N): i2c_write_bytes failed!", 0},
        {2, "ERROR[RIGMAN]: on_req(N): i2c_write_bytes failed!", 1},
        {0, "ERROR[RIGMAN]: on_req(N): mcu_read failed!", 2},
    };
    for (const auto& c : cases) {
        if (c.nak_nth)
            boardsim::set_i2c_nak(0x66, c.nak_nth);
        else
            boardsim::set_i2c_short_read(0x66, 0);
        Road r = run({"--mcu_update_edid"});
        clear_fault(0x66);
        EXPECT_EQ(c.error, r.daemon.back());
        EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0}), payload(r.resp));
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1, result = 0"}, r.client);
        EXPECT_EQ(c.updates, boardsim::mcu_edid_updates());
    }
}

TEST_F(McuCommands, OutputLineIsDriven) {
    start_mcu();
    Road r = run({"--mcu_gpio_out", "0x91", "3", "1"});
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, r.client);
    EXPECT_EQ(1, boardsim::mcu_line_level(0x91, 3));
    EXPECT_EQ((Lines{"i2c w 0x66 AA 12 34 91 03 01", "mcu line 0x91 3 1", "sleep 8000"}), boardsim::trace_lines());

    boardsim::set_i2c_nak(0x66);
    r = run({"--mcu_gpio_out", "0x91", "3", "0"});
    EXPECT_EQ("ERROR[HI3531ASOC_MCU]: GPIOOutput(N): i2c_write_bytes failed!", r.daemon.back());
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1"}, r.client);
    // The refused command asked for level 0, so a level of 1 shows that the line kept its earlier
    // state.
    EXPECT_EQ(1, boardsim::mcu_line_level(0x91, 3));
}

TEST_F(McuCommands, FpgaDeviceIdOrZeros) {
    start_mcu();
    boardsim::set_mcu_fpga_id(0x61, 0x2B, 0xC0);
    Road r = run({"--mcu_get_xo3_device_id"});
    EXPECT_EQ((Bytes{0x61, 0x2B, 0xC0}), payload(r.resp));
    EXPECT_EQ(Lines{"INFO[RIGMAN]: id = [97(0x61) 43(0x2B) 192(0xC0)]"}, r.client);
    EXPECT_EQ((Lines{"i2c w 0x66 AB 03 12 34 59", "sleep 8000", "sleep 100000", "i2c r 0x66 61 2B C0"}),
              boardsim::trace_lines());

    // Two of the three bytes arrive. The answer still has three bytes and they are all 0: a
    // partial id is not passed on, and the failure itself is told in the daemon's log.
    boardsim::set_i2c_short_read(0x66, 2);
    r = run({"--mcu_get_xo3_device_id"});
    EXPECT_EQ(Bytes(3, 0), payload(r.resp));
    EXPECT_EQ(Lines{"INFO[RIGMAN]: id = [0(0x00) 0(0x00) 0(0x00)]"}, r.client);
    EXPECT_EQ("ERROR[HI3531ASOC_MCU]: i2c_access FAIL 2", r.daemon.back());
}

TEST_F(McuCommands, TunnelWithoutBytesOnlyWaits) {
    start_mcu();
    Road r = run({"--mcu_i2c_access", "0x50", "0"});
    EXPECT_EQ(0x811Bu, r.resp.h.id);
    // The answer is the flags word followed by the bytes read, so a count of 0 leaves four bytes.
    EXPECT_EQ((Bytes{0, 0, 0, 0}), payload(r.resp));
    EXPECT_EQ((Lines{"INFO[RIGMAN]: flags = 0", "DEBUG[RIGMAN]: bytes = 0"}), r.client);
    EXPECT_EQ(Lines{"sleep 100000"}, boardsim::trace_lines());
}

TEST_F(McuCommands, TunnelWritesTheOffsetAndReadsEightBytes) {
    start_mcu();
    // The EDID EEPROM on the MCU line 0x90/4, connected.
    boardsim::seed_edid(0x90, 4, counting(8, 0xF0));
    // The memory is reached only once its line is driven high. That needs bus traffic of its own,
    // which the next line removes from the trace.
    logged([] { s_mcu.GPIOOutput(0x90, 4, 1); });
    boardsim::clear_trace();
    Road r = run({"--mcu_i2c_access", "0x50", "8", "0x00"});
    EXPECT_EQ(12u, r.resp.h.payload_size);
    EXPECT_EQ((Lines{"INFO[RIGMAN]: flags = 0", "DEBUG[RIGMAN]: bytes = 8",
                     "INFO[RIGMAN]: [ 0xF0 0xF1 0xF2 0xF3 0xF4 0xF5 0xF6 0xF7 ]"}),
              r.client);
    // The first byte written is the device address 0x50 shifted left with the low bit set for a
    // read, A1. The count 08 and the caller's byte 00 follow it.
    EXPECT_EQ((Lines{"i2c w 0x66 A1 08 00", "sleep 8000", "sleep 100000", "i2c r 0x66 F0 F1 F2 F3 F4 F5 F6 F7"}),
              boardsim::trace_lines());

    // Write-only: the bytes land behind the tunnel.
    r = run({"--mcu_i2c_access", "0x50", "0", "0x10", "0xAB", "0xCD"});
    EXPECT_EQ((Lines{"INFO[RIGMAN]: flags = 0", "DEBUG[RIGMAN]: bytes = 0"}), r.client);
    Bytes edid = boardsim::edid_bytes(0x90, 4);
    EXPECT_EQ((Bytes{0xAB, 0xCD}), Bytes(edid.begin() + 0x10, edid.begin() + 0x12));
}

// What the tunnel cannot carry is refused with flags -1 and no bytes, untried.
TEST_F(McuCommands, TunnelRefusesWhatItCannotCarry) {
    start_mcu();
    connect_edid_memory();
    // The longest requests that pass: 13 bytes written with 16 read, or 14 written with none read.
    // A read spends one more byte of the transfer on its count, so both come to 15 bytes: address,
    // count and 13, or address and 14.
    Bytes max_write_and_read = {0x50, 0, 0, 0, 16, 0, 0, 0};
    max_write_and_read.resize(8 + 13);
    Bytes max_write = {0x50, 0, 0, 0, 0, 0, 0, 0};
    max_write.resize(8 + 14);
    for (const Bytes& fits : {max_write_and_read, max_write}) {
        Road r = send(0x11B, fits);
        EXPECT_EQ(0, r.resp.u.flags);
        // fits[4] is the low byte of the read count, so the answers are 20 and 4 bytes long.
        EXPECT_EQ(4u + fits[4], r.resp.h.payload_size);
    }
    // The two accepted requests above did reach the bus. Clearing here lets the empty trace after
    // the loop prove that the refused ones did not.
    boardsim::clear_trace();
    Bytes too_long_with_read = max_write_and_read, too_long = max_write, too_much_read = {0x50, 0, 0, 0, 17, 0, 0, 0};
    too_long_with_read.push_back(0);
    too_long.push_back(0);
    // One byte over each of the three limits, then the largest 32-bit count: adding the 4 bytes of
    // flags to it in 32 bits would wrap to 3 and look small.
    for (const Bytes& refused :
         {too_long_with_read, too_long, too_much_read, Bytes{0x50, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}}) {
        Road r = send(0x11B, refused);
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: on_req(N): i2c_access failed"}, r.daemon);
        EXPECT_EQ((Bytes{0xFF, 0xFF, 0xFF, 0xFF}), payload(r.resp));
        EXPECT_EQ((Lines{"INFO[RIGMAN]: flags = -1", "DEBUG[RIGMAN]: bytes = 0"}), r.client);
    }
    EXPECT_EQ(Lines{}, boardsim::trace_lines());

    // A request within the limits that fails on the bus gives the same answer as a refused one:
    // flags -1 and no bytes.
    boardsim::set_i2c_nak(0x66);
    Road r = run({"--mcu_i2c_access", "0x50", "8", "0"});
    EXPECT_EQ("ERROR[RIGMAN]: on_req(N): i2c_access failed", r.daemon.back());
    EXPECT_EQ(4u, r.resp.h.payload_size);
}

TEST_F(McuCommands, FanSpeedOnlyOnBoardsWithAFan) {
    start_mcu();
    Road r = run({"--mcu_set_fan_speed", "50"});
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: on_req(N): TARN_BOARD_TYPE = 0x0004E138, unexpected value"}, r.daemon);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1"}, r.client);
    // -1 is the simulated fan's state before any speed has been set.
    EXPECT_EQ(-1, boardsim::mcu_fan_speed());
    EXPECT_EQ(Lines{}, boardsim::trace_lines());
}

TEST_F(McuCommandsOnKoi, FanSpeedIsSetThroughTheTunnel) {
    start_mcu();
    // A speed is sent as one byte, so 0x132 arrives as 0x32.
    Road r = run({"--mcu_set_fan_speed", "0x132"});
    EXPECT_EQ(Lines{}, r.daemon);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, r.client);
    EXPECT_EQ(0x32, boardsim::mcu_fan_speed());
    EXPECT_EQ((Lines{"i2c w 0x66 AA 12 34 99 32", "sleep 8000", "sleep 100000"}), boardsim::trace_lines());

    boardsim::set_i2c_nak(0x66);
    r = run({"--mcu_set_fan_speed", "10"});
    EXPECT_EQ("ERROR[RIGMAN]: on_req(N): i2c_access failed", r.daemon.back());
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1"}, r.client);
    EXPECT_EQ(0x32, boardsim::mcu_fan_speed());
}

TEST_F(McuCommands, RegisterReadsDumpTheirBytes) {
    start_mcu();
    // Each register holds its own number, so a dump shows directly which registers were read.
    boardsim::seed_mcu_registers(0, counting(256));
    // Nine bytes are one more than a row holds, which forces a second, partly filled row.
    Road nine = run({"--xxx_mcu_read", "0x10", "9"});
    EXPECT_EQ(counting(9, 0x10), payload(nine.resp));
    EXPECT_EQ((Lines{"DEBUG[RIGMAN]: bytes = 9", "INFO[RIGMAN]: [ 0x10 0x11 0x12 0x13 0x14 0x15 0x16 0x17 ]",
                     "INFO[RIGMAN]: [ 0x18 ]"}),
              nine.client);
    EXPECT_EQ((Lines{"i2c w 0x64 10", "sleep 8000", "i2c r 0x64 10 11 12 13 14 15 16 17 18"}), boardsim::trace_lines());

    // The register file at its 7-bit address reads the same.
    Road mcu = run({"--xxx_mcu_read", "0x10", "4"});
    // The 7-bit address is shifted left for the bus: 0x32 becomes 0x64, the address that the MCU
    // register commands use.
    Road raw = run({"--xxx_read", "0x32", "0x10", "4"});
    EXPECT_EQ(0x8508u, raw.resp.h.id);
    EXPECT_EQ(payload(mcu.resp), payload(raw.resp));
    EXPECT_EQ(mcu.client, raw.client);

    // The most an answer holds, and one byte more.
    Road most = run({"--xxx_mcu_read", "0xF0", "80"});
    EXPECT_EQ(counting(80, 0xF0), payload(most.resp));
    EXPECT_EQ(11u, most.client.size());
    EXPECT_EQ("INFO[RIGMAN]: [ 0x38 0x39 0x3A 0x3B 0x3C 0x3D 0x3E 0x3F ]", most.client.back());
    boardsim::clear_trace();
    for (const Words& too_many : {Words{"--xxx_mcu_read", "0", "81"}, Words{"--xxx_read", "0x32", "0", "0xFFFFFFFF"}}) {
        Road r = run(too_many);
        // Register reads have no flags word in their answer; an empty payload is how they report
        // failure.
        EXPECT_EQ(0u, r.resp.h.payload_size);
        // Base 0 lets stoul take both the decimal 81 and the hexadecimal word, which the daemon
        // logs in decimal as 4294967295.
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: on_req(N): count = " + std::to_string(std::stoul(too_many.back(), nullptr, 0)) +
                        ", unexpected value"},
                  r.daemon);
        EXPECT_EQ(Lines{"DEBUG[RIGMAN]: bytes = 0"}, r.client);
    }
    EXPECT_EQ(Lines{}, boardsim::trace_lines());
}

TEST_F(McuCommands, FailedRegisterReadAnswersNoBytes) {
    start_mcu();
    const struct {
        Words args;
        uint8_t dev;
    } cases[] = {
        {{"--xxx_mcu_read", "0", "4"}, 0x64}, {{"--xxx_read", "0x10", "0", "4"}, 0x20},  // nothing at this address
    };
    for (const auto& c : cases) {
        // This fault concerns only the first case. The second addresses 0x10, which is 0x20 on the
        // bus, and fails because no device answers there.
        boardsim::set_i2c_nak(0x64);
        Road r = run(c.args);
        clear_fault(0x64);
        EXPECT_EQ("ERROR[RIGMAN]: on_req(N): mcu.Read failed", r.daemon.back());
        EXPECT_EQ(0u, r.resp.h.payload_size);
        EXPECT_EQ(Lines{"DEBUG[RIGMAN]: bytes = 0"}, r.client);
    }
}

TEST_F(McuCommands, RegisterWritesReachTheirDevice) {
    start_mcu();
    Road r = run({"--xxx_mcu_write", "0x20", "1", "2", "3"});
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, r.client);
    EXPECT_EQ((Bytes{1, 2, 3}), boardsim::mcu_register_bytes(0x20, 3));
    EXPECT_EQ((Lines{"i2c w 0x64 20 01 02 03", "sleep 8000"}), boardsim::trace_lines());

    // At its 7-bit address, any device: here the OLED controller, one packet.
    boardsim::clear_trace();
    r = run({"--xxx_write", "0x31", "0", "1", "5", "1", "7", "9"});
    EXPECT_EQ(0x8509u, r.resp.h.id);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, r.client);
    // The register byte 00 that precedes the data on the bus is not part of the packet the
    // controller receives.
    EXPECT_EQ((std::vector<Bytes>{{1, 5, 1, 7, 9}}), boardsim::oled_packets());
    EXPECT_EQ((Bytes{7, 9}), boardsim::oled_property(5, 1));
    EXPECT_EQ((Lines{"i2c w 0x62 00 01 05 01 07 09", "sleep 8000"}), boardsim::trace_lines());

    const Words failing[] = {{"--xxx_mcu_write", "0x20", "9"}, {"--xxx_write", "0x10", "0", "9"}};
    for (const Words& args : failing) {
        boardsim::set_i2c_nak(0x64);
        r = run(args);
        clear_fault(0x64);
        EXPECT_EQ("ERROR[RIGMAN]: on_req(N): mcu.Write failed", r.daemon.back());
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1"}, r.client);
    }
    // The failed write tried to put 9 into register 0x20, so the earlier bytes prove that it
    // changed nothing.
    EXPECT_EQ((Bytes{1, 2, 3}), boardsim::mcu_register_bytes(0x20, 3));
}

// A raw address is 7 bits: 0xB2 shifted would reach the register file at 0x64.
TEST_F(McuCommands, RawAddressesAbove7BitsAreRefused) {
    start_mcu();
    // 0x80 is the first value past 7 bits, and 0xFFFFFFFF the largest the parser accepts. Reads
    // answer with an empty payload, writes with flags -1.
    const struct {
        Words args;
        Lines client;
    } cases[] = {
        {{"--xxx_read", "0xB2", "0", "4"}, {"DEBUG[RIGMAN]: bytes = 0"}},
        {{"--xxx_read", "0x80", "0", "4"}, {"DEBUG[RIGMAN]: bytes = 0"}},
        {{"--xxx_write", "0xB2", "0", "9"}, {"INFO[RIGMAN]: flags = -1"}},
        {{"--xxx_write", "0xFFFFFFFF", "0", "9"}, {"INFO[RIGMAN]: flags = -1"}},
    };
    for (const auto& c : cases) {
        boardsim::clear_trace();
        Road r = run(c.args);
        char line[80];
        // The daemon logs the full 32-bit value in upper-case hexadecimal, not the part that would
        // be left after a cut to 8 bits.
        snprintf(line, sizeof line, "ERROR[RIGMAN]: on_req(N): dev7 = 0x%lX, unexpected value",
                 std::stoul(c.args[1], nullptr, 0));
        EXPECT_EQ(Lines{line}, r.daemon) << c.args[1];
        EXPECT_EQ(c.client, r.client) << c.args[1];
        EXPECT_EQ(Lines{}, boardsim::trace_lines()) << c.args[1];
    }
}

// Requests shorter than the words their executor reads are refused untried,
// with each command's failure answer.
TEST_F(McuCommands, ShortPayloadsAreRefused) {
    start_mcu();
    // Sizes follow from the words each command needs: two for 0x106, so 7 bytes are too few, and
    // three for 0x10B, so 11 are. For 0x503 the register alone is required, and the data after it
    // may be empty.
    const struct {
        uint32_t id;
        uint32_t size;  // one byte short
        Bytes answer;
    } cases[] = {
        {0x106, 7, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x10B, 11, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x11B, 7, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x120, 3, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x502, 7, {}},
        {0x503, 3, {0xFF, 0xFF, 0xFF, 0xFF}},
        {0x506, 11, {0xFF, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0, 0, 0, 0, 0}},
        {0x508, 11, {}},
        {0x509, 7, {0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        // The filler is not zero, so a storage write carried out by mistake would show in the last
        // check of this test.
        Road r = send(c.id, Bytes(c.size, 0x40));
        EXPECT_EQ(resp_id(c.id), r.resp.h.id);
        EXPECT_EQ(c.answer, payload(r.resp)) << std::hex << c.id;
        // This is the single line logged, even for 0x120 on a board without a fan: the size is
        // checked before the board type.
        EXPECT_EQ(
            Lines{"ERROR[RIGMAN]: on_req(N): req.h.payload_size = " + std::to_string(c.size) + ", unexpected value"},
            r.daemon);
    }
    EXPECT_EQ(Lines{}, boardsim::trace_lines());
    EXPECT_EQ(Bytes(12, 0), boardsim::mcu_storage());
}

TEST_F(McuCommands, ByteDumpRows) {
    const struct {
        uint32_t size;
        Lines rows;
    } cases[] = {
        {0, {}},
        {1, {"INFO[RIGMAN]: [ 0x00 ]"}},
        {8, {"INFO[RIGMAN]: [ 0x00 0x01 0x02 0x03 0x04 0x05 0x06 0x07 ]"}},
        {16,
         {"INFO[RIGMAN]: [ 0x00 0x01 0x02 0x03 0x04 0x05 0x06 0x07 ]",
          "INFO[RIGMAN]: [ 0x08 0x09 0x0A 0x0B 0x0C 0x0D 0x0E 0x0F ]"}},
        {23,
         {"INFO[RIGMAN]: [ 0x00 0x01 0x02 0x03 0x04 0x05 0x06 0x07 ]",
          "INFO[RIGMAN]: [ 0x08 0x09 0x0A 0x0B 0x0C 0x0D 0x0E 0x0F ]",
          "INFO[RIGMAN]: [ 0x10 0x11 0x12 0x13 0x14 0x15 0x16 ]"}},
    };
    // Rows hold eight bytes. A multiple of eight ends without an empty row, and a size of 0 prints
    // the count line alone.
    for (const auto& c : cases) {
        req_t req{};
        resp_t resp{};
        // The request stays zeroed, so the printer is found by the response's id, here the answer
        // to 0x508.
        resp.h = {0x8508, c.size};
        Bytes b = counting(c.size);
        std::copy(b.begin(), b.end(), resp.u.raw);
        Lines lines = logged([&] { EXPECT_TRUE(on_resp_impl(req, resp)); });
        Lines want = {"DEBUG[RIGMAN]: bytes = " + std::to_string(c.size)};
        want.insert(want.end(), c.rows.begin(), c.rows.end());
        EXPECT_EQ(want, lines);
    }
}

TEST_F(McuCommands, PrinterRefusesAnotherCommandsAnswer) {
    req_t req{};
    resp_t resp{};
    resp.h = {0x8101, 4};
    // The printers are called directly because dispatch by id would never hand them this response,
    // an answer to 0x101. Each one checks the id itself, logs one line and returns false, which
    // gives the four equal lines below.
    const command_fn printers[] = {on_board_type::on_resp, on_xxx_mcu_read::on_resp, on_mcu_i2c_access::on_resp,
                                   on_xxx_mcu_set_storage::on_resp};
    Lines lines = without_source_lines(logged([&] {
        for (command_fn printer : printers) EXPECT_FALSE(printer(req, resp));
    }));
    EXPECT_EQ(Lines(4, "ERROR[RIGMAN]: on_resp(N), resp.h.id = 0x8101, unexpected value"), lines);
}

}  // namespace

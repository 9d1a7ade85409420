// MCU device access: register-file blocks, the command channel's tunnel, the
// version read at start-up, the boot loader's queries and the output lines.
#include <algorithm>
#include <numeric>

#include "boardsim/backdoor.h"
#include "mcu_test.h"

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<unsigned char>;

// std::iota increments an unsigned char, so values run on past 0xFF to 0x00. A later part of a run
// can be written as its own call: after counting(15, 0x80), which ends at 0x8E, the run goes on
// with counting(n, 0x8F).
Bytes counting(size_t n, unsigned char from) {
    Bytes b(n);
    std::iota(b.begin(), b.end(), from);
    return b;
}

// Keeps the lines that begin with start, in their order. A line shorter than start does not match.
// Filtering a trace by "i2c " drops the sleeps, so a test can check the transfers alone.
Lines matching(const Lines& lines, const std::string& start) {
    Lines out;
    for (const std::string& l : lines)
        if (l.compare(0, start.size(), start) == 0) out.push_back(l);
    return out;
}

// The base SetUp has to run before start(). Several tests compare the whole trace without clearing
// it, so start() must leave it empty.
class McuDevice : public McuTest {
protected:
    void SetUp() override {
        McuTest::SetUp();
        start();
    }
};

TEST_F(McuDevice, WriteAcrossTheEndOfTheRegisterFileWrapsItsOffset) {
    // 30 bytes go out as 14 + 14 + 2. The offsets sent are 250, then 250 + 14 = 264, which is 8 in
    // one byte, then 8 + 14 = 22.
    Bytes data = counting(30, 0x40);
    EXPECT_TRUE(mcu_.Write(0x64, 250, data.data(), 30));
    Bytes chunk1(data.begin(), data.begin() + 14), chunk2(data.begin() + 14, data.begin() + 28),
        chunk3(data.begin() + 28, data.end());
    // On the wire the register offset comes before the data, so it is put at the front of each
    // expected chunk.
    chunk1.insert(chunk1.begin(), 250);
    chunk2.insert(chunk2.begin(), 8);
    chunk3.insert(chunk3.begin(), 22);
    // The 8000 pause follows each chunk, the last one included, so the next transfer after a Write
    // also finds the pause done.
    EXPECT_EQ((Lines{transfer("i2c w 0x64", chunk1), "sleep 8000", transfer("i2c w 0x64", chunk2), "sleep 8000",
                     transfer("i2c w 0x64", chunk3), "sleep 8000"}),
              boardsim::trace_lines());
    // The first chunk itself crosses the end: its first 6 bytes fill registers 250 to 255 and its
    // other 8 land at 0 to 7. The remaining 16 follow up to register 23.
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 6), boardsim::mcu_register_bytes(250, 6));
    EXPECT_EQ(Bytes(data.begin() + 6, data.end()), boardsim::mcu_register_bytes(0, 24));
}

TEST_F(McuDevice, ReadSelectsEachChunkThenReadsIt) {
    boardsim::seed_mcu_registers(0, counting(20, 0x80));
    Bytes buf(20);
    EXPECT_TRUE(mcu_.Read(0x64, 0, buf.data(), 20));
    EXPECT_EQ(counting(20, 0x80), buf);
    // A read chunk holds up to 15 bytes, so 20 become 15 + 5, with the second offset at 0x0F. The
    // pause stands between selecting the offset and reading; no pause follows the read itself.
    EXPECT_EQ((Lines{"i2c w 0x64 00", "sleep 8000", transfer("i2c r 0x64", counting(15, 0x80)), "i2c w 0x64 0F",
                     "sleep 8000", transfer("i2c r 0x64", counting(5, 0x8F))}),
              boardsim::trace_lines());
}

TEST_F(McuDevice, ChunkSizesAtTheirBoundaries) {
    // Transfers of a fresh (zero) register file: the offset byte, then n data bytes.
    auto w = [](unsigned char offset, size_t n) {
        Bytes b(n + 1, 0);
        b[0] = offset;
        return transfer("i2c w 0x64", b);
    };
    auto r = [](size_t n) { return transfer("i2c r 0x64", Bytes(n, 0)); };
    // One byte either side of each limit. A write takes 14 data bytes with its offset, so the 15th
    // goes alone to 0x10 + 14 = 0x1E. A read takes 15, so the 16th needs a new offset write to
    // 0x1F. w(offset, 0) is such an offset write without data.
    const struct {
        bool write;
        int len;
        Lines transfers;
    } cases[] = {
        {true, 14, {w(0x10, 14)}},
        {true, 15, {w(0x10, 14), w(0x1E, 1)}},
        {false, 15, {w(0x10, 0), r(15)}},
        {false, 16, {w(0x10, 0), r(15), w(0x1F, 0), r(1)}},
    };
    for (const auto& c : cases) {
        boardsim::clear_trace();
        Bytes buf(c.len);
        EXPECT_TRUE(c.write ? mcu_.Write(0x64, 0x10, buf.data(), c.len) : mcu_.Read(0x64, 0x10, buf.data(), c.len));
        EXPECT_EQ(c.transfers, matching(boardsim::trace_lines(), "i2c ")) << (c.write ? "write " : "read ") << c.len;
    }
}

TEST_F(McuDevice, EmptyBlockMovesNothingButIsLoggedWhenDebugging) {
    __mcu_details__::TARN_MCU_DEBUG = true;
    Bytes buf(1);
    // A size of zero or below counts as success. The size is logged as it was given, -1 included,
    // and neither an offset write nor a pause reaches the trace.
    Lines lines = logged([&] {
        EXPECT_TRUE(mcu_.Write(0x64, 3, buf.data(), 0));
        EXPECT_TRUE(mcu_.Read(0x64, 3, buf.data(), -1));
    });
    EXPECT_EQ((Lines{"DEBUG[HI3531ASOC_MCU]: mcu_write: devaddr=0x64 offset=3 size=0",
                     "DEBUG[HI3531ASOC_MCU]: mcu_read: devaddr=0x64 offset=3 size=-1"}),
              lines);
    EXPECT_EQ(Lines{}, boardsim::trace_lines());
}

TEST_F(McuDevice, FailedChunkEndsTheBlockAndKeepsWhatWasWritten) {
    // The second transfer to the device is refused, which is the second chunk. The first 14 bytes
    // stay written, with no rollback, and registers 14 to 19 keep their zeros.
    boardsim::set_i2c_nak(0x64, 2);
    Bytes data = counting(20, 1);
    logged([&] { EXPECT_FALSE(mcu_.Write(0x64, 0, data.data(), 20)); });
    Bytes expected(data.begin(), data.begin() + 14);
    expected.resize(20, 0);
    EXPECT_EQ(expected, boardsim::mcu_register_bytes(0, 20));

    // The device delivers 3 of the 4 bytes asked for. A short read makes the whole Read fail;
    // there is no partial success to look for in the return value.
    boardsim::set_i2c_short_read(0x64, 3);
    Bytes buf(4);
    logged([&] { EXPECT_FALSE(mcu_.Read(0x64, 0, buf.data(), 4)); });
}

// A chunk whose offset byte was refused is not read: its bytes would be
// those of whatever registers the device's pointer stands at. The refused
// write's own lines are the only ones.
TEST_F(McuDevice, ReadWhoseOffsetWriteFailsFails) {
    boardsim::seed_mcu_registers(0, counting(64, 0x80));
    // Transfers are counted from the start of the read: offset write, data, offset write. Refusing
    // the first leaves nothing delivered; refusing the third comes after a full chunk of 15 bytes.
    const struct {
        unsigned refused;  // the transfer of the read that is refused
        Lines trace;
        size_t read;  // bytes delivered before it
    } cases[] = {
        {1, {"i2c w 0x64 nak"}, 0},
        {3, {"i2c w 0x64 00", "sleep 8000", transfer("i2c r 0x64", counting(15, 0x80)), "i2c w 0x64 nak"}, 15},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE("transfer " + std::to_string(c.refused) + " refused");
        // Register 0x30 was seeded with 0x80 + 0x30 = 0xB0, so a read that went on after the
        // refusal would bring bytes that differ from those expected at offset 0.
        Bytes pointer = {0x30};  // the device's pointer stands elsewhere
        ASSERT_TRUE(mcu_.i2c_write_bytes(0x64, pointer.data(), 1));
        // The trace is cleared and the fault set after the pointer write, so that write neither
        // shows in the expected trace nor uses up one of the counted transfers.
        boardsim::clear_trace();
        boardsim::set_i2c_nak(0x64, c.refused);
        Bytes buf(20, 0xEE);
        Lines lines = logged([&] { EXPECT_FALSE(mcu_.Read(0x64, 0, buf.data(), 20)); });
        EXPECT_EQ((Lines{"ERROR[HI3531ASOC_MCU]: transmit error, int_raw_status: 0x40!",
                         "ERROR[HI3531ASOC_MCU]: tx_abrt_cause is 1."}),
                  lines);
        EXPECT_EQ(c.trace, boardsim::trace_lines());
        // Bytes of chunks completed before the failure stay in the caller's buffer; the rest must
        // still hold the 0xEE filler, which the expected data, 0x80 to 0x8E, does not contain.
        Bytes expected = counting(c.read, 0x80);
        expected.resize(20, 0xEE);
        EXPECT_EQ(expected, buf);
        // The next case begins with a pointer write that must succeed, so the fault may not
        // outlive its case.
        boardsim::clear_i2c_faults(0x64);
    }
}

TEST_F(McuDevice, TunnelFramesAndTurnaround) {
    connect_edid_memory();
    // The first byte sent is sub shifted left by one, with the low bit set when a reply is wanted:
    // 0x55 gives 0xAB with a read, and 0x50 gives 0xA0 without. With a read, rlen follows as the
    // second byte; without one, the data follows directly. The delay, delay_ms * 1000, is slept
    // even when nothing is written or read.
    const struct {
        unsigned char sub;
        Bytes w;
        unsigned rlen;
        int delay_ms;
        Lines trace;
        Bytes reply;
    } cases[] = {
        {0x55, {0x12, 0x34, 0x57}, 7, 100,
         {"i2c w 0x66 AB 07 12 34 57", "sleep 8000", "sleep 100000", "i2c r 0x66 4D 43 03 00 00 00 00"},
         {0x4D, 0x43, 0x03, 0, 0, 0, 0}},
        // No write: the reply asked for before is read again.
        {0x55, {}, 3, 100, {"sleep 100000", "i2c r 0x66 4D 43 03"}, {0x4D, 0x43, 0x03}},
        {0x50, {0x00, 0x11}, 0, 20, {"i2c w 0x66 A0 00 11", "sleep 8000", "sleep 20000"}, {}},
        {0x55, {}, 0, 5, {"sleep 5000"}, {}},
        // Read before the MCU is done: it has nothing yet.
        {0x55, {0x12, 0x34, 0x58}, 3, 0,
         {"i2c w 0x66 AB 03 12 34 58", "sleep 8000", "sleep 0", "i2c r 0x66 FF FF FF"}, {0xFF, 0xFF, 0xFF}},
    };
    for (const auto& c : cases) {
        boardsim::clear_trace();
        Bytes w = c.w, r(c.rlen);
        EXPECT_TRUE(mcu_.i2c_access(c.sub, (unsigned)w.size(), w.data(), c.rlen, r.data(), c.delay_ms));
        EXPECT_EQ(c.trace, boardsim::trace_lines());
        EXPECT_EQ(c.reply, r);
    }
}

TEST_F(McuDevice, TunnelRefusesWhatItsBuffersCannotHold) {
    Bytes w(15), r(17);
    // The frame to be sent may have 15 bytes. With a reply wanted, two go to the address byte and
    // the length, leaving 13 for data; without one, 14 are left. That is why 14 fails with rlen=1
    // but passes with rlen=0. A reply may have at most 16 bytes.
    const struct {
        unsigned wlen, rlen;
        const char* message;
    } cases[] = {
        {14, 1, "ERROR[HI3531ASOC_MCU]: i2c_access(N): unexpected value, wlen=14, rlen=1"},
        {15, 0, "ERROR[HI3531ASOC_MCU]: i2c_access(N): unexpected value, wlen=15, rlen=0"},
        {0, 17, "ERROR[HI3531ASOC_MCU]: i2c_access(N): unexpected value, wlen=0, rlen=17"},
    };
    for (const auto& c : cases) {
        Lines lines = logged([&] { EXPECT_FALSE(mcu_.i2c_access(0x55, c.wlen, w.data(), c.rlen, r.data(), 100)); });
        EXPECT_EQ(Lines{c.message}, any_line(lines));
    }
    // The sizes are checked before anything is done: a refused call leaves no transfer in the
    // trace, nor the delay of 100.
    EXPECT_EQ(Lines{}, boardsim::trace_lines());
    // The largest that fit.
    EXPECT_TRUE(mcu_.i2c_access(0x55, 13, w.data(), 16, r.data(), 100));
    EXPECT_TRUE(mcu_.i2c_access(0x55, 14, w.data(), 0, r.data(), 100));
}

TEST_F(McuDevice, TunnelFailuresNameTheirStep) {
    // The number in the message tells the step: 1 is the write of the query, 2 the read of the
    // reply. The short read brings 2 of the 3 bytes.
    const struct {
        void (*fault)();
        const char* message;
    } cases[] = {
        {[] { boardsim::set_i2c_nak(0x66, 1); }, "ERROR[HI3531ASOC_MCU]: i2c_access FAIL 1"},
        {[] { boardsim::set_i2c_short_read(0x66, 2); }, "ERROR[HI3531ASOC_MCU]: i2c_access FAIL 2"},
    };
    unsigned char query[] = {0x12, 0x34, 0x57};
    for (const auto& c : cases) {
        c.fault();
        Bytes r(3, 0xEE);
        Lines lines = logged([&] { EXPECT_FALSE(mcu_.i2c_access(0x55, 3, query, 3, r.data(), 100)); });
        // The tunnel's own message comes last, so the lines logged by the transfer below it do not
        // matter here.
        EXPECT_EQ(c.message, lines.back());
        EXPECT_EQ(Bytes(3, 0xEE), r);  // a failed transaction leaves the caller's bytes alone
        boardsim::clear_i2c_faults(0x66);
    }
}

TEST_F(McuDevice, OutputLineCommandAndItsLevel) {
    // -1 stands for a line that no command has set yet, which keeps it apart from level 0.
    EXPECT_EQ(-1, boardsim::mcu_line_level(0x91, 3));
    EXPECT_TRUE(mcu_.GPIOOutput(0x91, 3, 0));
    EXPECT_TRUE(mcu_.GPIOOutput(0x190, 7, 0x101));  // each taken as its low byte
    // The command is a tunnel write without reply, so it starts with AA and has no length byte.
    // Then come 12 34, the port, the line and the level. Low bytes are sent: 0x190 becomes 90 and
    // 0x101 becomes 01.
    EXPECT_EQ((Lines{"i2c w 0x66 AA 12 34 91 03 00", "mcu line 0x91 3 0", "sleep 8000", "i2c w 0x66 AA 12 34 90 07 01",
                     "mcu line 0x90 7 1", "sleep 8000"}),
              boardsim::trace_lines());
    EXPECT_EQ(0, boardsim::mcu_line_level(0x91, 3));
    EXPECT_EQ(1, boardsim::mcu_line_level(0x90, 7));

    boardsim::set_i2c_nak(0x66);
    Lines lines = logged([&] { EXPECT_FALSE(mcu_.GPIOOutput(0x91, 3, 1)); });
    EXPECT_EQ("ERROR[HI3531ASOC_MCU]: GPIOOutput(N): i2c_write_bytes failed!", any_line(lines).back());
    // The refused command did not reach the line, which keeps the 0 set earlier.
    EXPECT_EQ(0, boardsim::mcu_line_level(0x91, 3));
}

TEST(McuDetails, DebugFlagFromTheEnvironment) {
    const struct {
        const char* value;  // null: unset
        bool flag;
    } cases[] = {{nullptr, false}, {"1", true}, {"0", false}, {"0x1", false}, {"-3", true}};
    // A number other than zero sets the flag, a negative one too. "0x1" leaves it off, as a
    // decimal reading that stops at the x gives 0.
    for (const auto& c : cases) {
        if (c.value)
            setenv("TARN_MCU_DEBUG", c.value, 1);
        else
            unsetenv("TARN_MCU_DEBUG");
        // The level is 0 before the call, and a set flag must still log its DEBUG line. The level
        // is put to 4 afterwards so that what this case leaves behind does not carry over.
        TARN_LOG_LEVEL = 0;
        Lines lines = logged([] { __mcu_details__::_init_(); });
        TARN_LOG_LEVEL = 4;
        EXPECT_EQ(c.flag, __mcu_details__::TARN_MCU_DEBUG) << (c.value ? c.value : "unset");
        EXPECT_EQ(c.flag ? Lines{"DEBUG[HI3531ASOC_MCU]: TARN_MCU_DEBUG"} : Lines{}, lines);
    }
    // The environment and the flag belong to the whole process, and the last case leaves the flag
    // true. Without these resets, later tests would log extra debug lines.
    unsetenv("TARN_MCU_DEBUG");
    __mcu_details__::TARN_MCU_DEBUG = false;
}

class McuVersions : public McuTest {
protected:
    // Create's log, from a fresh trace.
    Lines create() {
        // Destroy's log is dropped and the trace cleared, so both hold Create alone. On a test's
        // first call the object has not been opened yet, and Destroy has to cope with that.
        logged([&] { mcu_.Destroy(); });
        boardsim::clear_trace();
        return logged([&] { mcu_.Create(); });
    }
};

std::string reply_dump(const unsigned char* r) {
    char text[64];
    // The text must match the driver's log to the character, including the space before the first
    // comma. Its longest form, with three two-digit values, is 42 characters and fits the buffer.
    snprintf(text, sizeof text, "rxbuf[0]=0x%x ,rxbuf[1]=0x%x,rxbuf[2]=0x%x", r[0], r[1], r[2]);
    return text;
}

TEST_F(McuVersions, PlausibleVersionReplies) {
    // The cases sit at the edges of what is accepted: the first byte from 17, the second from 1 to
    // 12, the third from 1 to 31 or from 101 to 131. So 32, 100 and 132 fail while 101 and 131
    // pass.
    const struct {
        unsigned char version[3];
        bool plausible;
    } cases[] = {
        {{24, 3, 105}, true}, {{24, 3, 32}, false}, {{24, 3, 100}, false}, {{17, 1, 1}, true},
        {{16, 3, 15}, false}, {{24, 0, 15}, false}, {{24, 12, 31}, true},  {{24, 13, 15}, false},
        {{24, 3, 0}, false},  {{24, 3, 101}, true}, {{24, 3, 131}, true},  {{24, 3, 132}, false},
    };
    for (const auto& c : cases) {
        const unsigned char* v = c.version;
        SCOPED_TRACE(reply_dump(v));
        boardsim::set_mcu_versions({{v[0], v[1], v[2]}, {7, 8, 9}, 21});
        Lines lines = create();
        if (c.plausible) {
            // The third byte is printed as it came, so {24, 3, 105} gives "24.3.105 (21)", with
            // the loader version in brackets.
            EXPECT_EQ("[HI3531ASOC_MCU]: MCU Version: " + std::to_string(v[0]) + "." + std::to_string(v[1]) + "." +
                          std::to_string(v[2]) + " (21)",
                      lines.back());
            EXPECT_EQ((Bytes{7, 8, 9}), Bytes(mcu_.mAPROMVersionExtra, mcu_.mAPROMVersionExtra + 3));
            continue;
        }
        // Read 20 more times, then the versions stay 0.
        Lines retries = matching(lines, "DEBUG[HI3531ASOC_MCU]: Wrong APROM version number");
        // This has to be an ASSERT: retries.back() on the next line needs a list that is not
        // empty.
        ASSERT_EQ(20u, retries.size());
        EXPECT_EQ("DEBUG[HI3531ASOC_MCU]: Wrong APROM version number TryCount=20 " + reply_dump(v), retries.back());
        EXPECT_EQ((Lines{"ERROR[HI3531ASOC_MCU]: MCU GET WRONG --------------------------------- 2",
                         "[HI3531ASOC_MCU]: MCU Version: 0.0.0 (0)"}),
                  Lines(lines.end() - 2, lines.end()));
        // One read for the identification, the first read of the version and 20 repeats make 22.
        EXPECT_EQ(22u, matching(boardsim::trace_lines(), "i2c r 0x66").size());
    }
}

TEST_F(McuVersions, McuInItsBootLoaderShowsOnlyTheLoaderVersion) {
    const struct {
        const char* how;
        void (*set)(bool);
    } cases[] = {
        {"in its boot loader", boardsim::set_mcu_in_boot_loader},
        {"without application", boardsim::set_mcu_without_application},
    };
    boardsim::set_mcu_versions({{24, 3, 15}, {0, 0, 0}, 17});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        c.set(true);
        // The application's part stays 0.0.0 while the loader's 17 comes from its information
        // block, whose first byte is 0x11 in the trace below.
        EXPECT_EQ("[HI3531ASOC_MCU]: MCU Version: 0.0.0 (17)", create().back());
        c.set(false);
        // The application does not answer; the loader's information block is
        // asked for 20 bytes and the controller brings 16 (the factory's
        // configuration words, up to the checksum of the application the MCU
        // came with).
        EXPECT_EQ((Lines{"i2c w 0x66 nak", "i2c w 0x6C A8", "sleep 8000", "sleep 50000",
                         "i2c r 0x6C 11 00 55 AA 7D FF FF F7 FF FF 34 12 AA 0D 16 00"}),
                  boardsim::trace_lines());
    }
}

TEST_F(McuVersions, SlowMcuIsAskedAgainUntilItAnswers) {
    boardsim::set_mcu_reply_delay(250);
    // The two retry lines differ in what they show. The LDROM line, counted from 0, has the
    // rejected reply of 0xff bytes; the APROM line, counted from 1, already has the bytes read
    // again, 0x18 0x3 0xf, which are the accepted 24.3.15.
    EXPECT_EQ((Lines{"DEBUG[HI3531ASOC_MCU]: HI3531ASOC_MCU Initializing...",
                     "DEBUG[HI3531ASOC_MCU]: Wrong LDROM version number TryCount=0 rxbuf[0]=0xff ,rxbuf[1]=0xff,rxbuf[2]=0xff",
                     "DEBUG[HI3531ASOC_MCU]: Wrong APROM version number TryCount=1 rxbuf[0]=0x18 ,rxbuf[1]=0x3,rxbuf[2]=0xf",
                     "[HI3531ASOC_MCU]: MCU Version: 24.3.15 (21)"}),
              create());
}

TEST_F(McuVersions, ForeignApplicationIsTakenForNoApplication) {
    // Each differs in one byte from the 4D 43 03 that the simulated MCU otherwise gives: the
    // second byte in one case, a zero third byte in the other.
    const unsigned char identifications[][3] = {{0x4D, 0x44, 0x03}, {0x4D, 0x43, 0x00}};
    for (const auto& id : identifications) {
        SCOPED_TRACE(reply_dump(id));
        boardsim::set_mcu_identification(id[0], id[1], id[2]);
        Lines lines = create();
        EXPECT_EQ(20u, matching(lines, "DEBUG[HI3531ASOC_MCU]: Wrong LDROM version number").size());
        // The filter would also catch the message ending in 2, so this shows that Create did not
        // go on to fail at the application version as well.
        EXPECT_EQ(Lines{"ERROR[HI3531ASOC_MCU]: MCU GET WRONG --------------------------------- 1"},
                  matching(lines, "ERROR[HI3531ASOC_MCU]: MCU GET"));
        EXPECT_EQ("[HI3531ASOC_MCU]: MCU Version: 0.0.0 (0)", lines.back());
        // Then the boot loader is asked six times whether it is idle; it is not running.
        EXPECT_EQ(6u, matching(boardsim::trace_lines(), "i2c w 0x6C nak").size());
        // The information block is asked for with A8 once the loader is known to be idle. As it is
        // not, the loader version stays 0 too.
        EXPECT_EQ(Lines{}, matching(boardsim::trace_lines(), "i2c w 0x6C A8"));
    }
}

class McuBootLoader : public McuTest {
protected:
    void SetUp() override {
        McuTest::SetUp();
        start();
    }
};

TEST_F(McuBootLoader, IdleQueryWaitsForTheLoaderByItsVersion) {
    boardsim::set_mcu_in_boot_loader(true);
    // The version is set by hand after start() because it selects the way of waiting: 19 sleeps a
    // fixed 50000, while 20 reads the byte at 0x60 until it is ready, here at the first 00. A
    // return of 0 means idle.
    mcu_.mLDROMVersion = 19;  // no busy byte: a fixed wait
    EXPECT_EQ(0, mcu_.CheckLD_ROM_Idle());
    EXPECT_EQ((Lines{"i2c w 0x6C AC", "sleep 8000", "sleep 50000", "i2c r 0x6C 49 44 4C"}), boardsim::trace_lines());

    boardsim::clear_trace();
    mcu_.mLDROMVersion = 20;
    Lines lines = logged([&] { EXPECT_EQ(0, mcu_.CheckLD_ROM_Idle()); });
    EXPECT_EQ(Lines{"DEBUG[HI3531ASOC_MCU]: I2C ready"}, lines);
    EXPECT_EQ((Lines{"i2c w 0x6C AC", "sleep 8000", "i2c r 0x60 00", "i2c r 0x6C 49 44 4C"}), boardsim::trace_lines());
}

TEST_F(McuBootLoader, LoaderThatDoesNotAnswerIsNotIdle) {
    // The result is 1 for not idle, the reverse of a boolean success. The command is tried six
    // times with a pause after each, the last included, and no reply is read after a refusal.
    logged([&] { EXPECT_EQ(1, mcu_.CheckLD_ROM_Idle()); });
    Lines expected;
    for (int i = 0; i < 6; ++i) expected.insert(expected.end(), {"i2c w 0x6C nak", "sleep 50000"});
    EXPECT_EQ(expected, boardsim::trace_lines());
}

TEST_F(McuBootLoader, BusyByteThatNeverReadsGivesUp) {
    boardsim::set_mcu_in_boot_loader(true);
    boardsim::set_i2c_short_read(0x60, 0);
    mcu_.mLDROMVersion = 21;
    // The return value is 0 even after the time-out, so a caller can tell it from readiness by the
    // log alone.
    Lines lines = logged([&] { EXPECT_EQ(0, mcu_.WaitI2CReady_LDROM(1)); });
    EXPECT_EQ("ERROR[HI3531ASOC_MCU]: I2C Time out", lines.back());
    // Polls 1 to 101, a millisecond apart.
    EXPECT_EQ(101, std::count(lines.begin(), lines.end(), "ERROR[HI3531ASOC_MCU]: hi_i2c_read_bytes failed, (0 != 1)"));
    Lines trace = boardsim::trace_lines();
    // One sleep fewer than polls: after the 101st failed poll it gives up without sleeping again.
    EXPECT_EQ(100, std::count(trace.begin(), trace.end(), "sleep 1000"));
}

}  // namespace

namespace {

// The daemon leaves the MCU object unopened on the board without MCU: a
// transfer fails at once instead of polling a controller it has not got.
TEST_F(McuTest, TransfersOfAnUnopenedObjectFailAtOnce) {
    // The fixture's base leaves the object unopened, and this test does not call start(). Each
    // call logs one line, the read included, since it stops at its offset write; the buffer keeps
    // its filler and not even a pause is traced.
    Bytes buf(4, 0xAA);
    Lines log = any_line(logged([&] {
        EXPECT_FALSE(mcu_.Read(0x64, 0, buf.data(), 4));
        EXPECT_FALSE(mcu_.Write(0x64, 0, buf.data(), 4));
    }));
    // The read ends at its offset write.
    EXPECT_EQ((Lines{"ERROR[HI3531ASOC_MCU]: hi_i2c_write_bytes(N): i2c controller not mapped",
                     "ERROR[HI3531ASOC_MCU]: hi_i2c_write_bytes(N): i2c controller not mapped"}),
              log);
    EXPECT_EQ(Bytes(4, 0xAA), buf);
    EXPECT_TRUE(boardsim::trace_lines().empty());
}

}  // namespace

// The daemon's own transfer routines over the global MCU object: the two
// tunnels with their turnarounds and limits, and the raw transfers of the
// boot loader and the FPGA update.
#include "boardsim/backdoor.h"
#include "mcu_transfers.h"
#include "s_mcu_test.h"

using namespace __rigman_detail__;

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

class TunnelRoutines : public SMcuTest {
protected:
    void SetUp() override {
        SMcuTest::SetUp();
        // The routines work on the global MCU object, so it must be running before any case.
        // RawTransfersOfBootLoaderAndFpga compares the trace without clearing it first, so nothing
        // of this set-up may remain in it.
        start_mcu();
        connect_edid_memory();
    }
};

// Device address, write length and bytes, read length and reply buffer. The shared signature lets
// one table drive both tunnels.
typedef bool (*routine)(u8, u32, u8*, u32, u8*);

TEST_F(TunnelRoutines, TurnaroundsOfTheTwoTunnels) {
    // The frame to 0x66 begins with the 7-bit address shifted left, its low bit set when a reply
    // is wanted and followed by the reply's length: 0x55 with 3 bytes to read gives AB 03, without
    // a read AA. i2c_access sleeps 100000 in every case, even with nothing to write or read;
    // mcu_i2c_access sleeps 150000 only between a write and a read.
    const struct {
        const char* name;
        routine fn;
        u8 dev7;
        Bytes w;
        u32 rlen;
        Lines trace;
        Bytes reply;
    } cases[] = {
        {"i2c_access",
         i2c_access,
         0x55,
         {0x12, 0x34, 0x57},
         3,
         {"i2c w 0x66 AB 03 12 34 57", "sleep 8000", "sleep 100000", "i2c r 0x66 4D 43 03"},
         {0x4D, 0x43, 0x03}},
        {"i2c_access", i2c_access, 0x50, {0x00, 0x11}, 0, {"i2c w 0x66 A0 00 11", "sleep 8000", "sleep 100000"}, {}},
        {"i2c_access", i2c_access, 0x55, {}, 2, {"sleep 100000", "i2c r 0x66 4D 43"}, {0x4D, 0x43}},
        {"i2c_access", i2c_access, 0x55, {}, 0, {"sleep 100000"}, {}},
        {"mcu_i2c_access",
         mcu_i2c_access,
         0x55,
         {0x12, 0x34, 0x59},
         3,
         {"i2c w 0x66 AB 03 12 34 59", "sleep 8000", "sleep 150000", "i2c r 0x66 2B B0 43"},
         {0x2B, 0xB0, 0x43}},
        {"mcu_i2c_access",
         mcu_i2c_access,
         0x55,
         {0x12, 0x34, 0x99, 7},
         0,
         {"i2c w 0x66 AA 12 34 99 07", "sleep 8000"},
         {}},
        // A pure read reads at once: the reply asked for before.
        {"mcu_i2c_access", mcu_i2c_access, 0x55, {}, 3, {"i2c r 0x66 2B B0 43"}, {0x2B, 0xB0, 0x43}},
        {"mcu_i2c_access", mcu_i2c_access, 0x55, {}, 0, {}, {}},
    };
    for (const auto& c : cases) {
        boardsim::clear_trace();
        // The routines take non-const pointers, so each case's bytes are copied out of the const
        // table.
        Bytes w = c.w, r(c.rlen);
        Lines lines = logged([&] { EXPECT_TRUE(c.fn(c.dev7, (u32)w.size(), w.data(), c.rlen, r.data())); });
        EXPECT_EQ(Lines{}, lines) << c.name;
        EXPECT_EQ(c.trace, boardsim::trace_lines()) << c.name;
        EXPECT_EQ(c.reply, r) << c.name;
    }
}

// Frames that would not fit the routine's buffers, and reads beyond one
// controller transfer, are refused untried and without a message.
TEST_F(TunnelRoutines, LimitsOfTheTwoTunnels) {
    // The address byte, and the length byte when reading, count towards the limit. For i2c_access
    // the frame may have 15 bytes: 13 + 2 and 14 + 1 fit, 14 + 2 and 15 + 1 do not. For
    // mcu_i2c_access it may have 31: 29 + 2 and 30 + 1 fit. A length of 0xFFFFFFFF plus one wraps
    // to 0 in 32 bits, so the check must not rest on such a sum.
    const struct {
        const char* name;
        routine fn;
        u32 wlen, rlen;
        bool fits;
    } cases[] = {
        {"i2c_access", i2c_access, 13, 16, true},         {"i2c_access", i2c_access, 14, 1, false},
        {"i2c_access", i2c_access, 14, 0, true},          {"i2c_access", i2c_access, 15, 0, false},
        {"i2c_access", i2c_access, 0, 17, false},         {"mcu_i2c_access", mcu_i2c_access, 29, 16, true},
        {"mcu_i2c_access", mcu_i2c_access, 30, 1, false}, {"mcu_i2c_access", mcu_i2c_access, 30, 0, true},
        {"mcu_i2c_access", mcu_i2c_access, 31, 0, false}, {"mcu_i2c_access", mcu_i2c_access, 0, 17, false},
        {"i2c_access", i2c_access, 0xFFFFFFFF, 0, false}, {"i2c_access", i2c_access, 0, 0xFFFFFFFF, false},
    };
    // Large enough for every case except the 0xFFFFFFFF ones, which must be refused before either
    // buffer is touched.
    Bytes w(31, 0x12), r(17, 0xEE);
    for (const auto& c : cases) {
        boardsim::clear_trace();
        Lines lines = logged([&] { EXPECT_EQ(c.fits, c.fn(0x50, c.wlen, w.data(), c.rlen, r.data())) << c.name; });
        EXPECT_EQ(Lines{}, lines) << c.name;
        if (!c.fits) {
            EXPECT_EQ(Lines{}, boardsim::trace_lines()) << c.name << " " << c.wlen << " " << c.rlen;
        }
    }
    EXPECT_EQ(0xEE, r[16]) << "never more than 16 bytes read back";
}

TEST_F(TunnelRoutines, FailedTransferLeavesTheCallersBytes) {
    u8 query[] = {0x12, 0x34, 0x57};
    for (routine fn : {i2c_access, mcu_i2c_access}) {
        for (bool fail_write : {true, false}) {
            // The refusal stops the exchange at its write. The short read lets the write through
            // and delivers 2 of the 3 reply bytes, so the buffer stays whole only if the routine
            // hands over nothing but complete replies.
            if (fail_write)
                boardsim::set_i2c_nak(0x66);
            else
                boardsim::set_i2c_short_read(0x66, 2);
            Bytes r(3, 0xEE);
            logged([&] { EXPECT_FALSE(fn(0x55, 3, query, 3, r.data())); });
            EXPECT_EQ(Bytes(3, 0xEE), r);
            // Each round must meet its own fault alone, and the simulated bus is shared by all
            // four.
            clear_fault(0x66);
        }
    }
}

// No wait between write and read, and no look at the boot loader's busy byte.
TEST_F(TunnelRoutines, RawTransfersOfBootLoaderAndFpga) {
    boardsim::set_mcu_in_boot_loader(true);
    u8 idle_query = 0xAC;
    Bytes r(3);
    // This routine takes the 7-bit address, 0x36 for 0x6C on the bus; i2c_access_XO3 below is
    // given 0x64 and uses it unshifted.
    EXPECT_TRUE(i2c_access_LDROM(0x36, 1, &idle_query, 3, r.data()));
    EXPECT_EQ((Lines{"i2c w 0x6C AC", "sleep 8000", "i2c r 0x6C 49 44 4C"}), boardsim::trace_lines());
    EXPECT_EQ((Bytes{0x49, 0x44, 0x4C}), r);
    boardsim::set_mcu_in_boot_loader(false);

    boardsim::seed_mcu_registers(0x10, {1, 2, 3, 4});
    // The order matters: the first case moves the register pointer on to 0x14, the second sets it
    // back to 0x10, and the third, which writes nothing, reads 01 02 from there.
    const struct {
        u32 wlen, rlen;
        Lines trace;
    } cases[] = {
        {1, 4, {"i2c w 0x64 10", "sleep 8000", "i2c r 0x64 01 02 03 04"}},
        {1, 0, {"i2c w 0x64 10", "sleep 8000"}},
        {0, 2, {"i2c r 0x64 01 02"}},
    };
    for (const auto& c : cases) {
        boardsim::clear_trace();
        u8 reg = 0x10;
        Bytes got(c.rlen);
        EXPECT_TRUE(i2c_access_XO3(0x64, c.wlen, &reg, c.rlen, got.data()));
        EXPECT_EQ(c.trace, boardsim::trace_lines());
    }

    boardsim::set_i2c_nak(0x64);
    u8 reg = 0;
    // The outer check wants a non-empty log: a transfer refused on the bus is reported, unlike a
    // length refused by the tunnels' limits.
    EXPECT_FALSE(logged([&] { EXPECT_FALSE(i2c_access_XO3(0x64, 1, &reg, 1, r.data())); }).empty());
}

}  // namespace

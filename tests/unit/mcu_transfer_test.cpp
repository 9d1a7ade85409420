// The SoC I2C controller driver: start-up, register access, waits, abort and
// raw transfers, checked on the simulated controller and bus.
#include <numeric>

#include "boardsim/backdoor.h"
#include "memmap.h"
#include "mcu_test.h"

namespace {

using Lines = std::vector<std::string>;
using Bytes = std::vector<unsigned char>;

// Offsets from this base name the same registers as the offsets given to the driver's readl and
// writel, so a peek here checks the controller independently of the driver's own mapping.
const uint32_t kController = 0x120C0000;

// A byte as the trace shows it.
std::string hex_byte(unsigned value) {
    // Two digits and the terminating zero. The mask below keeps the number to two digits: 0x120
    // gives "20".
    char text[3];
    snprintf(text, sizeof text, "%02X", value & 0xFF);
    return text;
}

class McuTransfer : public McuTest {
protected:
    // The register file holds 0, 1, 2, ... and the next read starts at offset.
    void point_register_file_at(unsigned char offset) {
        // With every register holding its own number, the bytes of a read tell where it started:
        // from offset 0x10 they are 10, 11, 12 and so on.
        Bytes counting(256);
        std::iota(counting.begin(), counting.end(), 0);
        boardsim::seed_mcu_registers(0, counting);
        // A write of the offset alone moves the register pointer without changing a register. A
        // failed ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(mcu_.i2c_write_bytes(0x64, &offset, 1));
        boardsim::clear_trace();
    }
};

TEST_F(McuTransfer, CreateStartsTheControllerAndReadsTheVersions) {
    // Any value other than 15 will do: it shows that the 15 found afterwards was written by
    // Create.
    boardsim::phys_poke(kController + 0x38, 3);
    Lines lines = logged([&] { EXPECT_TRUE(mcu_.Create()); });
    EXPECT_EQ((Lines{"DEBUG[HI3531ASOC_MCU]: HI3531ASOC_MCU Initializing...",
                     "[HI3531ASOC_MCU]: MCU Version: 24.3.15 (21)"}),
              lines);
    EXPECT_EQ(15u, boardsim::phys_peek(kController + 0x38));
    EXPECT_EQ(15u, boardsim::phys_peek(kController + 0x3C));
    EXPECT_EQ(1u, boardsim::phys_peek(kController + 0x6C));
    // Both version replies feed the object. The second, 18 03 0F 01 02 03 15, gives 24.3.15 from
    // its first three bytes, these extra bytes from the next three, and the 21 in parentheses from
    // the last, 0x15.
    EXPECT_EQ((Bytes{1, 2, 3}), Bytes(mcu_.mAPROMVersionExtra, mcu_.mAPROMVersionExtra + 3));
    EXPECT_EQ((Lines{"i2c w 0x66 AB 07 12 34 57", "sleep 8000", "sleep 100000", "i2c r 0x66 4D 43 03 00 00 00 00",
                     "i2c w 0x66 AB 07 12 34 58", "sleep 8000", "sleep 100000", "i2c r 0x66 18 03 0F 01 02 03 15"}),
              boardsim::trace_lines());
    // The 30 registers share one page: one mapping, one reference each.
    ASSERT_NE(nullptr, pTMMAPNode);
    EXPECT_EQ(nullptr, pTMMAPNode->next);
    EXPECT_EQ(30u, pTMMAPNode->refs);
}

TEST_F(McuTransfer, DestroyGivesBackEveryMappingOnce) {
    start();
    // Thirty references are released but one removal line is expected, since the node goes only
    // with its last reference.
    EXPECT_EQ((Lines{"DEBUG[HI3531ASOC_MCU]: HI3531ASOC_MCU destroy.",
                     "DEBUG[memmap]: memunmap(): map node will be remove!"}),
              logged([&] { mcu_.Destroy(); }));
    EXPECT_EQ(nullptr, pTMMAPNode);
    // Again, and on an object that was never started: nothing to give back.
    HI3531ASOC_MCU fresh;
    // The second Destroy on mcu_ would print another memunmap line if the first had left its
    // register pointers set.
    for (HI3531ASOC_MCU* m : {&mcu_, &fresh}) {
        EXPECT_EQ(Lines{"DEBUG[HI3531ASOC_MCU]: HI3531ASOC_MCU destroy."}, logged([&] { m->Destroy(); }));
        EXPECT_EQ(-1, m->mFd);
    }
    // It can be started again.
    start();
    EXPECT_EQ(24, mcu_.mAPROMVersion[0]);
}

TEST_F(McuTransfer, UnmappedRegisterIsReportedAndReadsAllOnes) {
    start();
    // Offset 0x08 is not among the registers Create maps. The access is reported and skipped
    // instead of going through a null pointer, and a caller testing bits in the result finds them
    // all set.
    Lines lines = logged([&] {
        mcu_.writel(1, 0x08);
        EXPECT_EQ(0xFFFFFFFFu, mcu_.readl(0x08));
    });
    EXPECT_EQ((Lines{"ERROR[HI3531ASOC_MCU]: write NULL pointer @ 0x8 !!",
                     "ERROR[HI3531ASOC_MCU]: read NULL pointer @ 0x8 !!"}),
              lines);
}

TEST_F(McuTransfer, ReadOfMoreThan16BytesReads16) {
    start();
    point_register_file_at(0x10);
    Bytes buf(17, 0xEE);
    // The count is cut to 16 and the call still answers true, so only the log line tells the
    // caller that the last byte was not read.
    Lines lines = logged([&] { EXPECT_TRUE(mcu_.i2c_read_bytes(0x64, buf.data(), 17)); });
    EXPECT_EQ(Lines{"ERROR[HI3531ASOC_MCU]: hi_i2c_read_bytes overflow, 17"}, lines);
    Bytes expected(16);
    std::iota(expected.begin(), expected.end(), 0x10);
    EXPECT_EQ(Lines{transfer("i2c r 0x64", expected)}, boardsim::trace_lines());
    expected.push_back(0xEE);  // the 17th byte is left alone
    EXPECT_EQ(expected, buf);
}

TEST_F(McuTransfer, RefusedWriteRunsTheAbortAndTheNextTransferWorks) {
    start();
    // The count picks the next transfer alone, so the second write needs no clearing of the fault.
    boardsim::set_i2c_nak(0x64, 1);
    Bytes first = {5, 0xAA}, second = {5, 0xBB};
    Lines lines = logged([&] { EXPECT_FALSE(mcu_.i2c_write_bytes(0x64, first.data(), 2)); });
    EXPECT_EQ((Lines{"ERROR[HI3531ASOC_MCU]: transmit error, int_raw_status: 0x40!",
                     "ERROR[HI3531ASOC_MCU]: tx_abrt_cause is 1."}),
              lines);
    EXPECT_EQ(0u, boardsim::phys_peek(kController + 0x34));
    EXPECT_EQ(Lines{}, logged([&] { EXPECT_TRUE(mcu_.i2c_write_bytes(0x64, second.data(), 2)); }));
    // The refused write leaves no sleep behind; the one after a completed write is the driver's
    // usual pause. Register 5 then holds BB, as AA never reached it.
    EXPECT_EQ((Lines{"i2c w 0x64 nak", "i2c w 0x64 05 BB", "sleep 8000"}), boardsim::trace_lines());
    EXPECT_EQ(Bytes{0xBB}, boardsim::mcu_register_bytes(5, 1));
}

// A refused read runs the abort sequence itself, once, with its line: the
// next transfer, whatever it is, starts from a re-enabled controller.
TEST_F(McuTransfer, RefusedReadRunsTheAbortOnceAndTheNextTransferWorks) {
    start();
    point_register_file_at(0x10);
    boardsim::set_i2c_nak(0x64, 1);
    Bytes buf(4, 0xEE);
    // The line gives the bytes received against the bytes asked for, here 0 of 4. The buffer must
    // keep its filler, so nothing may be copied before the count is known to be right.
    Lines lines = logged([&] { EXPECT_FALSE(mcu_.i2c_read_bytes(0x64, buf.data(), 4)); });
    EXPECT_EQ((Lines{"ERROR[HI3531ASOC_MCU]: hi_i2c_read_bytes failed, (0 != 4)",
                     "ERROR[HI3531ASOC_MCU]: transmit error, int_raw_status: 0x40!"}),
              lines);
    EXPECT_EQ(1u, boardsim::i2c_aborts_cleared());
    EXPECT_EQ(0u, boardsim::phys_peek(kController + 0x34));
    EXPECT_EQ(1u, boardsim::phys_peek(kController + 0x6C));
    EXPECT_EQ(Bytes(4, 0xEE), buf);

    Bytes frame = {5, 0xBB};
    lines = logged([&] {
        EXPECT_TRUE(mcu_.i2c_write_bytes(0x64, frame.data(), 2));
        EXPECT_TRUE(mcu_.i2c_read_bytes(0x64, buf.data(), 4));
    });
    EXPECT_EQ(Lines{}, lines);
    // Still 1 after two more transfers: neither found an abort left over to clear.
    EXPECT_EQ(1u, boardsim::i2c_aborts_cleared());
    // The write put BB into register 5 and left the pointer at 6, so the read starts there and
    // returns the seeded 6 to 9.
    EXPECT_EQ((Bytes{6, 7, 8, 9}), buf);
    EXPECT_EQ((Lines{"i2c r 0x64 nak", "sleep 8000", "sleep 8000", "i2c w 0x64 05 BB", "sleep 8000",
                     "i2c r 0x64 06 07 08 09"}),
              boardsim::trace_lines());
}

TEST_F(McuTransfer, StuckControllerTimesOutAndMovesNothing) {
    start();
    boardsim::set_i2c_stuck_busy(true);
    Bytes frame = {0, 1};
    Lines lines = logged([&] {
        EXPECT_FALSE(mcu_.i2c_write_bytes(0x64, frame.data(), 2));
        // The waits answer 0 for success and non-zero for a timeout, the reverse of the bool
        // transfers.
        EXPECT_EQ(1, mcu_.WaitUntilI2cIdle());
    });
    EXPECT_EQ((Lines{"ERROR[HI3531ASOC_MCU]: wait i2c idle timeout!auto_status: 0x300000, work_status: 0x1",
                     "ERROR[HI3531ASOC_MCU]: wait i2c idle time out."}),
              lines);
    // The write waits for an idle controller before it queues a byte, so after the timeout nothing
    // has reached the bus.
    EXPECT_EQ(Lines{}, boardsim::trace_lines());
    boardsim::set_i2c_stuck_busy(false);
    EXPECT_EQ(0, mcu_.WaitUntilI2cIdle());
    EXPECT_TRUE(mcu_.i2c_write_bytes(0x64, frame.data(), 2));
}

// Whatever part of the read came in, the failed read takes it out again: the
// next transfer, a write above all (every access writes first), finds the
// controller idle and empty.
TEST_F(McuTransfer, ShortReadFailsAfterTwoLevelChecksAndLeavesNothingBehind) {
    start();
    const unsigned asked = 7;
    // Runs from 1 to 6 bytes of 7: every short count that leaves something in the receive FIFO to
    // be taken out.
    for (unsigned delivered = 1; delivered < asked; ++delivered) {
        SCOPED_TRACE(std::to_string(delivered) + " of " + std::to_string(asked) + " delivered");
        point_register_file_at(0x20);
        boardsim::set_i2c_short_read(0x64, delivered);
        Bytes buf(asked);
        Lines lines = logged([&] { EXPECT_FALSE(mcu_.i2c_read_bytes(0x64, buf.data(), asked)); });
        EXPECT_EQ((Lines{"ERROR[HI3531ASOC_MCU]: hi_i2c_read_bytes failed, (" + std::to_string(delivered) + " != 7)",
                         "DEBUG[HI3531ASOC_MCU]: Clearing I2C FIFO..."}),
                  lines);
        std::string read = "i2c r 0x64";
        // Bytes that never came are traced as dashes: with 3 delivered the line ends in 20 21 22
        // -- -- -- --.
        for (unsigned i = 0; i < asked; ++i) read += i < delivered ? " " + hex_byte(0x20 + i) : " --";
        EXPECT_EQ((Lines{read, "sleep 8000", "sleep 8000"}), boardsim::trace_lines());
        // The register at 0x78 counts the bytes waiting in the receive FIFO, so 0 means the failed
        // read took out all that had arrived.
        EXPECT_EQ(0u, boardsim::phys_peek(kController + 0x78));

        boardsim::clear_i2c_faults(0x64);
        // Far from the 0x20 block read before, so a leftover byte, 0x20 to 0x25, could not pass
        // for the fresh 0x40 and 0x41.
        unsigned char offset = 0x40;
        lines = logged([&] {
            EXPECT_TRUE(mcu_.i2c_write_bytes(0x64, &offset, 1));
            EXPECT_TRUE(mcu_.i2c_read_bytes(0x64, buf.data(), 2));
        });
        EXPECT_EQ(Lines{}, lines);
        EXPECT_EQ((Bytes{0x40, 0x41}), Bytes(buf.begin(), buf.begin() + 2));
        EXPECT_EQ(0u, boardsim::phys_peek(kController + 0x78));
    }
    EXPECT_EQ(0u, boardsim::i2c_aborts_cleared());  // nothing was aborted
}

TEST_F(McuTransfer, DrainStopsAfter32Passes) {
    start();
    // One pass takes out one byte: 40 stale bytes less 32 passes leave the 8 found below. The
    // limit keeps the drain from looping forever on a FIFO that does not empty.
    boardsim::i2c_stale_rx(Bytes(40, 0x5A));
    Bytes buf(1);
    Lines lines = logged([&] { EXPECT_FALSE(mcu_.i2c_read_bytes(0x64, buf.data(), 1)); });
    // Eight bytes stay behind, and a receive FIFO that is not empty is not idle.
    EXPECT_EQ((Lines{"DEBUG[HI3531ASOC_MCU]: Clearing I2C FIFO...",
                     "ERROR[HI3531ASOC_MCU]: wait i2c idle timeout!auto_status: 0x300100, work_status: 0x0",
                     "ERROR[HI3531ASOC_MCU]: wait i2c idle time out."}),
              lines);
    EXPECT_EQ(8u, boardsim::phys_peek(kController + 0x78));
    // The 8 remaining bytes are within one drain's limit, so this read clears them first and then
    // succeeds; a read that failed this way can simply be repeated.
    lines = logged([&] { EXPECT_TRUE(mcu_.i2c_read_bytes(0x64, buf.data(), 1)); });
    EXPECT_EQ(Lines{"DEBUG[HI3531ASOC_MCU]: Clearing I2C FIFO..."}, lines);
}

TEST_F(McuTransfer, ReceiveWaitSeesWaitingBytesOrTimesOut) {
    start();
    boardsim::i2c_stale_rx({1});
    EXPECT_EQ(0, mcu_.hi_i2c_wait_rxfifo_notempty());
    // Reading the data register takes the single waiting byte out of the FIFO, so the next wait
    // has nothing to see and must time out.
    mcu_.readl(0x10);
    int result = 0;
    Lines lines = logged([&] { result = mcu_.hi_i2c_wait_rxfifo_notempty(); });
    // This wait fails with -1, while WaitUntilI2cIdle fails with 1; a caller should compare with
    // 0.
    EXPECT_EQ(-1, result);
    EXPECT_EQ(Lines{"ERROR[HI3531ASOC_MCU]: wait timeout! auto_status: 0x300000"}, lines);
}

}  // namespace

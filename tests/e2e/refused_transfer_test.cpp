// One transfer that the MCU's register file refuses (a busy MCU, noise on the
// bus), at each position among the transfers of a command's register-file
// reads, through the built rigman against a daemon on a simulated
// WREN4HDMI_V14 board: a read answers the right bytes or fails, never the
// bytes of other registers, and the transfer after it works.
#include "boardsim/mcu_backdoor.h"
#include "daemon_fixture.h"

namespace {

using Args = std::vector<std::string>;
using Bytes = std::vector<uint8_t>;

const uint8_t kRegisterFile = 0x64;

// Each connection first reads the four input records (24 bytes from offset
// 0, the baseline a format monitor starts from): an offset write and a read
// of 15 bytes, an offset write and a read of 9. The command's own read
// follows.
const unsigned kConnectionTransfers = 4;

// A command that reads the register file: what it prints when its read
// worked and when it failed, and how many transfers its read makes (an
// offset write and a read for every 15 bytes).
struct Reading {
    Args args;
    Lines right;
    Lines failed;
    unsigned transfers;
};

const Reading kReadings[] = {
    // The input records again; input 1 is in bytes 12 to 17, across both chunks.
    {{"--tarn_input_format", "1"},
     {"INFO[RIGMAN]: CH01: 2,0, 1280 x 720 x 0 x 50.00, 2 x 16 x 48000"},
     {"INFO[RIGMAN]: CH01: NO SIGNAL"},
     4},
    // 20 bytes from 0x30, seeded 0xC0, 0xC1, ...
    {{"--xxx_mcu_read", "0x30", "20"},
     {"INFO[RIGMAN]: [ 0xC0 0xC1 0xC2 0xC3 0xC4 0xC5 0xC6 0xC7 ]",
      "INFO[RIGMAN]: [ 0xC8 0xC9 0xCA 0xCB 0xCC 0xCD 0xCE 0xCF ]", "INFO[RIGMAN]: [ 0xD0 0xD1 0xD2 0xD3 ]"},
     {},
     4},
    // The FPGA meter of channel 1, two registers; a failed reading answers 0s.
    {{"--mcu_get_fpga_volume_detect", "1"}, {"INFO[RIGMAN]: volume = (3, 200)"}, {"INFO[RIGMAN]: volume = (0, 0)"}, 2},
};

std::string shown(const Args& args, unsigned refused) {
    return ::testing::PrintToString(args) + ", transfer " + std::to_string(refused) + " refused";
}

class RefusedTransfer : public DaemonTest {
protected:
    void SetUp() override {
        DaemonTest::SetUp();
        seed_resolution(1, 720, 1280, 50, 0);
        start_daemon();
        // The board is up: from here on the register file is the commands' alone.
        ASSERT_EQ(0, rigman({"--board_type"}).status);
        Bytes counting(20);
        for (size_t i = 0; i < counting.size(); ++i) counting[i] = (uint8_t)(0xC0 + i);
        boardsim::seed_mcu_registers(0x30, counting);
        boardsim::seed_mcu_registers(180, {3, 200});
    }
    void TearDown() override {
        boardsim::clear_i2c_faults(kRegisterFile);
        DaemonTest::TearDown();
    }

    // The register file refuses the nth of its transfers from now on, and no other.
    static void refuse(unsigned nth) { boardsim::set_i2c_nak(kRegisterFile, nth); }
};

// A refusal among the connection's reading fails that reading alone (the
// daemon logs it), and the command answers right; one among the command's
// own read fails the command.
TEST_F(RefusedTransfer, ReadAnswersRightOrFailsAndTheNextIsRight) {
    for (const Reading& r : kReadings) {
        ASSERT_EQ(r.right, rigman(r.args).lines) << ::testing::PrintToString(r.args);
        for (unsigned nth = 1; nth <= kConnectionTransfers + r.transfers; ++nth) {
            refuse(nth);
            EXPECT_EQ(nth <= kConnectionTransfers ? r.right : r.failed, rigman(r.args).lines) << shown(r.args, nth);
            EXPECT_EQ(r.right, rigman(r.args).lines) << shown(r.args, nth) << ", the command after it";
        }
    }
    // Each refusal failed its own transfer alone: none was left for the next to find.
    EXPECT_EQ(0u, count_prefix(daemon_log(), "ERROR[HI3531ASOC_MCU]: wait i2c idle time out."));
}

// The write's connection reads first: a refusal there fails that read, and
// the register write that follows it succeeds.
TEST_F(RefusedTransfer, RegisterWriteRightAfterARefusedReadSucceeds) {
    for (unsigned nth = 1; nth <= kConnectionTransfers; ++nth) {
        refuse(nth);
        const unsigned char value = (unsigned char)(0x10 + nth);
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, rigman({"--xxx_mcu_write", "0xF8", std::to_string(value)}).lines)
            << "transfer " << nth << " refused";
        EXPECT_EQ(Bytes{value}, boardsim::mcu_register_bytes(0xF8, 1)) << "transfer " << nth << " refused";
    }
    // The write's own transfer refused: it fails, and the next write works.
    refuse(kConnectionTransfers + 1);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = -1"}, rigman({"--xxx_mcu_write", "0xF8", "0x20"}).lines);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, rigman({"--xxx_mcu_write", "0xF8", "0x21"}).lines);
    EXPECT_EQ(Bytes{0x21}, boardsim::mcu_register_bytes(0xF8, 1));
}

}  // namespace

// A read that the bus cuts short (a busy MCU, noise), of the MCU's register
// file or of its command channel, through the built rigman against a daemon
// on simulated boards: the command that met it fails, and the commands after
// it, each of which writes before it reads, work at once.
#include "boardsim/mcu_backdoor.h"
#include "daemon_fixture.h"

namespace {

using Args = std::vector<std::string>;

// One command whose read the device cuts short, and what it prints then.
struct ShortRead {
    const char* what;
    uint8_t dev;
    unsigned delivered;
    Args command;
    Lines failed;
};

const ShortRead kShortReads[] = {
    {"register file", 0x64, 3, {"--xxx_mcu_read", "0x30", "8"}, {}},
    {"tunnel", 0x66, 1, {"--mcu_hwver"}, {"INFO[RIGMAN]: hwver = -1.-1"}},
};

class ShortReadOnBoard : public DaemonTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::string board() const override { return GetParam(); }
    void TearDown() override {
        for (const ShortRead& s : kShortReads) boardsim::clear_i2c_faults(s.dev);
        DaemonTest::TearDown();
    }
};

INSTANTIATE_TEST_SUITE_P(Boards, ShortReadOnBoard, ::testing::Values("WREN4HDMI_V14", "WREN1DUNE_V20"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_P(ShortReadOnBoard, CostsOnlyTheCommandThatMetIt) {
    start_daemon();
    ASSERT_EQ(0, rigman({"--board_type"}).status);
    unsigned value = 9;
    for (const ShortRead& s : kShortReads) {
        SCOPED_TRACE(s.what);
        boardsim::set_i2c_short_read(s.dev, s.delivered);
        EXPECT_EQ(s.failed, rigman(s.command).lines);
        boardsim::clear_i2c_faults(s.dev);

        const std::string v = std::to_string(value);
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, rigman({"--xxx_mcu_write", "0x30", v}).lines);
        char dump[32];
        snprintf(dump, sizeof dump, "INFO[RIGMAN]: [ 0x%02X ]", value);
        EXPECT_EQ(Lines{dump}, rigman({"--xxx_mcu_read", "0x30", "1"}).lines);
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, rigman({"--mcu_set_hwver", "5", v}).lines);
        EXPECT_EQ(Lines{"INFO[RIGMAN]: hwver = 5." + v}, rigman({"--mcu_hwver"}).lines);
        ++value;
    }
    Lines log = daemon_log();
    EXPECT_EQ(1u, count_prefix(log, "ERROR[HI3531ASOC_MCU]: hi_i2c_read_bytes failed, (1 != 2)"));
    EXPECT_LE(1u, count_prefix(log, "ERROR[HI3531ASOC_MCU]: hi_i2c_read_bytes failed, (3 != "));
    // Nothing was left for the transfers after them to wait on: the commands
    // took the time of clean ones.
    EXPECT_EQ(0u, count_prefix(log, "ERROR[HI3531ASOC_MCU]: wait i2c idle timeout!"));
}

}  // namespace

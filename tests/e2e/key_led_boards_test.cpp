// The key-and-LED boards end to end: the real daemon and client on each
// simulated board, the register file after start-up, the inputs' formats,
// the LED states that the daemon's next tick writes once, the keys, the
// FPGA slot map and meter of BASALTB and the commands a board does not serve.
#include <cstring>

#include "board_daemon_test.h"
#include "boardsim/backdoor.h"
#include "framing.h"
#include "led_property_records.h"

using namespace __rigman_detail__;

namespace {

const char kLedsChanged[] = "DEBUG[RIGMAN]: LED states changed....";

struct Board {
    const char* name;  // of /etc/board_info
    const char* code;
    int inputs;
    uint8_t slot[8];    // LED k sits in MCU slot slot[k]
    bool leds_and_keys;  // the LED command, key status and backlight property reach it
    bool fpga;
};

const Board kBoards[] = {
    {"BASALTA_V10", "0x0004E13B", 1, {2, 3, 4, 0, 5, 6, 7, 1}, true, false},
    {"BASALTB_V11", "0x0004E13E", 2, {1, 2, 3, 4, 0, 5, 6, 7}, true, true},
    {"CORALNDIPOES_V11", "0x0004E13F", 2, {1, 2, 3, 4, 0, 5, 6, 7}, false, false},
};

class KeyLedBoards : public BoardDaemonTest<Board> {
protected:
    // Waits until the register file shows these changes.
    bool registers_become(const RegisterChanges& changes) const {
        return eventually([&] { return mcu_register_changes() == changes; });
    }
    // The LED block's writes in the trace (each 40 bytes in three chunks from register 30).
    static size_t led_flushes() { return count_prefix(boardsim::trace_lines(), "i2c w 0x64 1E"); }
    // The LED block with entry k of leds in the slot of LED k.
    static RegisterChanges led_block(const std::vector<Bytes>& leds) {
        RegisterChanges block;
        for (int r = 30; r < 70; ++r) block[r] = 0;
        for (size_t k = 0; k < leds.size(); ++k)
            for (int i = 0; i < 5; ++i) block[30 + 5 * GetParam().slot[k] + i] = leds[k][i];
        return block;
    }
};

// A failing case names its board.
void PrintTo(const Board& p, std::ostream* os) { *os << p.name; }

INSTANTIATE_TEST_SUITE_P(Boards, KeyLedBoards, ::testing::ValuesIn(kBoards), KeyLedBoards::name);

TEST_P(KeyLedBoards, StartUpAndInputs) {
    const Board& b = GetParam();
    fill_mcu_registers();
    const Bytes records = {0x38, 4, 0x80, 7, 60, 0x02,    // HDMI 1920 x 1080 at 59.94
                           0x20, 1, 0xA0, 5, 25, 0x01};  // SDI 1440 x 576 interlaced at 25
    boardsim::seed_mcu_registers(0, records);
    start_daemon();

    RegisterChanges after;
    for (int r = 0; r < 12; ++r) after[r] = records[r];
    for (int input = 0; input < b.inputs; ++input)
        for (int i = 0; i < 4; ++i) after[21 + 5 * input + i] = 0x80;
    if (b.inputs == 2)
        for (int r = 12; r < 20; ++r) after[r] = 0xFF;  // the keys
    for (int r = 30; r < 70; ++r) after[r] = 0;       // the LEDs off at once
    EXPECT_EQ(after, mcu_register_changes());

    const std::string hdmi = "INFO[RIGMAN]: CH00: 2,0, 1920 x 1080 x 0 x 59.94, 2 x 16 x 48000";
    EXPECT_EQ(Lines{hdmi}, rigman({"--tarn_input_format", "0"}).lines);
    // One input on BASALTA, though it reads both records.
    EXPECT_EQ(Lines{b.inputs == 1 ? hdmi : "INFO[RIGMAN]: CH01: 6,0, 1440 x 576 x 1 x 25.00, 2 x 16 x 48000"},
              rigman({"--tarn_input_format", "1"}).lines);
}

TEST_P(KeyLedBoards, LedsReachTheBoardAtTheNextTickOnce) {
    const Board& b = GetParam();
    start_daemon();
    watch_ticks();
    fill_mcu_registers();
    boardsim::clear_trace();
    EXPECT_EQ(b.leds_and_keys ? kSuccess : kFailure, rigman({"--mcu_led", "0", "1", "2", "3", "4", "5"}).lines);
    EXPECT_EQ(kFailure, rigman({"--mcu_led", "0", "1", "2", "3", "4", "5", "6", "7", "8"}).lines);
    EXPECT_EQ(kFailure, rigman({"--mcu_led", "0", "1", "2", "3", "4", "5", "6", "7", "8"}).lines);
    if (b.leds_and_keys) {
        ASSERT_TRUE(registers_become(led_block({{1, 2, 3, 4, 5}})));
    }
    // Two ticks more: still one write at most.
    ASSERT_TRUE(ticks_pass(2));
    EXPECT_EQ(b.leds_and_keys ? led_block({{1, 2, 3, 4, 5}}) : RegisterChanges{}, mcu_register_changes());
    EXPECT_EQ(b.leds_and_keys ? 1u : 0u, led_flushes());
    EXPECT_EQ(b.leds_and_keys ? 1u : 0u, count_prefix(daemon_log(), kLedsChanged));

    // The backlight of another program: five bytes of each of the first eight blocks.
    fill_mcu_registers();
    int fd = connect_raw();
    ASSERT_GE(fd, 0);
    ASSERT_GT(send_req(fd, property(0x401, backlight(0x10, 0))), 0);
    resp_t resp{};
    ASSERT_EQ(12, recv_resp(fd, resp));
    EXPECT_EQ(0x8401u, resp.h.id);
    EXPECT_EQ(b.leds_and_keys ? 0 : -1, resp.u.flags);
    EXPECT_EQ(-1, disconnect_from_daemon(fd));
    std::vector<Bytes> leds;
    for (int k = 0; k < 8; ++k) leds.push_back(Bytes(5, static_cast<uint8_t>(0x10 + k)));
    if (b.leds_and_keys) {
        ASSERT_TRUE(registers_become(led_block(leds)));
    }
    ASSERT_TRUE(ticks_pass(2));
    EXPECT_EQ(b.leds_and_keys ? led_block(leds) : RegisterChanges{}, mcu_register_changes());
    EXPECT_EQ(b.leds_and_keys ? 2u : 0u, led_flushes());
    EXPECT_EQ(b.leds_and_keys ? 2u : 0u, count_prefix(daemon_log(), kLedsChanged));
}

TEST_P(KeyLedBoards, CommandsOfTheBoard) {
    const Board& b = GetParam();
    start_daemon();
    expect({"--mcu_set_video_proc_amp", "3", "1", "2", "3", "0x104"}, kSuccess, {{26, 1}, {27, 2}, {28, 3}, {29, 4}});

    fill_mcu_registers();
    boardsim::seed_mcu_registers(12, {1, 2, 3, 4, 5, 6, 7, 8});
    const std::string ff = "[ 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF ]";
    const std::string keys = b.leds_and_keys ? "[ 0x01 0x02 0x03 0x04 0x05 0x06 0x07 0x08 ]" : ff;
    EXPECT_EQ((Lines{"INFO[RIGMAN]: key_status[0..8] = " + keys, "INFO[RIGMAN]: key_status[8..16] = " + ff}),
              rigman({"--mcu_key_status"}).lines);

    // BASALTB's FPGA: channels 2 and 8 set slots 7 and 8; channel 4's meter is slot 2's.
    fill_mcu_registers();
    boardsim::seed_mcu_registers(84, {0x11, 0xF2});
    EXPECT_EQ(Lines{b.fpga ? "INFO[RIGMAN]: volume = (17, 242)" : "INFO[RIGMAN]: volume = (0, 0)"},
              rigman({"--mcu_get_fpga_volume_detect", "4"}).lines);
    expect({"--mcu_set_fpga_volume", "2", "24"}, b.fpga ? kSuccess : kFailure,
           b.fpga ? RegisterChanges{{78, 24}} : RegisterChanges{});
    expect({"--mcu_set_fpga_volume", "8", "0x125"}, b.fpga ? kSuccess : kFailure,
           b.fpga ? RegisterChanges{{79, 0x25}} : RegisterChanges{});
    expect({"--mcu_set_fpga_volume", "9", "24"}, kFailure);

    // Commands of other boards.
    expect({"--mcu_set_volume", "0", "128"}, kFailure);
    expect({"--mcu_set_video_input", "0", "1"}, kFailure);
    expect({"--mcu_sdi_vo_fps", "30"}, kFailure);
    EXPECT_EQ(b.leds_and_keys ? 3u : 4u, count_prefix(daemon_log(), no_function()));
}

}  // namespace

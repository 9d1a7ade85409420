// The WREN4AIO_V10 board end to end, with and without its WREN4SHOAL_V20
// sub-board: the register file after start-up and after each command, and
// the button-backlight property of another program, which the daemon's tick
// writes.
#include <cstring>
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "daemon_fixture.h"
#include "framing.h"
#include "register_changes.h"

using namespace __rigman_detail__;

namespace {

class Wren4AioBoard : public DaemonTest {
protected:
    std::string board() const override { return "WREN4AIO_V10"; }
};

// The second line of "/etc/board_info".
class Wren4AioCommands : public Wren4AioBoard, public ::testing::WithParamInterface<const char*> {
protected:
    std::string board() const override { return std::string("WREN4AIO_V10\n") + GetParam(); }
    bool swapped() const { return std::string(GetParam()) == "WREN4SHOAL_V20"; }
};

INSTANTIATE_TEST_SUITE_P(SubBoard, Wren4AioCommands, ::testing::Values("", "WREN4SHOAL_V20"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             return std::string(*info.param ? info.param : "None");
                         });

RegisterChanges bytes_at(int offset, const std::vector<uint8_t>& bytes) {
    RegisterChanges out;
    for (size_t i = 0; i < bytes.size(); ++i) out[offset + (int)i] = bytes[i];
    return out;
}

TEST_P(Wren4AioCommands, StartUpStateAndEachCommandsRegisters) {
    fill_mcu_registers();
    start_daemon();
    RegisterChanges state = bytes_at(68, std::vector<uint8_t>(104, 0));  // LEDs off
    for (int block = 0; block < 4; ++block) state[48 + 5 * block] = 0;  // video sources
    for (const auto& r : bytes_at(172, std::vector<uint8_t>(5, 0))) state.insert(r);  // volume 128 through table A
    for (const auto& r : bytes_at(178, std::vector<uint8_t>(4, 128))) state.insert(r);  // mixer sources
    for (const auto& r : bytes_at(184, std::vector<uint8_t>(9, 24))) state.insert(r);  // FPGA volumes
    EXPECT_EQ(state, mcu_register_changes());

    const bool swap = swapped();
    const struct {
        std::vector<std::string> args;
        int flags;
        RegisterChanges changes;
    } cases[] = {
        {{"--mcu_set_video_input", "3", "0x101"}, 0, {{63, 0x01}}},
        {{"--mcu_set_video_proc_amp", "5", "128", "128", "128", "300"}, 0, bytes_at(54, {128, 128, 128, 44})},
        {{"--mcu_sdi_vo_fps", "30"}, 0, {{177, 1}}},
        {{"--mcu_set_mic_input", "5", "2"}, 0, {{212, 2}}},
        {{"--mcu_set_volume", "1", "0"}, 0, {{swap ? 172 : 173, 128}}},
        {{"--mcu_set_volume", "4", "255"}, 0, {{176, 24}}},
        {{"--mcu_set_volume", "0", "0x180"}, -1, {}},  // past the table
        {{"--mcu_set_audio_mixer_mask", "0x1A5"}, 0, {{182, 0xA5}}},
        {{"--mcu_set_audio_mixer_volume", "6", "300"}, 0, {{180, 44}}},
        {{"--mcu_update_audio_mixer_volume", "1", "2", "3", "4", "5"}, 0, bytes_at(178, {1, 2, 3, 4})},
        {{"--mcu_set_fpga_volume", "10", "260"}, 0, {{swap ? 184 : 185, 4}}},
        {{"--mcu_set_fpga_volume", "8", "30"}, 0, {{192, 30}}},
        {{"--mcu_led", "0", "1", "2", "3", "4", "5", "6", "7", "8"}, -1, {}},  // no such LED command here
    };
    for (const auto& c : cases) {
        fill_mcu_registers();
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = " + std::to_string(c.flags)}, rigman(c.args).lines)
            << ::testing::PrintToString(c.args);
        EXPECT_EQ(c.changes, mcu_register_changes()) << ::testing::PrintToString(c.args);
    }
    // The meter of FPGA channel 1, never swapped.
    fill_mcu_registers();
    boardsim::seed_mcu_registers(195, {3, 250});
    EXPECT_EQ(Lines{"INFO[RIGMAN]: volume = (3, 250)"}, rigman({"--mcu_get_fpga_volume_detect", "1"}).lines);
}

// Whether the MCU's LED block holds these bytes, soon.
bool leds_become(const std::vector<uint8_t>& bytes) {
    return eventually([&] { return boardsim::mcu_register_bytes(68, 104) == bytes; });
}

// The first line at or after from that starts with prefix; the end when none.
size_t find_prefix(const Lines& lines, const std::string& prefix, size_t from = 0) {
    for (size_t i = from; i < lines.size(); ++i)
        if (lines[i].compare(0, prefix.size(), prefix) == 0) return i;
    return lines.size();
}

// Property LED k with every byte base + k, answered.
req_t backlight(uint8_t base) {
    req_t req{};
    req.h = {0x401, sizeof(TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN)};
    for (int k = 0; k < 13; ++k) memset(req.u.raw + 8 * k, base + k, 8);
    return req;
}

// The LED block such a property gives, in MCU slot order.
std::vector<uint8_t> slots(uint8_t base) {
    std::vector<uint8_t> out;
    for (int held : {0, 1, 2, 3, 9, 10, 11, 12, 4, 5, 6, 7, 8}) out.insert(out.end(), 8, (uint8_t)(base + held));
    return out;
}

TEST_F(Wren4AioBoard, BacklightReachesTheMcuAtTheNextTickOnce) {
    start_daemon({"TARN_RIGMAN_POLLING_DURATION=300"});
    const std::string led_write = "i2c w 0x64 44 ";  // the LED block at 68, its first chunk
    const std::string meter_read = "i2c w 0x64 C3";  // FPGA meter 1, read while its request is served
    int property = connect_raw();
    ASSERT_GE(property, 0);
    watch_ticks();
    boardsim::clear_trace();

    resp_t answer{};
    ASSERT_GT(send_req(property, backlight(0x10)), 0);
    ASSERT_GT(recv_resp(property, answer), 0);
    EXPECT_EQ(0x8401u, answer.h.id);
    EXPECT_EQ(0, answer.u.flags);
    ASSERT_TRUE(leds_become(slots(0x10)));

    // The property writes nothing itself: its LEDs follow the meter reading
    // that the same connection asks right behind it. A tick served between
    // the two requests leaves that open; then again with other LEDs.
    req_t meter{};
    meter.h = {0x11A, 4};
    meter.u.mcu_get_fpga_volume_detect.channel = 1;
    bool shown = false;
    for (uint8_t base = 0x20; base < 0xA0 && !shown; base += 0x10) {
        boardsim::clear_trace();
        ASSERT_GT(send_req(property, backlight(base)), 0);
        ASSERT_GT(send_req(property, meter), 0);
        ASSERT_GT(recv_resp(property, answer), 0);
        ASSERT_GT(recv_resp(property, answer), 0);
        ASSERT_TRUE(leds_become(slots(base)));
        const Lines trace = boardsim::trace_lines();
        const size_t write = find_prefix(trace, led_write), read = find_prefix(trace, meter_read);
        ASSERT_LT(read, trace.size());
        shown = write > read;
        if (!shown) {
            ASSERT_LT(find_prefix(trace, kTickRead, write), read) << "written by the request itself";
        }
    }
    ASSERT_TRUE(shown) << "a tick came between the two requests every time";

    // Two more ticks write nothing more.
    ASSERT_TRUE(ticks_pass(2));
    EXPECT_EQ(1u, count_prefix(boardsim::trace_lines(), led_write));
    EXPECT_EQ(-1, disconnect_from_daemon(property)) << ::testing::PrintToString(daemon_log());
}

}  // namespace

// The LED, key, property and video commands end to end: the real client and
// daemon on simulated WREN4HDMI boards, their effect in the MCU register
// file, and the property requests of another program on a raw connection.
#include <cstring>
#include <sys/socket.h>
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "daemon_fixture.h"
#include "framing.h"
#include "led_property_records.h"

using namespace __rigman_detail__;

namespace {

std::string no_function(const std::string& board_code) {
    return "ERROR[RIGMAN]: on_req(N): TARN_BOARD_TYPE = " + board_code + ", unexpected value";
}

// The daemon serving, its board brought up (a first request answered), the
// register file then filled.
class Serving : public DaemonTest {
protected:
    void SetUp() override {
        DaemonTest::SetUp();
        start_daemon();
        ASSERT_EQ(1u, count_prefix(rigman({"--tarn_tsensor_detect"}).lines, "INFO[RIGMAN]: Temperature"));
        fill_register_file();
    }
};

class LedVideo : public Serving, public ::testing::WithParamInterface<std::pair<const char*, const char*>> {
protected:
    std::string board() const override { return GetParam().first; }
    static std::string code() { return GetParam().second; }
    // A command whose answer is its status: the client's lines, the register file after.
    void expect_flags(const std::vector<std::string>& args, int flags, const Bytes& after) {
        fill_register_file();
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = " + std::to_string(flags)}, rigman(args).lines)
            << ::testing::PrintToString(args);
        EXPECT_EQ(after, register_file()) << ::testing::PrintToString(args);
    }
};

INSTANTIATE_TEST_SUITE_P(Wren4Hdmi, LedVideo,
                         ::testing::Values(std::make_pair("WREN4HDMI_V12", "0x0004E136"),
                                           std::make_pair("WREN4HDMI_V13", "0x0004E137"),
                                           std::make_pair("WREN4HDMI_V14", "0x0004E138")),
                         [](const ::testing::TestParamInfo<LedVideo::ParamType>& info) {
                             return std::string(info.param.first);
                         });

TEST_P(LedVideo, LedCommandWithTheRightAndTheWrongNumberOfValues) {
    expect_flags({"--mcu_led", "5", "1", "2", "3", "4", "5", "6", "7", "0x1FF"}, 0,
                 file_with(84, {1, 2, 3, 4, 5, 6, 7, 0xFF}));
    expect_flags({"--mcu_led", "5", "1", "2", "3", "4", "5"}, -1, file_with(0, {}));
    EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: on_req(N): req.u.mcu_led.argc = 5, unexpected value"));

    // A word that is no number: nothing is sent.
    EXPECT_EQ((Lines{"ERROR[RIGMAN]: on_parse(N): failed to parse abc to number",
                     "ERROR[RIGMAN]: main(N): unexpected arguments"}),
              rigman({"--mcu_led", "5", "1", "abc"}).lines);
    EXPECT_EQ(file_with(0, {}), register_file());
}

TEST_P(LedVideo, KeyStatusOfABoardWithoutKeys) {
    const std::string ff = "[ 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF ]";
    EXPECT_EQ((Lines{"INFO[RIGMAN]: key_status[0..8] = " + ff, "INFO[RIGMAN]: key_status[8..16] = " + ff}),
              rigman({"--mcu_key_status"}).lines);
    EXPECT_TRUE(daemon_logged(no_function(code())));
}

TEST_P(LedVideo, VideoCommandsOfTheBoard) {
    expect_flags({"--mcu_sdi_vo_fps", "30"}, 0, file_with(154, {2}));
    expect_flags({"--mcu_set_video_proc_amp", "1", "128", "128", "128", "300"}, 0, file_with(30, {128, 128, 128, 44}));
    // The output mode is V14's only.
    const bool has_mode = board() == "WREN4HDMI_V14";
    expect_flags({"--mcu_set_video_out_mode", "5", "0", "0", "0"}, has_mode ? 0 : -1,
                 has_mode ? file_with(154, {5}) : file_with(0, {}));

    // No board of this line has these.
    expect_flags({"--mcu_set_analog_video_shift", "0", "0x134", "0x56"}, -1, file_with(0, {}));
    expect_flags({"--mcu_set_video_input", "3", "0x101"}, -1, file_with(0, {}));
    expect_flags({"--reg_write", "1", "2", "0x4D", "0x1FF"}, -1, file_with(0, {}));
    EXPECT_EQ(Lines{"INFO[RIGMAN]: value = -1"}, rigman({"--reg_read", "1", "2", "0x4D"}).lines);
}

// The OLED commands answer and then close: the client's goodbye fails.
TEST_P(LedVideo, OledCommandsOfABoardWithoutThePanel) {
    for (const std::vector<std::string>& args : {std::vector<std::string>{"--xxx_oled_set_property", "2", "0", "1"},
                                                 std::vector<std::string>{"--xxx_oled_get_property", "2", "0", "4"}}) {
        boardsim::clear_trace();
        Lines lines = rigman(args).lines;
        EXPECT_EQ(0u, count_prefix(lines, "INFO")) << ::testing::PrintToString(lines);
        ASSERT_FALSE(lines.empty());
        EXPECT_EQ(0u, lines.back().rfind("ERROR[RIGMAN-UTILS]: disconnect_from_daemon(N): ", 0))
            << ::testing::PrintToString(lines);
        const Lines trace = boardsim::trace_lines();
        EXPECT_EQ(0u, count_prefix(trace, "i2c w 0x62") + count_prefix(trace, "i2c r 0x62")) << "nothing to the panel";
    }
    EXPECT_EQ(2u, count_prefix(daemon_log(), no_function(code())));
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, rigman({"--mcu_sdi_vo_fps", "30"}).lines) << "the daemon serves on";
}

// The next answer on fd: its id and flags.
std::pair<uint32_t, int32_t> answer(int fd) {
    resp_t resp{};
    if (recv_resp(fd, resp) != 12) return {0, 0};
    return {resp.h.id, resp.u.flags};
}

TEST_P(LedVideo, PropertyRequestsOfAnotherProgram) {
    int fd = connect_raw();
    ASSERT_GE(fd, 0);
    ASSERT_GT(send_req(fd, property(0x401, backlight(0, 0))), 0);
    EXPECT_EQ(std::make_pair(0x8401u, 0), answer(fd));
    EXPECT_EQ(file_with(44, backlight_slots(0)), register_file());

    // With its closing word set the backlight is applied unanswered; the
    // connection serves the next request.
    fill_register_file();
    ASSERT_GT(send_req(fd, property(0x401, backlight(0x20, 1))), 0);
    ASSERT_GT(send_req(fd, property(0x402, TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN{0x1F})), 0);
    EXPECT_EQ(std::make_pair(0x8402u, 0), answer(fd));
    Bytes after = file_with(44, backlight_slots(0x20));
    after[153] = 0x8F;  // the mask's high nibble reversed
    EXPECT_EQ(after, register_file());

    // The five-LED block and the WREN4_V11 block are for other boards.
    fill_register_file();
    ASSERT_GT(send_req(fd, property(0x400, TARN_PROPERTY_WREN4SDI_LED_IN{})), 0);
    EXPECT_EQ(std::make_pair(0x8400u, -1), answer(fd));
    ASSERT_GT(send_req(fd, property(0x403, TARN_PROPERTY_WREN4_LED_VALUE{})), 0);
    EXPECT_EQ(std::make_pair(0x8403u, -1), answer(fd));
    EXPECT_EQ(file_with(0, {}), register_file());
    EXPECT_EQ(2u, count_prefix(daemon_log(), no_function(code())));

    // A record cut short is refused unread.
    req_t cut = property(0x401, backlight(0x40, 1));
    cut.h.payload_size = 100;
    ASSERT_GT(send_req(fd, cut), 0);
    EXPECT_EQ(std::make_pair(0x8401u, -1), answer(fd));
    EXPECT_EQ(file_with(0, {}), register_file());
    EXPECT_EQ(-1, disconnect_from_daemon(fd));
}

class FirstGeneration : public Serving {
protected:
    std::string board() const override { return "WREN4HDMI"; }
};

TEST_F(FirstGeneration, LedBlockPropertySetsItsFiveLeds) {
    TARN_PROPERTY_WREN4SDI_LED_IN leds;
    for (int k = 0; k < 5; ++k) memset(leds.led[k].value, k + 1, 5);
    int fd = connect_raw();
    ASSERT_GE(fd, 0);
    ASSERT_GT(send_req(fd, property(0x400, leds)), 0);
    EXPECT_EQ(std::make_pair(0x8400u, 0), answer(fd));
    Bytes slots;
    for (int held : {1, 5, 4, 2, 3}) slots.insert(slots.end(), 5, (uint8_t)held);
    EXPECT_EQ(file_with(44, slots), register_file());
    EXPECT_EQ(-1, disconnect_from_daemon(fd));
}

}  // namespace

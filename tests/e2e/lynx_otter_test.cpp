// The LYNX and OTTER boards end to end: the real daemon and client on each
// simulated board, the register file after start-up, the five inputs' formats,
// each command's register effect, the OLED panel of OTTER50 and the commands
// a board does not serve.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <regex>

#include "boardsim/gpio_backdoor.h"
#include "boardsim/mcu_backdoor.h"
#include "boardsim/oled_backdoor.h"
#include "board_daemon_test.h"
#include "framing.h"
#include "led_property_records.h"

using namespace __rigman_detail__;

namespace {

struct Board {
    const char* name;  // of /etc/board_info
    const char* code;
    int tracked;  // the video-source slot that input 4's width follows
    int keys_at, volume_at;
    int fpga_at;  // FPGA_Volume, -1: none
    bool lynx40;  // the LED command, key status and LED property, the SATA pins
    bool oled;
};

const Board kBoards[] = {
    {"LYNX40", "0x0004E135", 3, 75, 83, -1, true, false},
    {"LYNX40_V14", "0x0004E139", 3, 75, 83, -1, true, false},
    {"LYNX45_V10", "0x0004E170", 3, 170, 178, 192, false, false},
    {"OTTER50_V12", "0x0004E180", 0, 98, 106, 120, false, true},
};

// A resolution record as the register file holds it.
RegisterChanges record(int r, uint16_t lines, uint16_t width, uint8_t fps, uint8_t flags) {
    const uint8_t bytes[6] = {static_cast<uint8_t>(lines), static_cast<uint8_t>(lines >> 8),
                              static_cast<uint8_t>(width), static_cast<uint8_t>(width >> 8), fps, flags};
    RegisterChanges out;
    for (int i = 0; i < 6; ++i) out[6 * r + i] = bytes[i];
    return out;
}

class LynxOtter : public BoardDaemonTest<Board> {
protected:
    Lines input_format(int input) { return rigman({"--tarn_input_format", std::to_string(input)}).lines; }
};

// The lines that the format hooks log on the LYNX40 boards, the date as
// "date" prints it (in the C locale, in UTC) shown as "<date>".
Lines hook_lines(const Lines& log) {
    static const std::regex date(R"([A-Z][a-z]{2} [A-Z][a-z]{2} [ 123][0-9] \d\d:\d\d:\d\d UTC \d{4})");
    Lines out;
    for (const std::string& line : log)
        if (std::regex_match(line, date))
            out.push_back("<date>");
        else if (line.compare(0, 17, "DEBUG[RIGMAN]: [ ") == 0)
            out.push_back(line);
    return out;
}

// The date, then the 20 register-file bytes from 0x55 as they are now.
Lines register_dump() {
    const std::vector<uint8_t> b = boardsim::mcu_register_bytes(0x55, 20);
    Lines out = {"<date>"};
    for (size_t from : {0u, 8u, 16u}) {
        std::string line = "DEBUG[RIGMAN]: [";
        for (size_t i = from; i < std::min<size_t>(from + 8, b.size()); ++i) {
            char hex[4];
            snprintf(hex, sizeof hex, " %02X", b[i]);
            line += hex;
        }
        out.push_back(line + " ]");
    }
    return out;
}

// A failing case names its board.
void PrintTo(const Board& b, std::ostream* os) { *os << b.name; }

INSTANTIATE_TEST_SUITE_P(Boards, LynxOtter, ::testing::ValuesIn(kBoards), LynxOtter::name);

TEST_P(LynxOtter, StartUpAndTheFiveInputs) {
    const Board& b = GetParam();
    fill_mcu_registers();
    RegisterChanges seeded;
    for (const RegisterChanges& r : {record(0, 540, 1920, 60, 0x03), record(3, 720, 1280, 50, 0x02),
                                     record(4, 240, 1440, 30, 0x01), record(1, 0, 0, 0, 0), record(2, 0, 0, 0, 0)})
        seeded.insert(r.begin(), r.end());
    for (const auto& s : seeded) boardsim::seed_mcu_registers(static_cast<uint8_t>(s.first), {s.second});
    boardsim::gpio_seed(15, 0x01, 0xFF, 0xFF);
    start_daemon({"LC_ALL=C", "TZ=UTC"});

    // Start-up: every input's ProcAmp 0x80, volume 0 at 128 (code 0); LYNX40
    // turns its five LEDs off, the others only their wanted states.
    RegisterChanges after = seeded;
    for (int slot = 0; slot < 4; ++slot)
        for (int i = 0; i < 4; ++i) after[31 + 5 * slot + i] = 0x80;
    after[b.volume_at] = 0;
    if (b.lynx40)
        for (int led = 50; led < 75; ++led) after[led] = 0;
    EXPECT_EQ(after, mcu_register_changes());
    if (b.lynx40) {
        EXPECT_EQ(0x02u, boardsim::gpio_direction(15)) << "the LED pin an output, the lock pin an input";
        EXPECT_EQ(0, boardsim::gpio_driven_level(15, 1));
        EXPECT_EQ(0u, boardsim::gpio_interrupt_enable(15));
    }

    // The five inputs, as a monitoring client first sees them.
    const std::string hdmi = "2,0, ", audio = ", 2 x 16 x 48000";
    const std::string input4 = "INFO[RIGMAN]: CH04: 6,0, 1440 x 480 x 1 x 29.97" + audio;
    const Lines inputs = {
        "INFO[RIGMAN]: CH00: " + hdmi + "1280 x 720 x 0 x 50.00" + audio,
        "INFO[RIGMAN]: CH01: NO SIGNAL",
        "INFO[RIGMAN]: CH02: NO SIGNAL",
        "INFO[RIGMAN]: CH03: " + hdmi + "1920 x 1080 x 1 x 59.94" + audio,
        input4,
    };
    Background monitor("rigman/rigman", {"--monitor_tarn_input_format"}, {"TARN_LOG_LEVEL=4"});
    EXPECT_EQ(inputs, monitor.lines_until([](const Lines& l) { return l.size() >= 5; }));
    // Each first reading ran the hooks: on LYNX40 the date and the bytes
    // reach the log.
    Lines dumps;
    for (int i = 0; b.lynx40 && i < 5; ++i) {
        const Lines one = register_dump();
        dumps.insert(dumps.end(), one.begin(), one.end());
    }
    EXPECT_TRUE(eventually([&] { return hook_lines(daemon_log()).size() >= dumps.size(); }));
    EXPECT_EQ(dumps, hook_lines(daemon_log()));

    // The tracked slot's source 1 makes input 4 read 720 wide; another
    // slot's source does not.
    const int other = b.tracked == 3 ? 0 : 3;
    EXPECT_EQ(kSuccess, rigman({"--mcu_set_video_input", std::to_string(other), "1"}).lines);
    EXPECT_EQ(Lines{input4}, input_format(4));
    EXPECT_EQ(kSuccess, rigman({"--mcu_set_video_input", std::to_string(b.tracked), "0x101"}).lines);
    EXPECT_EQ(Bytes{1}, boardsim::mcu_register_bytes(static_cast<uint8_t>(30 + 5 * b.tracked), 1));
    EXPECT_EQ(Lines{"INFO[RIGMAN]: CH04: 6,0, 720 x 480 x 1 x 29.97" + audio}, input_format(4));
}

TEST_P(LynxOtter, CommandsOfTheBoard) {
    const Board& b = GetParam();
    start_daemon();
    expect({"--mcu_set_video_proc_amp", "5", "128", "128", "128", "300"}, kSuccess,
           {{36, 128}, {37, 128}, {38, 128}, {39, 44}});
    expect({"--mcu_set_volume", "1", "0x17F"}, kSuccess, {{b.volume_at + 1, 255}});
    expect({"--mcu_set_volume", "3", "0"}, kFailure);  // past the volumes
    expect({"--mcu_set_video_input", "4", "1"}, kFailure);
    EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: SetVideoInput(N): unexpected value, input = 4"));

    // The FPGA volume of LYNX45 and OTTER50: channel c in slot 3 - c.
    if (b.fpga_at >= 0) {
        expect({"--mcu_set_fpga_volume", "1", "24"}, kSuccess, {{b.fpga_at + 2, 24}});
        expect({"--mcu_set_fpga_volume", "4", "24"}, kFailure);
    } else {
        expect({"--mcu_set_fpga_volume", "1", "24"}, kFailure);
    }
    // No meter on any of them.
    expect({"--mcu_get_fpga_volume_detect", "1"}, {"INFO[RIGMAN]: volume = (0, 0)"});

    // The LEDs and keys of LYNX40: the command's index is the MCU slot.
    expect({"--mcu_led", "2", "1", "0", "0", "0", "0"}, b.lynx40 ? kSuccess : kFailure,
           b.lynx40 ? RegisterChanges{{60, 1}, {61, 0}, {62, 0}, {63, 0}, {64, 0}} : RegisterChanges{});
    expect({"--mcu_led", "5", "1", "0", "0", "0", "0"}, kFailure);
    fill_mcu_registers();
    boardsim::seed_mcu_registers(static_cast<uint8_t>(b.keys_at), {1, 2, 3, 4, 5, 6, 7, 8});
    const std::string ff = "[ 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF 0xFF ]";
    const std::string keys = b.lynx40 ? "[ 0x01 0x02 0x03 0x04 0x05 0x06 0x07 0x08 ]" : ff;
    EXPECT_EQ((Lines{"INFO[RIGMAN]: key_status[0..8] = " + keys, "INFO[RIGMAN]: key_status[8..16] = " + ff}),
              rigman({"--mcu_key_status"}).lines);

    // The LED property of another program: records L0, L4, L3, L1, L2 in the slots.
    TARN_PROPERTY_WREN4SDI_LED_IN leds;
    for (int k = 0; k < 5; ++k) memset(leds.led[k].value, k + 1, 5);
    fill_mcu_registers();
    int fd = connect_raw();
    ASSERT_GE(fd, 0);
    ASSERT_GT(send_req(fd, property(0x400, leds)), 0);
    resp_t resp{};
    ASSERT_EQ(12, recv_resp(fd, resp));
    EXPECT_EQ(0x8400u, resp.h.id);
    EXPECT_EQ(b.lynx40 ? 0 : -1, resp.u.flags);
    RegisterChanges slots;
    if (b.lynx40)
        for (int j = 0; j < 25; ++j) slots[50 + j] = static_cast<uint8_t>(Bytes{1, 5, 4, 2, 3}[j / 5]);
    EXPECT_EQ(slots, mcu_register_changes());
    EXPECT_EQ(-1, disconnect_from_daemon(fd));

    // Commands of other boards.
    expect({"--mcu_sdi_vo_fps", "30"}, kFailure);
    expect({"--mcu_set_audio_mixer_mask", "1"}, kFailure);
    expect({"--mcu_set_video_out_mode", "5", "0", "0", "0"}, kFailure);
    const size_t unserved = b.lynx40 ? 3 : 7;  // with the two LED commands, key status and LED property
    EXPECT_EQ(unserved, count_prefix(daemon_log(), no_function()));
}

// OTTER50 keeps the panel's properties; the other boards answer the OLED
// commands and close the connection.
TEST_P(LynxOtter, OledPanel) {
    const Board& b = GetParam();
    start_daemon();
    boardsim::clear_oled_packets();
    ProgramRun set = rigman({"--xxx_oled_set_property", "5", "1", "7", "9"});
    ProgramRun get = rigman({"--xxx_oled_get_property", "5", "1", "4"});
    if (b.oled) {
        EXPECT_TRUE(set.lines.empty()) << ::testing::PrintToString(set.lines);
        EXPECT_EQ((Lines{"INFO[RIGMAN]: [0] = 7", "INFO[RIGMAN]: [1] = 9", "INFO[RIGMAN]: [2] = 0",
                         "INFO[RIGMAN]: [3] = 0"}),
                  get.lines);
        EXPECT_EQ((std::vector<Bytes>{{1, 5, 1, 7, 9}, {0, 5, 1}, {1, 0, 0, 0}}), boardsim::oled_packets());
        EXPECT_TRUE(daemon_logged("INFO[RIGMAN]: [GetOledProperty] index 5, channel 1, size 4"));
    } else {
        for (const ProgramRun* run : {&set, &get}) {
            ASSERT_FALSE(run->lines.empty());
            EXPECT_EQ(0u, run->lines.back().rfind("ERROR[RIGMAN-UTILS]: disconnect_from_daemon(N): ", 0))
                << ::testing::PrintToString(run->lines);
        }
        EXPECT_TRUE(boardsim::oled_packets().empty());
        EXPECT_EQ(2u, count_prefix(daemon_log(), no_function()));
    }
}

}  // namespace

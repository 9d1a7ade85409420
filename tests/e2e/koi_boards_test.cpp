// The KOI boards end to end: the real daemon and client on a simulated board
// of each revision, its start-up register file, its inputs and every command
// it serves, refuses or does not have.
#include "boardsim/mcu_backdoor.h"
#include "daemon_fixture.h"
#include "register_changes.h"

namespace {

using Args = std::vector<std::string>;

const Lines kSuccess = {"INFO[RIGMAN]: flags = 0"};
const Lines kFailure = {"INFO[RIGMAN]: flags = -1"};

const char* const k1080i = "2,0, 1920 x 1080 x 1 x 59.94, 2 x 16 x 48000";
const char* const k720p = "2,0, 1280 x 720 x 0 x 50.00, 2 x 16 x 48000";

struct Case {
    Args args;
    RegisterChanges expected;  // on a filled register file
    Lines printed;
    int pin1;  // MCU line 0x91.1 afterwards; -2: not checked
};

struct Koi {
    const char* board;
    const char* code;
    bool v12;            // the output mode instead of the rate code, the FPGA volumes at start-up
    bool v20;            // inputs from records 3, 2, 0, 1, table A, microphone inputs, FPGA slot map
    bool fan;            // the fan command is served
    uint8_t codec0_128;  // table 0 at 128
    uint8_t codec0_200;  // table 0 at 200
};

const Koi kBoards[] = {
    {"WREN4KOI", "0x0004E150", false, false, false, 45, 71},
    {"WREN4KOI_V11", "0x0004E151", true, false, true, 45, 71},
    {"WREN4KOI_V12", "0x0004E151", true, false, true, 45, 71},
    {"WREN4KOI_V20", "0x0004E152", false, true, true, 0, 13},
};

void PrintTo(const Koi& k, std::ostream* os) { *os << k.board; }

class KoiBoard : public DaemonTest, public ::testing::WithParamInterface<Koi> {
protected:
    std::string board() const override { return GetParam().board; }

    void run_cases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            fill_mcu_registers();
            const std::vector<uint8_t> meters = {11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21, 22};
            boardsim::seed_mcu_registers(97, meters);  // the FPGA level meters, slot s at 97 + 2s
            RegisterChanges expected = register_run(97, meters);
            for (const auto& e : c.expected) expected[e.first] = e.second;
            ProgramRun run = rigman(c.args);
            EXPECT_EQ(0, run.status);
            EXPECT_EQ(c.printed, run.lines) << ::testing::PrintToString(c.args);
            EXPECT_EQ(expected, mcu_register_changes()) << ::testing::PrintToString(c.args);
            if (c.pin1 != -2) {
                EXPECT_EQ(c.pin1, boardsim::mcu_line_level(0x91, 1)) << ::testing::PrintToString(c.args);
            }
        }
    }
};

INSTANTIATE_TEST_SUITE_P(Revisions, KoiBoard, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<Koi>& info) { return std::string(info.param.board); });

TEST_P(KoiBoard, StartsReportsItsInputsAndServesItsCommands) {
    const Koi& k = GetParam();
    fill_mcu_registers();
    start_daemon({"TARN_CS42L51_VOLUME_1=0x99", "TARN_VO1_FPS=50"});

    // Start-up: ProcAmps, LEDs off, the codec volumes through their tables,
    // every mixer source 128 (source 4 through table 0), the output code.
    RegisterChanges started;
    for (int i = 0; i < 4; ++i)
        for (int b = 0; b < 4; ++b) started[25 + 5 * i + b] = 0x80;
    for (int r = 44; r < 76; ++r) started[r] = 0;
    started[76] = k.codec0_128;
    started[77] = 24;  // table C at 0x99
    started[78] = 0xFF;
    started[79] = k.v12 ? 1 : 0;  // V12: 1920x1080 at 50 from the environment; else the rate code of 60
    for (int r = 80; r < 88; ++r) started[r] = 128;
    started[84] = k.codec0_128;
    if (k.v12)
        for (int r = 91; r < 97; ++r) started[r] = 23;
    EXPECT_EQ(started, mcu_register_changes());
    EXPECT_EQ(k.v12 ? -1 : 0, boardsim::mcu_line_level(0x91, 0));
    EXPECT_EQ(k.v12 ? -1 : 1, boardsim::mcu_line_level(0x91, 1));

    // Inputs: record 0 1080i at 59.94, record 3 720p at 50, the others no signal.
    boardsim::seed_mcu_registers(0, std::vector<uint8_t>(24, 0));
    boardsim::seed_mcu_registers(0, {0x1C, 0x02, 0x80, 0x07, 60, 0x03});
    boardsim::seed_mcu_registers(18, {0xD0, 0x02, 0x00, 0x05, 50, 0x00});
    const std::string first = k.v20 ? k720p : k1080i, third = k.v20 ? k1080i : "NO SIGNAL";
    const struct {
        const char* channel;
        std::string line;
    } queries[] = {
        {"0", "CH00: " + first},
        {"1", "CH01: NO SIGNAL"},
        {"6", "CH02: " + third},
        {"3", std::string("CH03: ") + (k.v20 ? "NO SIGNAL" : k720p)},
    };
    for (const auto& q : queries)
        EXPECT_EQ(Lines{"INFO[RIGMAN]: " + q.line}, rigman({"--tarn_input_format", q.channel}).lines) << q.channel;

    const bool rate = !k.v12;
    const uint8_t fpga_slot7 = k.v20 ? 93 : 92;                  // FPGA channel 7: 7 % 6 = 1, V20 slot 2
    const std::string detect = k.v20 ? "(17, 18)" : "(11, 12)";  // channel 6: slot 0, V20 slot 3
    std::vector<Case> cases = {
        {{"--mcu_led", "2", "1", "2", "3", "0x1FF"}, {{52, 1}, {53, 2}, {54, 3}, {55, 0xFF}}, kSuccess, -2},
        {{"--mcu_led", "8", "1", "2", "3", "4"}, {}, kFailure, -2},  // the ninth LED would be the volumes
        {{"--mcu_led", "0", "1", "2", "3", "4", "5"}, {}, kFailure, -2},
        {{"--mcu_set_video_proc_amp", "5", "1", "2", "3", "300"}, {{30, 1}, {31, 2}, {32, 3}, {33, 44}}, kSuccess, -2},
        {{"--mcu_set_volume", "3", "0"}, {{77, 25}}, kSuccess, -2},
        {{"--mcu_set_audio_mixer_volume", "4", "200"}, {{84, 200}, {76, k.codec0_200}}, kSuccess, -2},
        {{"--mcu_set_audio_mixer_volume", "1", "0x107"}, {{80, 7}}, kSuccess, -2},
        {{"--mcu_update_audio_mixer_volume", "10", "11", "12", "13", "200", "15", "16", "17"},
         {{80, 11}, {81, 10}, {82, 13}, {83, 12}, {84, k.codec0_200}, {85, 15}, {86, 16}, {87, 17}, {76, k.codec0_200}},
         kSuccess,
         -2},
        {{"--mcu_set_mic_input", "3", "5"},
         k.v20 ? RegisterChanges{{89, 5}} : RegisterChanges{},
         k.v20 ? kSuccess : kFailure,
         -2},
        {{"--mcu_set_fpga_volume", "7", "300"}, {{fpga_slot7, 44}}, kSuccess, -2},
        {{"--mcu_get_fpga_volume_detect", "6"}, {}, {"INFO[RIGMAN]: volume = " + detect}, -2},
        {{"--mcu_set_video_out_mode", "1", "1920", "1080", "60"},
         k.v12 ? RegisterChanges{{79, 7}} : RegisterChanges{},
         k.v12 ? kSuccess : kFailure,
         -2},
        {{"--mcu_set_video_out_mode", "0", "720", "576", "50"},
         k.v12 ? RegisterChanges{{79, 0}} : RegisterChanges{},
         k.v12 ? kSuccess : kFailure,
         -2},
        // The rate code's four steps and the line that follows it.
        {{"--mcu_sdi_vo_fps", "25"},
         rate ? RegisterChanges{{79, 3}} : RegisterChanges{},
         rate ? kSuccess : kFailure,
         rate ? 0 : -1},
        {{"--mcu_sdi_vo_fps", "50"},
         rate ? RegisterChanges{{79, 1}} : RegisterChanges{},
         rate ? kSuccess : kFailure,
         rate ? 1 : -1},
        {{"--mcu_sdi_vo_fps", "30"},
         rate ? RegisterChanges{{79, 2}} : RegisterChanges{},
         rate ? kSuccess : kFailure,
         rate ? 0 : -1},
        {{"--mcu_sdi_vo_fps", "60"},
         rate ? RegisterChanges{{79, 0}} : RegisterChanges{},
         rate ? kSuccess : kFailure,
         rate ? 1 : -1},
        {{"--mcu_set_fan_speed", "0x132"}, {}, k.fan ? kSuccess : kFailure, -2},
        // Commands these boards do not have.
        {{"--mcu_set_audio_mixer_mask", "1"}, {}, kFailure, -2},
        {{"--mcu_set_video_input", "0", "1"}, {}, kFailure, -2},
    };
    run_cases(cases);
    EXPECT_EQ(k.fan ? 0x32 : -1, boardsim::mcu_fan_speed());
    EXPECT_EQ(rate ? 0 : -1, boardsim::mcu_line_level(0x91, 0));

    const Lines log = daemon_log();
    const std::string code = k.code;
    // The mixer mask, the video input, the output mode off V12 and the fan off its boards.
    const size_t unexpected = 2 + (k.v12 ? 0 : 2) + (k.fan ? 0 : 1);
    EXPECT_EQ(unexpected,
              count_prefix(log, "ERROR[RIGMAN]: on_req(N): TARN_BOARD_TYPE = " + code + ", unexpected value"))
        << ::testing::PrintToString(log);
    EXPECT_EQ(rate ? 0u : 4u,
              count_prefix(log, "ERROR[RIGMAN]: on_req(N): TARN_BOARD_TYPE = " + code + ", not support this funciton"));
    EXPECT_EQ(k.v20 ? 0u : 1u, count_prefix(log, "ERROR[RIGMAN]: SetMICInput(N): NOT SUPPORTED"));
    EXPECT_EQ(2u, count_prefix(log, "ERROR[RIGMAN]: SetLED(N): unexpected value, index = 8") +
                      count_prefix(log, "ERROR[RIGMAN]: on_req(N): req.u.mcu_led.argc = 5, unexpected value"));
}

}  // namespace

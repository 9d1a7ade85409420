// The WREN8 and WREN2 boards end to end: the real daemon and client on a
// simulated board of each, its start-up register file, its inputs and the
// commands it serves or does not have.
#include "boardsim/mcu_backdoor.h"
#include "daemon_fixture.h"
#include "register_changes.h"

namespace {

using Args = std::vector<std::string>;

const Lines kSuccess = {"INFO[RIGMAN]: flags = 0"};
const Lines kFailure = {"INFO[RIGMAN]: flags = -1"};

enum Board { kWren8, kWren8V11, kWren8V12, kWren2 };

struct SdiBoard {
    const char* name;
    Board board;
    const char* code;
    int inputs;
};

const SdiBoard kBoards[] = {
    {"WREN8", kWren8, "0x0004E108", 12},
    {"WREN8_V11", kWren8V11, "0x0004E181", 10},
    {"WREN8_V12", kWren8V12, "0x0004E182", 12},
    {"WREN2_V10", kWren2, "0x0004E102", 2},
};

struct Case {
    Args args;
    RegisterChanges expected;  // on a filled register file
    Lines printed;
};

// The channel's line: "CHnn: " and the format.
std::string channel(int input, const std::string& format) {
    char head[16];
    snprintf(head, sizeof head, "CH%02d: ", input);
    return "INFO[RIGMAN]: " + std::string(head) + format;
}

void PrintTo(const SdiBoard& b, std::ostream* os) { *os << b.name; }

class SdiBoards : public DaemonTest, public ::testing::WithParamInterface<SdiBoard> {
protected:
    std::string board() const override { return GetParam().name; }
};

INSTANTIATE_TEST_SUITE_P(Wren8AndWren2, SdiBoards, ::testing::ValuesIn(kBoards),
                         [](const ::testing::TestParamInfo<SdiBoard>& info) { return std::string(info.param.name); });

TEST_P(SdiBoards, StartsReportsItsInputsAndServesItsCommands) {
    const SdiBoard& b = GetParam();
    const bool v12 = b.board == kWren8V12, wren8 = b.board != kWren2;
    fill_mcu_registers();
    start_daemon();

    // V12: the receivers' picture bytes, the volumes at 128 (0 through B and C),
    // the rate flag of 60 and every mixer source 128; WREN2: its rate flag.
    RegisterChanges started;
    if (v12) {
        for (int i = 0; i < 4; ++i)
            for (int k = 0; k < 4; ++k) started[73 + 5 * i + k] = 0x80;
        for (int r = 92; r < 98; ++r) started[r] = 0;
        for (int r = 98; r < 110; ++r) started[r] = 128;
    }
    if (b.board == kWren2) started[12] = 0;
    EXPECT_EQ(started, mcu_register_changes());

    // Inputs: record 1 1080i at 59.94, record 9 1440x480i at 59.94, the others no signal.
    boardsim::seed_mcu_registers(0, std::vector<uint8_t>(12, 0));
    if (b.inputs > 2) boardsim::seed_mcu_registers(12, std::vector<uint8_t>(6 * (b.inputs - 2), 0));
    boardsim::seed_mcu_registers(6, {0x1C, 0x02, 0x80, 0x07, 60, 0x03});
    if (b.inputs > 9) boardsim::seed_mcu_registers(54, {0xF0, 0x00, 0xA0, 0x05, 60, 0x03});
    const std::string k1080i = "6,0, 1920 x 1080 x 1 x 59.94, 2 x 16 x 48000";
    // 1440x240 has a fractional rate only on V12, which reports input 9 at 720 pixels.
    const std::string input9 =
        v12 ? "6,0, 720 x 480 x 1 x 59.94, 2 x 16 x 48000" : "6,0, 1440 x 480 x 1 x 60.00, 2 x 16 x 48000";
    const struct {
        const char* channel;
        std::string line;
    } queries[] = {
        {"1", channel(1, k1080i)},
        {"9", b.inputs > 9 ? channel(9, input9) : channel(9 % b.inputs, k1080i)},
        {"12", channel(12 % b.inputs, "NO SIGNAL")},  // one past the last input of the twelve
    };
    for (const auto& q : queries)
        EXPECT_EQ(Lines{q.line}, rigman({"--tarn_input_format", q.channel}).lines) << q.channel;

    const auto served = [](bool on, const RegisterChanges& changes) {
        return on ? Case{{}, changes, kSuccess} : Case{{}, {}, kFailure};
    };
    // Receivers: the source byte, with the picture bytes reset on WREN8 and WREN8_V11.
    const int receivers = b.board == kWren8V11 ? 60 : 72;
    const bool resets = b.board == kWren8 || b.board == kWren8V11;
    const RegisterChanges receiver1 =
        resets ? register_run(receivers + 5, {5, 0x80, 0x80, 0x80, 0x80}) : register_run(77, {5});
    const RegisterChanges receiver3 =
        resets ? register_run(87, {0xFF, 0x80, 0x80, 0x80, 0x80}) : register_run(87, {0xFF});
    struct Command {
        Args args;
        Case effect;
    };
    const Command commands[] = {
        {{"--mcu_set_video_input", "1", "5"}, served(wren8, receiver1)},
        {{"--mcu_set_video_input", "3", "0x1FF"}, served(wren8 && b.board != kWren8V11, receiver3)},
        {{"--mcu_set_video_input", "0xFFFFFFFF", "1"}, served(false, {})},  // index -1: no receiver
        {{"--mcu_set_video_proc_amp", "5", "1", "2", "3", "4"}, served(v12, register_run(78, {1, 2, 3, 4}))},
        {{"--mcu_set_volume", "9", "10"}, served(v12, {{96, 25}})},  // channel 4: table C
        {{"--mcu_set_volume", "2", "0"}, served(v12, {{94, 128}})},  // table B
        {{"--mcu_set_audio_mixer_volume", "8", "0x107"}, served(v12, {{109, 7}})},
        {{"--mcu_update_audio_mixer_volume", "0", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11"},
         served(v12, register_run(98, {2, 3, 4, 5, 6, 7, 1, 0, 11, 10, 9, 8}))},
        {{"--mcu_sdi_vo_fps", "30"}, served(b.board == kWren2, {{12, 1}})},
        {{"--mcu_sdi_vo_fps", "31"}, served(b.board == kWren2, {{12, 0}})},
        // Commands none of these boards has.
        {{"--mcu_led", "0", "1", "2", "3", "4"}, served(false, {})},
        {{"--mcu_set_mic_input", "0", "1"}, served(false, {})},
        {{"--mcu_set_fpga_volume", "0", "1"}, served(false, {})},
    };
    for (const Command& c : commands) {
        fill_mcu_registers();
        ProgramRun run = rigman(c.args);
        EXPECT_EQ(0, run.status);
        EXPECT_EQ(c.effect.printed, run.lines) << ::testing::PrintToString(c.args);
        EXPECT_EQ(c.effect.expected, mcu_register_changes()) << ::testing::PrintToString(c.args);
    }

    const Lines log = daemon_log();
    const std::string code = b.code;
    const std::string unknown = b.board == kWren8V11 ? "unknown viedo receiver" : "unknown video receiver";
    const size_t unknowns = !wren8 ? 0 : b.board == kWren8V11 ? 2 : 1;
    EXPECT_EQ(unknowns, count_prefix(log, "ERROR[RIGMAN]: SetVideoInput: " + unknown)) << ::testing::PrintToString(log);
    EXPECT_EQ(1u, count_prefix(log, "ERROR[RIGMAN]: on_req(N): unexpected value, TARN_BOARD_TYPE=" + code));
}

}  // namespace

// The audio commands through the client's parser, the daemon's executor
// switch and the client's printer, against the simulated MCU's register file.
#include <cstring>

#include "TARNBoardInfo.h"
#include "WREN4HDMI.h"
#include "audio_commands.h"
#include "boardsim/mcu_backdoor.h"
#include "command_line.h"
#include "dispatch.h"
#include "log_lines.h"
#include "register_changes.h"
#include "s_mcu.h"
#include "s_mcu_test.h"

using namespace __rigman_detail__;

namespace {

using Lines = std::vector<std::string>;
using Args = std::vector<std::string>;
using Changes = RegisterChanges;

// The packages built so far, by board string.
struct Package {
    // Compared as a whole string in boot, so WREN4HDMI does not also pick the WREN4HDMI_V12
    // package.
    const char* board;
    // Takes the MCU by reference; boot passes the global s_mcu, which has to be created by then.
    void (*run)(HI3531ASOC_MCU&);
};
// A board missing here is still identified by boot, but no package runs for it; the refusal test
// relies on that for LYNX45_V10, WREN4KOI and WREN8_V12. A package added here also needs its Stop
// in shut_down.
const Package kPackages[] = {
    {"WREN4HDMI", _wren4hdmi_detail_::Run},
    {"WREN4HDMI_V12", _wren4hdmi_v12_detail_::Run},
    {"WREN4HDMI_V13", _wren4hdmi_v13_detail_::Run},
    {"WREN4HDMI_V14", _wren4hdmi_v14_detail_::Run},
};

// The daemon's own errors and its board packages'.
Lines errors(const Lines& lines) {
    Lines out;
    // rfind with position 0 can match only at the start of the line, so a line that merely
    // mentions the prefix further in is left out.
    for (const std::string& l : without_source_lines(lines))
        if (l.rfind("ERROR[RIGMAN]", 0) == 0) out.push_back(l);
    return out;
}

// One command's round: the client's request, the daemon's answer and logs,
// what the client prints.
struct Round {
    // Kept beside the answer because the printer takes both, and because tests change it between
    // parse and execute (its size, the no-response byte).
    req_t req;
    // Zeroed by execute before the daemon's switch runs, so an id of 0 afterwards means that no
    // answer was written.
    resp_t resp;
    Lines daemon;  // its errors
    Lines client;
};

// The board identity, s_mcu and the simulated MCU are shared by the whole process, so the helpers
// are static and each test that needs a board boots its own. A round goes parse, execute, print;
// tests that alter the request in between call the steps themselves.
class AudioCommands : public SMcuTest {
protected:
    // The board is stopped while the base fixture is still in place, and only then is the base
    // torn down.
    void TearDown() override {
        shut_down();
        SMcuTest::TearDown();
    }
    // Stops all the packages without tracking which one ran, so it is also called when none did:
    // before a test's first boot and after the parser-only tests. The packages stop before s_mcu
    // is destroyed because they were started on it.
    static void shut_down() {
        logged([] {
            _wren4hdmi_detail_::Stop();
            _wren4hdmi_v12_detail_::Stop();
            _wren4hdmi_v13_detail_::Stop();
            _wren4hdmi_v14_detail_::Stop();
            s_mcu.Destroy();
        });
    }

    // Identifies the board and, where its package exists, brings it up as the
    // daemon does; then fills the register file.
    static void boot(const std::string& board) {
        // Tests boot once per table row, so the previous row's board has to be stopped before the
        // next one is identified.
        shut_down();
        boardsim::write_board_file("/etc/board_info", board + "\n");
        logged([&] {
            // The order matters: the board file is already written when the board is identified,
            // and s_mcu exists before a package is run on it.
            __tarn_boardinfo__::_init_();
            s_mcu.Create();
            for (const Package& p : kPackages)
                if (board == p.board) p.run(s_mcu);
        });
        // Filled after the package has run, so that registers written during bring-up do not show
        // up as changes made by the command. The trace is cleared last for the same reason:
        // no_mcu_traffic must see the command alone.
        fill_mcu_registers();
        boardsim::clear_trace();
    }
    static bool no_mcu_traffic() {
        // Only bus transfers and line changes count as traffic; other trace lines are allowed. The
        // answer covers everything since the last clear_trace, which is normally the one in boot.
        for (const std::string& l : boardsim::trace_lines())
            if (l.rfind("i2c ", 0) == 0 || l.rfind("mcu line", 0) == 0) return false;
        return true;
    }

    // The client's option chain on args (program name added); req starts as junk.
    static bool parse(const Args& args, req_t& req, Lines* log = nullptr) {
        // With 0xAB in every byte, a field or padding byte that the parser forgets to write
        // differs from the expected 0 instead of passing by luck.
        memset(&req, 0xAB, sizeof req);
        return parse_command_line(args, req, log);
    }
    // The daemon's executor on req, with a cleared answer as the daemon gives it.
    static void execute(Round& r) {
        r.resp = resp_t{};
        // The executor must return true even when it refuses a command, since its result decides
        // whether the connection is kept; a refusal shows in the logs and the answer.
        r.daemon = errors(logged([&] { EXPECT_TRUE(on_req_impl(r.req, r.resp)) << "the connection stays open"; }));
    }
    // ok is the result expected from the client's printer, not a switch for its behaviour.
    static Lines print(req_t& req, resp_t& resp, bool ok = true) {
        return without_source_lines(logged([&] { EXPECT_EQ(ok, on_resp_impl(req, resp)); }));
    }
    static Round round(const Args& args) {
        Round r;
        // ASSERT_TRUE cannot be used in a function that returns a value, so after a failed parse
        // the round still goes on with whatever req holds.
        EXPECT_TRUE(parse(args, r.req)) << ::testing::PrintToString(args);
        execute(r);
        r.client = print(r.req, r.resp);
        return r;
    }
};

const Lines kSuccess = {"INFO[RIGMAN]: flags = 0"};
// The -1 is the answer's 32-bit flags word, the four 0xFF bytes that the short payload test
// compares.
const Lines kFailure = {"INFO[RIGMAN]: flags = -1"};

// Numbers travel as 32-bit little-endian words: 0x180 becomes 80 01 00 00, and 300, which is
// 0x12C, becomes 2C 01 00 00. The mixer update is the exception, with one byte per source in a
// fixed 16 bytes.
TEST_F(AudioCommands, RequestsCarryTheirWords) {
    const struct {
        Args args;
        uint32_t id;
        std::vector<uint8_t> payload;
    } cases[] = {
        {{"--mcu_set_mic_input", "2", "0x10"}, 0x111, {2, 0, 0, 0, 0x10, 0, 0, 0}},
        {{"--mcu_set_volume", "1", "0x180"}, 0x112, {1, 0, 0, 0, 0x80, 1, 0, 0}},
        {{"--mcu_set_audio_mixer_mask", "0XFFFFFFFF"}, 0x113, {0xFF, 0xFF, 0xFF, 0xFF}},
        {{"--mcu_set_audio_mixer_volume", "7", "300"}, 0x114, {7, 0, 0, 0, 0x2C, 1, 0, 0}},
        // Low bytes, in source order; sources not given get 0.
        {{"--mcu_update_audio_mixer_volume", "1", "2", "3", "4", "5", "6", "7", "0x108"},
         0x115,
         {1, 2, 3, 4, 5, 6, 7, 8, 0, 0, 0, 0, 0, 0, 0, 0}},
        {{"--mcu_update_audio_mixer_volume", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13",
          "14", "15"},
         0x115,
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 0}},
        // The client always wants the answer: the no-response byte and padding are 0.
        {{"--mcu_set_fpga_volume", "2", "0x20"}, 0x119, {2, 0, 0, 0, 0x20, 0, 0, 0, 0, 0, 0, 0}},
        {{"--mcu_get_fpga_volume_detect", "3"}, 0x11A, {3, 0, 0, 0}},
        {{"--mcu_set_noise_gate", "1", "2", "3"}, 0x122, {1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        req_t req;
        Lines log;
        ASSERT_TRUE(parse(c.args, req, &log)) << c.args[0];
        EXPECT_TRUE(log.empty());
        EXPECT_EQ(c.id, req.h.id);
        // Asserted before the bytes are compared, because the next line uses payload_size as the
        // length of the range it reads from the request.
        ASSERT_EQ(c.payload.size(), req.h.payload_size) << c.args[0];
        EXPECT_EQ(c.payload, std::vector<uint8_t>(req.u.raw, req.u.raw + req.h.payload_size)) << c.args[0];
    }
}

// Parsing stops at the first bad word, so the later y and z are not reported. 4294967296 is 2^32,
// one more than a 32-bit word holds, and 0x has a prefix but no digits. A wrong number of words
// also fails, but with an empty log.
TEST_F(AudioCommands, ParseFailuresNameTheWordAndStop) {
    const struct {
        Args args;
        Lines log;
    } cases[] = {
        {{"--mcu_set_fpga_volume", "1", "x"}, {"ERROR[RIGMAN]: on_parse(N): failed to parse x to number"}},
        {{"--mcu_set_noise_gate", "1", "2", "0x"}, {"ERROR[RIGMAN]: on_parse(N): failed to parse 0x to number"}},
        {{"--mcu_set_mic_input", "4294967296", "y"},
         {"ERROR[RIGMAN]: on_parse(N): failed to parse 4294967296 to number"}},
        {{"--mcu_update_audio_mixer_volume", "1", "2", "-3", "z"},
         {"ERROR[RIGMAN]: on_parse(N): failed to parse -3 to number"}},
        // Counts outside an option's set do not reach it.
        {{"--mcu_set_volume", "1"}, {}},
        {{"--mcu_set_noise_gate", "1", "2", "3", "4"}, {}},
        {{"--mcu_update_audio_mixer_volume"}, {}},
        {{"--mcu_update_audio_mixer_volume", "1", "2", "3", "4", "5", "6", "7", "8", "9", "10", "11", "12", "13",
          "14", "15", "16"},
         {}},
    };
    for (const auto& c : cases) {
        req_t req;
        Lines log;
        EXPECT_FALSE(parse(c.args, req, &log)) << ::testing::PrintToString(c.args);
        EXPECT_EQ(c.log, log) << ::testing::PrintToString(c.args);
    }
}

// Sources 0 to 3 of the mixer go up from register 155 to 158, while 4 to 7 go down from 162 to
// 159. So the fifth value, 5, lands in 162, the same register that setting source 4 alone writes,
// and the ninth value is written nowhere.
TEST_F(AudioCommands, FullestBoardWritesEveryAudioRegister) {
    boot("WREN4HDMI_V14");
    const struct {
        Args args;
        // Compared for equality with all the changes found, so a command that also alters a
        // neighbouring register fails.
        Changes written;
        Lines printed;
    } cases[] = {
        // Microphone channel c: slot and pin 3 - c (c % 4); the pin is 1 for value 0.
        {{"--mcu_set_mic_input", "0", "0"}, {{166, 0}}, kSuccess},
        {{"--mcu_set_mic_input", "5", "0x102"}, {{165, 2}}, kSuccess},
        // Codec volume through table B (channels 0-3) and C (channel 4); the low byte only.
        {{"--mcu_set_volume", "3", "200"}, {{151, 24}}, kSuccess},
        {{"--mcu_set_volume", "9", "0x100"}, {{152, 25}}, kSuccess},
        // The numeric mask goes unchanged, its low byte.
        {{"--mcu_set_audio_mixer_mask", "0x1A5"}, {{153, 0xA5}}, kSuccess},
        {{"--mcu_set_audio_mixer_volume", "4", "300"}, {{162, 44}}, kSuccess},
        {{"--mcu_update_audio_mixer_volume", "1", "2", "3", "4", "5", "6", "7", "8", "9"},
         {{155, 1}, {156, 2}, {157, 3}, {158, 4}, {159, 8}, {160, 7}, {161, 6}, {162, 5}},
         kSuccess},
        {{"--mcu_update_audio_mixer_volume", "0x101", "2"},
         {{155, 1}, {156, 2}, {157, 0}, {158, 0}, {159, 0}, {160, 0}, {161, 0}, {162, 0}},
         kSuccess},
        {{"--mcu_set_fpga_volume", "10", "300"}, {{170, 44}}, kSuccess},
        // The noise gate's answer is printed as nothing.
        {{"--mcu_set_noise_gate", "0", "8", "2"}, {{199, 0xC2}}, {}},
        {{"--mcu_set_noise_gate", "4", "1", "9"}, {{200, 0xE3}}, {}},
    };
    for (const auto& c : cases) {
        // Refilled for each row, otherwise the changes of earlier rows would add up in
        // mcu_register_changes.
        fill_mcu_registers();
        Round r = round(c.args);
        EXPECT_EQ(c.written, mcu_register_changes()) << ::testing::PrintToString(c.args);
        EXPECT_EQ(Lines{}, r.daemon) << c.args[0];
        EXPECT_EQ(c.printed, r.client) << c.args[0];
    }
    // Read after the loop, so this also shows that the later commands leave the microphone pins
    // alone. Channel 0 uses pin 3 and, with value 0, drives it to 1; channel 5 uses pin 3 - 5 % 4
    // = 2 and, with value 2, drives it to 0.
    EXPECT_EQ(1, boardsim::mcu_line_level(0x91, 3)) << "channel 0 value 0";
    EXPECT_EQ(0, boardsim::mcu_line_level(0x91, 2)) << "channel 5 value 2";
}

// The same words can reach different registers by revision: microphone channel 0 goes to 163 on
// V13 but to 166 on V14, and a V12 codec volume goes to 149 or 150.
TEST_F(AudioCommands, OlderRevisionsWriteTheirOwnRegisters) {
    const struct {
        const char* board;
        Args args;
        Changes written;
    } cases[] = {
        {"WREN4HDMI_V13", {"--mcu_set_mic_input", "0", "1"}, {{163, 1}}},
        {"WREN4HDMI_V13", {"--mcu_set_volume", "4", "0"}, {{152, 25}}},
        {"WREN4HDMI_V13", {"--mcu_set_audio_mixer_volume", "5", "1"}, {{161, 1}}},
        {"WREN4HDMI_V12", {"--mcu_set_volume", "1", "0x180"}, {{149, 0}}},  // table A
        {"WREN4HDMI_V12", {"--mcu_set_volume", "2", "5"}, {{150, 133}}},
        {"WREN4HDMI_V12", {"--mcu_set_audio_mixer_mask", "0x1F"}, {{153, 0x1F}}},
    };
    for (const auto& c : cases) {
        boot(c.board);
        Round r = round(c.args);
        EXPECT_EQ(c.written, mcu_register_changes()) << c.board << " " << c.args[0];
        EXPECT_EQ(Lines{}, r.daemon);
        EXPECT_EQ(kSuccess, r.client);
        EXPECT_EQ(-1, boardsim::mcu_line_level(0x91, 3)) << "no microphone pins before V14";
    }
}

// Each refusal must log one error, cause no MCU traffic and leave the registers alone. What the
// client shows varies: most commands print flags of -1, detection prints a volume of (0, 0), and
// the noise gate prints nothing, so there only the daemon's log tells of the refusal.
TEST_F(AudioCommands, BoardsWithoutTheFunctionAnswerFailure) {
    const std::string board_first = "ERROR[RIGMAN]: on_req(N): TARN_BOARD_TYPE = ";
    // The two FPGA volume commands word their error differently from the others: the board code
    // ends the line instead of standing in the middle.
    const std::string value_first = "ERROR[RIGMAN]: on_req(N): unexpected value, TARN_BOARD_TYPE=";
    const struct {
        const char* board;
        Args args;
        std::string error;  // the code appended
        Lines printed;
    } cases[] = {
        {"WREN4HDMI_V13", {"--mcu_set_fpga_volume", "0", "1"}, value_first + "0x0004E137", kFailure},
        {"WREN4HDMI_V13", {"--mcu_get_fpga_volume_detect", "0"}, value_first + "0x0004E137",
         {"INFO[RIGMAN]: volume = (0, 0)"}},
        {"WREN4HDMI_V13", {"--mcu_set_noise_gate", "0", "8", "2"}, board_first + "0x0004E137, unexpected value", {}},
        {"WREN4HDMI_V12", {"--mcu_set_mic_input", "0", "1"}, board_first + "0x0004E136, unexpected value", kFailure},
        {"WREN4HDMI_V12", {"--mcu_set_audio_mixer_volume", "0", "1"}, board_first + "0x0004E136, unexpected value",
         kFailure},
        {"WREN4HDMI_V12", {"--mcu_update_audio_mixer_volume", "1"}, board_first + "0x0004E136, unexpected value",
         kFailure},
        {"WREN4HDMI", {"--mcu_set_volume", "0", "1"}, board_first + "0x0004E134, unexpected value", kFailure},
        {"WREN4HDMI", {"--mcu_set_audio_mixer_mask", "1"}, board_first + "0x0004E134, unexpected value", kFailure},
        // Boards with a package but not these functions (the board is not run here).
        {"LYNX45_V10", {"--mcu_get_fpga_volume_detect", "1"}, value_first + "0x0004E170",
         {"INFO[RIGMAN]: volume = (0, 0)"}},
        {"WREN4KOI", {"--mcu_set_audio_mixer_mask", "1"}, board_first + "0x0004E150, unexpected value", kFailure},
        {"WREN8_V12", {"--mcu_set_mic_input", "0", "1"}, board_first + "0x0004E182, unexpected value", kFailure},
        {"", {"--mcu_set_noise_gate", "0", "0", "0"}, board_first + "0x00000000, unexpected value", {}},
    };
    for (const auto& c : cases) {
        boot(c.board);
        Round r = round(c.args);
        EXPECT_EQ(Lines{c.error}, r.daemon) << c.board << " " << c.args[0];
        EXPECT_EQ(c.printed, r.client) << c.board << " " << c.args[0];
        EXPECT_TRUE(no_mcu_traffic()) << c.board << " " << c.args[0];
        EXPECT_EQ(Changes{}, mcu_register_changes());
    }
}

TEST_F(AudioCommands, BoardFailuresReachTheClientAsFlags) {
    boot("WREN4HDMI_V14");
    // Set after boot, so that bring-up still has a working bus and only the commands below meet
    // the failure.
    boardsim::set_i2c_nak(0x64);
    const struct {
        Args args;
        std::string error;
        Lines printed;
    } cases[] = {
        {{"--mcu_set_volume", "0", "1"}, "SetVolume(N): mcu.Write failed", kFailure},
        {{"--mcu_set_audio_mixer_mask", "1"}, "SetAudioMixerMask(N): mcu.Write failed", kFailure},
        {{"--mcu_update_audio_mixer_volume", "1"}, "SetAudioMixerSourceVolume(N): mcu.Write failed", kFailure},
        {{"--mcu_set_fpga_volume", "0", "1"}, "SetFPGAVolume(N): mcu.Write failed", kFailure},
        {{"--mcu_get_fpga_volume_detect", "0"}, "GetFPGAVolumeDetect(N): mcu.Read failed",
         {"INFO[RIGMAN]: volume = (0, 0)"}},
        {{"--mcu_set_noise_gate", "0", "1", "1"}, "SetNoiseGate(N): mcu.Write failed", {}},
    };
    for (const auto& c : cases) {
        Round r = round(c.args);
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: " + c.error}, r.daemon);
        EXPECT_EQ(c.printed, r.client) << c.args[0];
    }
    // The registers are not refilled between the rows, so this one check covers all the failed
    // commands.
    EXPECT_EQ(Changes{}, mcu_register_changes());
}

TEST_F(AudioCommands, FirmwareWithoutFPGARegistersRefusesTheFPGAPath) {
    // Set before boot, so that the versions are in place when the package is brought up.
    boardsim::set_mcu_versions({{24, 3, 101}, {1, 2, 3}, 21});
    boot("WREN4HDMI_V14");
    Round r = round({"--mcu_set_fpga_volume", "0", "1"});
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: SetFPGAVolume(N): skip fpga volume"}, r.daemon);
    EXPECT_EQ(kFailure, r.client);
    r = round({"--mcu_get_fpga_volume_detect", "0"});
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: GetFPGAVolumeDetect(N): skip fpga volume detect"}, r.daemon);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: volume = (0, 0)"}, r.client);
    // Covers both rounds above, and leaves the register file unchanged for the noise gate check
    // that follows.
    EXPECT_EQ(Changes{}, mcu_register_changes());

    // The noise gate moves down to 168.
    round({"--mcu_set_noise_gate", "0", "8", "2"});
    // The value 0xC2 is what the same words give with the other firmware, where it goes to
    // register 199; only the place differs.
    EXPECT_EQ((Changes{{171, 0xC2}}), mcu_register_changes());
}

TEST_F(AudioCommands, DetectionReadsTheChannelsMeter) {
    boot("WREN4HDMI_V14");
    // Seeded after boot, which fills the whole register file. Each channel has two registers, so
    // channel 1 reads 180 and 181, giving (3, 200), and channel 9 reads the same pair as channel
    // 0.
    boardsim::seed_mcu_registers(178, {1, 2, 3, 200});  // channels 0 and 1
    const struct {
        const char* channel;
        Lines printed;
    } cases[] = {
        {"1", {"INFO[RIGMAN]: volume = (3, 200)"}},
        {"9", {"INFO[RIGMAN]: volume = (1, 2)"}},
    };
    for (const auto& c : cases) {
        Round r = round({"--mcu_get_fpga_volume_detect", c.channel});
        // An answer's id is the request's with 0x8000 added, here 0x11A. The 8 bytes are the two
        // volumes.
        EXPECT_EQ(0x811Au, r.resp.h.id);
        EXPECT_EQ(8u, r.resp.h.payload_size);
        EXPECT_EQ(Lines{}, r.daemon);
        EXPECT_EQ(c.printed, r.client);
    }
}

// The byte at 16 of 0x119 is for other programs: set, the daemon still sets
// the volume (or refuses it) but answers nothing, and keeps the connection.
TEST_F(AudioCommands, FPGAVolumeWithNoResponseFlagIsNotAnswered) {
    const struct {
        const char* board;
        // Both 1 and 0x80 are tried because any non-zero byte counts as set, not just the lowest
        // bit.
        uint8_t flag;
        Changes written;
        Lines errors;
    } cases[] = {
        {"WREN4HDMI_V14", 1, {{170, 7}}, {}},
        {"WREN4HDMI_V14", 0x80, {{170, 7}}, {}},
        {"WREN4HDMI_V13", 1, {}, {"ERROR[RIGMAN]: on_req(N): unexpected value, TARN_BOARD_TYPE=0x0004E137"}},
    };
    for (const auto& c : cases) {
        boot(c.board);
        Round r;
        ASSERT_TRUE(parse({"--mcu_set_fpga_volume", "1", "7"}, r.req));
        // Has to follow parse, which writes 0 here.
        r.req.u.mcu_set_fpga_volume.no_response = c.flag;
        execute(r);
        // Still the 0 from execute's cleared answer. The client's printer is not called, as there
        // is nothing to print.
        EXPECT_EQ(0u, r.resp.h.id) << c.board;
        EXPECT_EQ(c.written, mcu_register_changes()) << c.board;
        EXPECT_EQ(c.errors, r.daemon) << c.board;
    }
}

// A payload shorter than the command's fixed words is refused with the
// answer's failure values, before any board function.
TEST_F(AudioCommands, ShortPayloadsAreRefused) {
    boot("WREN4HDMI_V14");
    const struct {
        Args args;
        // Less than the command needs, often by a single byte. The mixer update needs all 16 bytes
        // even though only two sources were given.
        uint32_t size;
        std::vector<uint8_t> answer;
    } cases[] = {
        {{"--mcu_set_mic_input", "0", "1"}, 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        {{"--mcu_set_volume", "0", "1"}, 7, {0xFF, 0xFF, 0xFF, 0xFF}},
        {{"--mcu_set_audio_mixer_mask", "1"}, 0, {0xFF, 0xFF, 0xFF, 0xFF}},
        {{"--mcu_set_audio_mixer_volume", "0", "1"}, 4, {0xFF, 0xFF, 0xFF, 0xFF}},
        {{"--mcu_update_audio_mixer_volume", "1", "2"}, 15, {0xFF, 0xFF, 0xFF, 0xFF}},
        {{"--mcu_set_fpga_volume", "0", "1"}, 8, {0xFF, 0xFF, 0xFF, 0xFF}},  // answered: no flag came
        {{"--mcu_get_fpga_volume_detect", "0"}, 3, {0, 0, 0, 0, 0, 0, 0, 0}},
        {{"--mcu_set_noise_gate", "0", "1", "1"}, 8, std::vector<uint8_t>(12, 0)},
    };
    for (const auto& c : cases) {
        Round r;
        ASSERT_TRUE(parse(c.args, r.req));
        // For 0x119 the flag lies just after the 8 bytes that are declared, so it must be ignored
        // and the refusal answered. Through the union this also overwrites part of other payloads,
        // such as the noise gate's third word, which does not matter since the size alone gets
        // them refused.
        r.req.u.mcu_set_fpga_volume.no_response = 1;  // beyond the payload for 0x119
        // Changed only after parsing, so the request still holds all its words and nothing but the
        // declared size can cause the refusal.
        r.req.h.payload_size = c.size;
        execute(r);
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: on_req(N): req.h.payload_size = " + std::to_string(c.size) +
                        ", unexpected value"},
                  r.daemon);
        EXPECT_EQ(r.req.h.id | 0x8000, r.resp.h.id) << c.args[0];
        // The range is as long as the answer says it is, so a wrong answer size fails here as well
        // as a wrong byte.
        EXPECT_EQ(c.answer, std::vector<uint8_t>(r.resp.u.raw, r.resp.u.raw + r.resp.h.payload_size)) << c.args[0];
        EXPECT_TRUE(no_mcu_traffic()) << c.args[0];
    }
}

TEST_F(AudioCommands, PrintersRefuseAnotherCommandsAnswer) {
    const struct {
        // Called directly rather than through on_resp_impl, so that each printer can be handed an
        // id that is not its own.
        bool (*on_resp)(req_t&, resp_t&);
        uint32_t own;
    } printers[] = {
        {on_mcu_set_mic_input::on_resp, 0x8111},          {on_mcu_set_volume::on_resp, 0x8112},
        {on_mcu_set_audio_mixer_mask::on_resp, 0x8113},   {on_mcu_set_audio_mixer_volume::on_resp, 0x8114},
        {on_mcu_update_audio_mixer_volume::on_resp, 0x8115}, {on_mcu_set_fpga_volume::on_resp, 0x8119},
        {on_mcu_get_fpga_volume_detect::on_resp, 0x811A}, {on_mcu_set_noise_gate::on_resp, 0x8122},
    };
    for (const auto& p : printers) {
        req_t req{};
        resp_t resp{};
        // Flipping 0x8000 turns the answer's id back into the request's, 0x8111 into 0x111: the
        // nearest wrong id, which a printer comparing only the low bits would accept.
        resp.h.id = p.own ^ 0x8000;
        Lines lines = without_source_lines(logged([&] { EXPECT_FALSE(p.on_resp(req, resp)); }));
        char line[80];
        snprintf(line, sizeof line, "ERROR[RIGMAN]: on_resp(N), resp.h.id = 0x%X, unexpected value", p.own ^ 0x8000);
        EXPECT_EQ(Lines{line}, lines);
    }
}

}  // namespace

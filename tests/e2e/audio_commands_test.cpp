// The audio commands end to end: the real client and daemon on simulated
// WREN4HDMI boards, each command's client lines and its effect in the MCU's
// register file.
#include <unistd.h>

#include "daemon_fixture.h"
#include "framing.h"
#include "register_changes.h"

using namespace __rigman_detail__;

namespace {

using Args = std::vector<std::string>;

// The client exits with status 0 for a refused command too, so refusal shows in its lines, not in
// its status.
const Lines kSuccess = {"INFO[RIGMAN]: flags = 0"};
const Lines kFailure = {"INFO[RIGMAN]: flags = -1"};

// A seeded register differs from the fill, so it has to be listed in expected as well: the volume
// detect case seeds 182 and 183 and names both again.
struct Case {
    Args args;
    RegisterChanges seeded;    // after the fill, before the command
    RegisterChanges expected;  // the register file afterwards
    Lines printed;
};

class AudioCommandsE2E : public DaemonTest {
protected:
    // Runs each command on a filled register file.
    void run_cases(const std::vector<Case>& cases) {
        for (const Case& c : cases) {
            // The fill wipes what the case before wrote, so expected holds this case's effect
            // alone; the seeds must come after it or they would be overwritten.
            fill_mcu_registers();
            for (const auto& seed : c.seeded) boardsim::seed_mcu_registers(seed.first, {seed.second});
            ProgramRun run = rigman(c.args);
            EXPECT_EQ(0, run.status);
            EXPECT_EQ(c.printed, without_source_lines(run.lines)) << ::testing::PrintToString(c.args);
            EXPECT_EQ(c.expected, mcu_register_changes()) << ::testing::PrintToString(c.args);
        }
    }
    size_t daemon_errors() const { return count_prefix(daemon_log(), "ERROR["); }
};

class AudioOnV14 : public AudioCommandsE2E {};
class AudioOnV13 : public AudioCommandsE2E {
    std::string board() const override { return "WREN4HDMI_V13"; }
};
class AudioOnV12 : public AudioCommandsE2E {
    std::string board() const override { return "WREN4HDMI_V12"; }
};

TEST_F(AudioOnV14, EveryAudioCommandReachesItsRegister) {
    start_daemon();
    // Taken after the start, so that an error line of the start-up does not count against the
    // commands.
    const size_t errors = daemon_errors();
    // Not every argument is stored as typed: mask 0x1A5 keeps its low byte 0xA5, and volume 300
    // becomes 300 - 256 = 44. The mixer registers run forwards for channels 0 to 3 (155 to 158)
    // and backwards for 4 to 7 (162 down to 159), so channel 4 alone and the fifth value of the
    // update both reach 162.
    run_cases({
        {{"--mcu_set_mic_input", "1", "0"}, {}, {{165, 0}}, kSuccess},
        {{"--mcu_set_volume", "3", "200"}, {}, {{151, 24}}, kSuccess},
        {{"--mcu_set_volume", "4", "0x100"}, {}, {{152, 25}}, kSuccess},
        {{"--mcu_set_audio_mixer_mask", "0x1A5"}, {}, {{153, 0xA5}}, kSuccess},
        {{"--mcu_set_audio_mixer_volume", "4", "300"}, {}, {{162, 44}}, kSuccess},
        {{"--mcu_update_audio_mixer_volume", "1", "2", "3", "4", "5", "6", "7", "8"},
         {},
         {{155, 1}, {156, 2}, {157, 3}, {158, 4}, {159, 8}, {160, 7}, {161, 6}, {162, 5}},
         kSuccess},
        {{"--mcu_set_fpga_volume", "10", "300"}, {}, {{170, 44}}, kSuccess},
        {{"--mcu_get_fpga_volume_detect", "2"},
         {{182, 3}, {183, 200}},
         {{182, 3}, {183, 200}},
         {"INFO[RIGMAN]: volume = (3, 200)"}},
        {{"--mcu_set_noise_gate", "0", "8", "2"}, {}, {{199, 0xC2}}, {}},
    });
    // The first case switched this channel and no later one is a microphone command, so the level
    // still stands after the whole run.
    EXPECT_EQ(1, boardsim::mcu_line_level(0x91, 2)) << "microphone channel 1 off: its pin high";
    EXPECT_EQ(errors, daemon_errors()) << ::testing::PrintToString(daemon_log());
}

TEST_F(AudioOnV13, FPGAPathAndNoiseGateAreRefused) {
    start_daemon();
    run_cases({
        {{"--mcu_set_mic_input", "0", "1"}, {}, {{163, 1}}, kSuccess},
        {{"--mcu_set_audio_mixer_volume", "5", "1"}, {}, {{161, 1}}, kSuccess},
        {{"--mcu_set_fpga_volume", "0", "1"}, {}, {}, kFailure},
        {{"--mcu_get_fpga_volume_detect", "0"}, {}, {}, {"INFO[RIGMAN]: volume = (0, 0)"}},
        {{"--mcu_set_noise_gate", "0", "8", "2"}, {}, {}, {}},
    });
    // The three refused commands are logged in two wordings, two with the value first and one with
    // the board first. The noise gate prints nothing at the client whether served or refused, so
    // its refusal shows only in the log and the untouched registers.
    const std::string value_first = "ERROR[RIGMAN]: on_req(N): unexpected value, TARN_BOARD_TYPE=0x0004E137";
    const Lines log = daemon_log();
    EXPECT_EQ(2u, count_prefix(log, value_first)) << ::testing::PrintToString(log);
    EXPECT_EQ(1u, count_prefix(log, "ERROR[RIGMAN]: on_req(N): TARN_BOARD_TYPE = 0x0004E137, unexpected value"));
}

TEST_F(AudioOnV12, MicrophoneAndMixerVolumesAreRefused) {
    start_daemon();
    run_cases({
        {{"--mcu_set_volume", "1", "0x180"}, {}, {{149, 0}}, kSuccess},
        {{"--mcu_set_audio_mixer_mask", "0x1F"}, {}, {{153, 0x1F}}, kSuccess},
        {{"--mcu_set_mic_input", "0", "1"}, {}, {}, kFailure},
        {{"--mcu_set_audio_mixer_volume", "0", "1"}, {}, {}, kFailure},
        {{"--mcu_update_audio_mixer_volume", "1", "2"}, {}, {}, kFailure},
    });
    const std::string board_first = "ERROR[RIGMAN]: on_req(N): TARN_BOARD_TYPE = 0x0004E136, unexpected value";
    EXPECT_EQ(3u, count_prefix(daemon_log(), board_first));
}

TEST_F(AudioOnV14, UnparsableArgumentIsNamedAndNothingIsSent) {
    start_daemon();
    // The bad words are one with no digits, a hexadecimal prefix with nothing after it and a stray
    // letter behind valid digits: a number must fill its whole word. Good arguments in front of
    // the bad one must not lead to a partial write.
    const struct {
        Args args;
        const char* word;
    } cases[] = {
        {{"--mcu_set_fpga_volume", "1", "loud"}, "loud"},
        {{"--mcu_set_noise_gate", "1", "2", "0x"}, "0x"},
        {{"--mcu_update_audio_mixer_volume", "1", "2", "0x1g", "4"}, "0x1g"},
    };
    for (const auto& c : cases) {
        fill_mcu_registers();
        ProgramRun run = rigman(c.args);
        EXPECT_EQ(0, run.status);
        EXPECT_EQ((Lines{std::string("ERROR[RIGMAN]: on_parse(N): failed to parse ") + c.word + " to number",
                         "ERROR[RIGMAN]: main(N): unexpected arguments"}),
                  without_source_lines(run.lines));
        EXPECT_EQ(RegisterChanges{}, mcu_register_changes());
    }
}

// Other programs may ask the daemon not to answer the FPGA volume: it is set,
// nothing is answered and the connection goes on.
TEST_F(AudioOnV14, FPGAVolumeWithNoResponseFlagGetsNoAnswer) {
    start_daemon();
    fill_mcu_registers();
    boardsim::seed_mcu_registers(182, {5, 6});
    int fd = connect_raw();
    ASSERT_GE(fd, 0);
    req_t set = {};
    // The payload of 12 bytes holds channel, volume and no_response; with the header of 8 the
    // request is 20 bytes long.
    set.h = {0x119, 12};
    set.u.mcu_set_fpga_volume.channel = 2;
    set.u.mcu_set_fpga_volume.volume = 77;
    set.u.mcu_set_fpga_volume.no_response = 1;
    ASSERT_EQ(20, send_req(fd, set));

    // The next answer on the connection is that of the next request.
    req_t detect = {};
    detect.h = {0x11A, 4};
    detect.u.mcu_get_fpga_volume_detect.channel = 2;
    resp_t resp = {};
    // An answer to the volume request would be first in line and be read here instead, with
    // another id. 0x811A is the request's 0x11A with 0x8000 added; 16 bytes are the header of 8
    // and two values of 4.
    EXPECT_EQ(16, req_resp(fd, detect, resp_id_t{0x811A}, resp));
    EXPECT_EQ(5, resp.u.mcu_get_fpga_volume_detect.volume[0]);
    EXPECT_EQ(6, resp.u.mcu_get_fpga_volume_detect.volume[1]);
    EXPECT_EQ((RegisterChanges{{171, 77}, {182, 5}, {183, 6}}), mcu_register_changes());
    close(fd);
}

TEST_F(AudioOnV14, ShortPayloadIsAnsweredAsFailedAndTheConnectionStays) {
    start_daemon();
    fill_mcu_registers();
    int fd = connect_raw();
    ASSERT_GE(fd, 0);
    req_t req = {};
    req.h = {0x112, 4};  // the channel without its volume
    resp_t resp = {};
    EXPECT_EQ(12, req_resp(fd, req, resp_id_t{0x8112}, resp));
    EXPECT_EQ(-1, resp.u.flags);
    EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: on_req(N): req.h.payload_size = 4, unexpected value"));
    EXPECT_EQ(RegisterChanges{}, mcu_register_changes());

    // Sent on the same descriptor, so an answer proves that the daemon kept the connection after
    // the short request. This answer is expected under the request's own id.
    req.h = {REQ_ID_SHUTDOWN, 4};
    EXPECT_EQ(12, req_resp(fd, req, resp_id_t{REQ_ID_SHUTDOWN}, resp));
    close(fd);
}

}  // namespace

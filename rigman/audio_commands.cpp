/*
 * Carries out the audio commands for the board's MCU, one namespace per command. on_parse turns
 * the command line into a request, on_req looks up the board's row in a table and calls its
 * function on the shared s_mcu, and on_resp checks and prints the answer. The tables hide the
 * differences between board versions: a board lacks a command when it has no row. Most commands
 * leave lookup and status to set_board; the volume detect and noise gate commands build their
 * answers themselves.
 */
#include "audio_commands.h"

#include <cstring>

#include "board_codes.h"
#include "HI3531ASOC_MCU.h"
#include "WREN1HDMI.h"
#include "WREN4HDMI.h"
#include "WREN4SDI.h"
#include "board_command.h"
#include "s_mcu.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {

namespace {

namespace v12 = _wren4hdmi_v12_detail_;
namespace v13 = _wren4hdmi_v13_detail_;
namespace v14 = _wren4hdmi_v14_detail_;
namespace sdi12 = _wren4sdi_v12_detail_;
namespace sdi13 = _wren4sdi_v13_detail_;
namespace sdi14 = _wren4sdi_v14_detail_;
namespace sdi14b = _wren4sdi_v14b_detail_;
namespace hdmi1v20 = _wren1hdmi2_v20_detail_;

// Command ids. A command puts its id into the request in on_parse and checks the answer against
// the same id in on_resp.
const uint32_t kMICInput = 0x111;
const uint32_t kVolume = 0x112;
const uint32_t kMixerMask = 0x113;
const uint32_t kMixerVolume = 0x114;
const uint32_t kMixerVolumes = 0x115;
const uint32_t kFPGAVolume = 0x119;
const uint32_t kFPGAVolumeDetect = 0x11A;
const uint32_t kNoiseGate = 0x122;

// The command line gives at most this many mixer source volumes.
const int kMostMixerVolumes = 15;

// A package setter that takes an argument record: the first word whole as
// the int, the low byte of the second as the byte.
typedef bool (*word_pair_fn)(HI3531ASOC_MCU&, uint32_t, uint32_t);
// Each board version has a record type and setter of its own. Taking both as template arguments
// gives the wrappers one common signature, so that different versions fit in one table.
template <typename Record, bool (*Set)(HI3531ASOC_MCU&, const Record&)>
bool as_record(HI3531ASOC_MCU& mcu, uint32_t first, uint32_t second) {
    // The second word loses its upper bits without notice: 300 (0x12C) arrives as 44 (0x2C). The
    // casts are also needed because braces do not allow narrowing.
    return Set(mcu, Record{static_cast<int32_t>(first), static_cast<uint8_t>(second)});
}

// WREN4HDMI_V12, WREN4SDI_V12 and WREN4SDI_V13 have a volume row below but none here.
const board_fn<word_pair_fn> kMICInputBoards[] = {
    {boards::WREN4HDMI_V13, as_record<v13::SET_MIC_INPUT_IN, v13::SetMICInput>},
    {boards::WREN4HDMI_V14, as_record<v14::SET_MIC_INPUT_IN, v14::SetMICInput>},
    // WREN4SDI and WREN1HDMI lines.
    {boards::WREN4SDI_V14, as_record<sdi14::SET_MIC_INPUT_IN, sdi14::SetMICInput>},
    {boards::WREN4SDI_V14B, as_record<sdi14b::SET_MIC_INPUT_IN, sdi14b::SetMICInput>},
    {boards::WREN1HDMI2_V20, as_record<hdmi1v20::SET_MIC_INPUT_IN, hdmi1v20::SetMICInput>},
};

// The widest of the tables: a board found in another table here is found in this one too.
// Supporting a new board means adding a row to the table of each command it can carry out.
const board_fn<word_pair_fn> kVolumeBoards[] = {
    {boards::WREN4HDMI_V12, as_record<v12::SET_VOLUME_IN, v12::SetVolume>},
    {boards::WREN4HDMI_V13, as_record<v13::SET_VOLUME_IN, v13::SetVolume>},
    {boards::WREN4HDMI_V14, as_record<v14::SET_VOLUME_IN, v14::SetVolume>},
    // WREN4SDI and WREN1HDMI lines.
    {boards::WREN4SDI_V12, as_record<sdi12::SET_VOLUME_IN, sdi12::SetVolume>},
    {boards::WREN4SDI_V13, as_record<sdi13::SET_VOLUME_IN, sdi13::SetVolume>},
    {boards::WREN4SDI_V14, as_record<sdi14::SET_VOLUME_IN, sdi14::SetVolume>},
    {boards::WREN4SDI_V14B, as_record<sdi14b::SET_VOLUME_IN, sdi14b::SetVolume>},
    {boards::WREN1HDMI2_V20, as_record<hdmi1v20::SET_VOLUME_IN, hdmi1v20::SetVolume>},
};

typedef board_fn<bool (*)(HI3531ASOC_MCU&, int)> mixer_mask_row;
// These setters take a plain int, so they go in without the as_record wrapper. WREN1HDMI2_V20 has
// no row here.
const mixer_mask_row kMixerMaskBoards[] = {
    {boards::WREN4HDMI_V12, v12::SetAudioMixerMask},
    {boards::WREN4HDMI_V13, v13::SetAudioMixerMask},
    {boards::WREN4HDMI_V14, v14::SetAudioMixerMask},
    // WREN4SDI line.
    {boards::WREN4SDI_V12, sdi12::SetAudioMixerMask},
    {boards::WREN4SDI_V13, sdi13::SetAudioMixerMask},
    {boards::WREN4SDI_V14, sdi14::SetAudioMixerMask},
    {boards::WREN4SDI_V14B, sdi14b::SetAudioMixerMask},
};

// One source's volume (0x114) and every source's (0x115).
struct mixer_row {
    uint32_t board;
    bool (*source)(HI3531ASOC_MCU&, int source, int volume);
    bool (*all)(HI3531ASOC_MCU&, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE&);
};
// The same name stands twice in a row because it is overloaded; the type of the member picks the
// single-source or the whole-record version. The two V12 boards have a mixer mask but no source
// volumes.
const mixer_row kMixerVolumeBoards[] = {
    {boards::WREN4HDMI_V13, v13::SetAudioMixerSourceVolume, v13::SetAudioMixerSourceVolume},
    {boards::WREN4HDMI_V14, v14::SetAudioMixerSourceVolume, v14::SetAudioMixerSourceVolume},
    // WREN4SDI line.
    {boards::WREN4SDI_V13, sdi13::SetAudioMixerSourceVolume, sdi13::SetAudioMixerSourceVolume},
    {boards::WREN4SDI_V14, sdi14::SetAudioMixerSourceVolume, sdi14::SetAudioMixerSourceVolume},
    {boards::WREN4SDI_V14B, sdi14b::SetAudioMixerSourceVolume, sdi14b::SetAudioMixerSourceVolume},
};

typedef board_fn<bool (*)(HI3531ASOC_MCU&, int channel, int volume)> fpga_volume_row;
const fpga_volume_row kFPGAVolumeBoards[] = {
    {boards::WREN4HDMI_V14, v14::SetFPGAVolume},
};

// The function stores through out, for which on_req passes the answer's two-element volume array.
const board_fn<bool (*)(HI3531ASOC_MCU&, int channel, int* out)> kFPGAVolumeDetectBoards[] = {
    {boards::WREN4HDMI_V14, v14::GetFPGAVolumeDetect},
};

const board_fn<bool (*)(HI3531ASOC_MCU&, int channel, int level, int mode)> kNoiseGateBoards[] = {
    {boards::WREN4HDMI_V14, v14::SetNoiseGate},
};

// The FPGA commands' own line for a board without the function.
void fpga_board_unexpected() {
    // __LINE__ is the line of this call, so the log shows the same number for both FPGA commands.
    __log_print_error("%s(%d): unexpected value, TARN_BOARD_TYPE=0x%08X", kExecutor, __LINE__, TARN_BOARD_TYPE);
}

}  // namespace

namespace on_mcu_set_mic_input {

// The 2 is the number of argument words and has to match the fields that on_req reads, here
// channel and value.
bool on_parse(req_t& req, resp_t&) { return parse_words(req, kMICInput, 2); }

bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_set_mic_input;
    // The lambda passes the fields as raw words, and as_record narrows them to the board's record.
    // The setter's result goes back to set_board; on_req itself returns true either way, so a
    // failure has to be told in resp.
    set_board(req, resp, sizeof in, kMICInputBoards,
              [&](const board_fn<word_pair_fn>& row) { return row.fn(s_mcu, in.channel, in.value); });
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kMICInput); }

}  // namespace on_mcu_set_mic_input

namespace on_mcu_set_volume {

bool on_parse(req_t& req, resp_t&) { return parse_words(req, kVolume, 2); }

bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_set_volume;
    // Only the low byte of volume reaches the board, through as_record.
    set_board(req, resp, sizeof in, kVolumeBoards,
              [&](const board_fn<word_pair_fn>& row) { return row.fn(s_mcu, in.channel, in.volume); });
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kVolume); }

}  // namespace on_mcu_set_volume

namespace on_mcu_set_audio_mixer_mask {

bool on_parse(req_t& req, resp_t&) { return parse_words(req, kMixerMask, 1); }

bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_set_audio_mixer_mask;
    // The mask keeps its bits in the cast to int; nothing here compares it with the number of
    // sources a board has.
    set_board(req, resp, sizeof in, kMixerMaskBoards,
              [&](const mixer_mask_row& row) { return row.fn(s_mcu, static_cast<int>(in.mask)); });
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kMixerMask); }

}  // namespace on_mcu_set_audio_mixer_mask

namespace on_mcu_set_audio_mixer_volume {

bool on_parse(req_t& req, resp_t&) { return parse_words(req, kMixerVolume, 2); }

bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_set_audio_mixer_volume;
    // Shares its table with the update command below; this one calls the row's single-source
    // function.
    set_board(req, resp, sizeof in, kMixerVolumeBoards, [&](const mixer_row& row) {
        return row.source(s_mcu, static_cast<int>(in.source), static_cast<int>(in.volume));
    });
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kMixerVolume); }

}  // namespace on_mcu_set_audio_mixer_volume

namespace on_mcu_update_audio_mixer_volume {

// Sources beyond those given get volume 0: the board writes all of its
// sources in one transfer.
bool on_parse(req_t& req, resp_t&) {
    auto& in = req.u.mcu_update_audio_mixer_volume;
    // The header is filled by hand here, since the volumes go out as bytes and not through
    // parse_words.
    req.h.id = kMixerVolumes;
    req.h.payload_size = sizeof in;
    // Has to come before parse_bytes, which fills just the volumes that were given: for 10 20 30
    // the sources after the third keep this 0.
    memset(&in, 0, sizeof in);
    // The program name and the command take the first two arguments, so g_argc 5 means three
    // volumes, and parsing starts at argument 2.
    const int count = g_argc - 2;
    // Checked before parse_bytes runs, as that call is passed neither the count nor the limit.
    if (count < 1 || count > kMostMixerVolumes) return false;
    return parse_bytes(2, in.volume);
}

bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_update_audio_mixer_volume;
    // The record goes to the board whole, so a source the user left out is set to 0 and does not
    // keep its old volume.
    set_board(req, resp, sizeof in, kMixerVolumeBoards, [&](const mixer_row& row) { return row.all(s_mcu, in); });
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kMixerVolumes); }

}  // namespace on_mcu_update_audio_mixer_volume

namespace on_mcu_set_fpga_volume {

// The client always wants the answer.
bool on_parse(req_t& req, resp_t&) {
    auto& in = req.u.mcu_set_fpga_volume;
    // Leaves no_response at 0, as the command line has no word for it. Clearing after parse_words
    // would wipe the channel and volume.
    memset(&in, 0, sizeof in);
    if (!parse_words(req, kFPGAVolume, 2)) return false;
    // Set after parse_words so that this size stands: the whole record is sent, no_response
    // included, and not just the two parsed words.
    req.h.payload_size = sizeof in;
    return true;
}

bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_set_fpga_volume;
    // The last argument replaces the usual report for a board without a row with the FPGA
    // commands' own.
    set_board(req, resp, sizeof in, kFPGAVolumeBoards,
              [&](const fpga_volume_row& row) {
                  return row.fn(s_mcu, static_cast<int>(in.channel), static_cast<int>(in.volume));
              },
              fpga_board_unexpected);
    // no_response lies behind the two words, so it is read only when the payload reaches that far;
    // a shorter request gets its answer as usual. The id is cleared after set_board, which has
    // worked on resp by then.
    if (req.h.payload_size >= sizeof in && in.no_response) resp.h.id = 0;
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kFPGAVolume); }

}  // namespace on_mcu_set_fpga_volume

namespace on_mcu_get_fpga_volume_detect {

bool on_parse(req_t& req, resp_t&) { return parse_words(req, kFPGAVolumeDetect, 1); }

// No status: a failed reading leaves 0 where the board stored nothing.
bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_get_fpga_volume_detect;
    auto& out = resp.u.mcu_get_fpga_volume_detect;
    answer(req, resp, sizeof out);
    // Zeroed before the first return, so a request that is too short and a board without a row
    // also answer 0, 0.
    out.volume[0] = out.volume[1] = 0;
    if (!carries(req, sizeof in)) return true;
    // The function's result is dropped, so the client cannot tell a failed reading from a real 0.
    if (const auto* row = find_board(kFPGAVolumeDetectBoards))
        row->fn(s_mcu, static_cast<int>(in.channel), out.volume);
    else
        fpga_board_unexpected();
    return true;
}

bool on_resp(req_t&, resp_t& resp) {
    // The values are read only once the answer is known to belong to this command.
    if (!answers(resp, kFPGAVolumeDetect)) return false;
    const auto& out = resp.u.mcu_get_fpga_volume_detect;
    __log_print_info("volume = (%d, %d)", out.volume[0], out.volume[1]);
    return true;
}

}  // namespace on_mcu_get_fpga_volume_detect

namespace on_mcu_set_noise_gate {

// The answer's 12 bytes carry nothing.
const uint32_t kAnswerSize = 12;

// The three words are channel, level and mode, in that order.
bool on_parse(req_t& req, resp_t&) { return parse_words(req, kNoiseGate, 3); }

// Answers the same on success, failure and a board without a noise gate; the
// board's failures are told only in the daemon's log.
bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_set_noise_gate;
    answer(req, resp, kAnswerSize);
    // Cleared before the payload check, so that whichever way this returns, the answer carries
    // zeros and not leftover bytes of the buffer.
    memset(resp.u.raw, 0, kAnswerSize);
    // A request too short for its three words is answered but never reaches the board.
    if (!carries(req, sizeof in)) return true;
    if (const auto* row = find_board(kNoiseGateBoards))
        row->fn(s_mcu, static_cast<int>(in.channel), static_cast<int>(in.level), static_cast<int>(in.mode));
    else
        no_board_function();
    return true;
}

// There is no status to print, so a true result means that the answer arrived, not that the gate
// was set.
bool on_resp(req_t&, resp_t& resp) { return answers(resp, kNoiseGate); }

}  // namespace on_mcu_set_noise_gate

}  // namespace __rigman_detail__

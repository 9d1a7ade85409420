/*
 * Parses, executes and prints the audio commands. On the client, on_parse turns the arguments into
 * the request record and on_resp checks the answer's id. In the daemon, on_req looks the running
 * board up in the table for that command and calls the package function with the shared s_mcu. The
 * board's outcome does not change the return value: every executor here returns true, so a refused
 * or unsupported command does not close the connection. Boards are supported command by command,
 * so a new board needs a row in each table whose function it has.
 */
#include "audio_commands.h"

#include <cstring>

#include "board_codes.h"
#include "DUNE.h"
#include "HI3531ASOC_MCU.h"
#include "PEBBLE.h"
#include "WREN4AIO_V10.h"
#include "BASALT.h"
#include "LYNX.h"
#include "WREN4HDMI.h"
#include "WREN4KOI.h"
#include "WREN8.h"
#include "WREN1HDMI.h"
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
namespace dune = _wren1dune_v10_detail_;
namespace mini = _wren2mini_v10_detail_;
namespace pebble = _wren1pebble2_v10_detail_;
namespace aio = _wren4aio_v10_detail_;
namespace koi = _wren4koi_detail_;
namespace koi12 = _wren4koi_v12_detail_;
namespace koi20 = _wren4koi_v20_detail_;
namespace wren8v12 = _wren8_v12_detail_;
namespace sdi12 = _wren4sdi_v12_detail_;
namespace sdi13 = _wren4sdi_v13_detail_;
namespace sdi14 = _wren4sdi_v14_detail_;
namespace sdi14b = _wren4sdi_v14b_detail_;
namespace hdmi1v20 = _wren1hdmi2_v20_detail_;

// These ids must equal those in kRows: on_parse puts one in the request, the table finds the
// executor by it, and on_resp checks the answer against it.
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
// Each pair of Record and Set makes a separate plain function, so packages with record types of
// their own fit in one table of word_pair_fn. The cost is the narrow second member: a value of 300
// arrives as 44, that is 300 - 256.
template <typename Record, bool (*Set)(HI3531ASOC_MCU&, const Record&)>
bool as_record(HI3531ASOC_MCU& mcu, uint32_t first, uint32_t second) {
    // The braces fill the record by position, so Record must declare its int first and its byte
    // second. A first word of 0xFFFFFFFF becomes -1.
    return Set(mcu, Record{static_cast<int32_t>(first), static_cast<uint8_t>(second)});
}

// A package setter that takes two ints: both words whole.
template <bool (*Set)(HI3531ASOC_MCU&, int, int)>
bool as_ints(HI3531ASOC_MCU& mcu, uint32_t first, uint32_t second) {
    // Nothing is cut here: 300 reaches the setter as 300, where as_record would pass 44. The same
    // command can therefore act differently on two boards for values above 255.
    return Set(mcu, static_cast<int>(first), static_cast<int>(second));
}

// The adapter in each row must match the package's setter: as_record where it takes a
// SET_MIC_INPUT_IN, as_ints where it takes two ints. The rows marked as refusing still let the
// lookup succeed, so the package's own result counts rather than the path for a board without the
// function.
const board_fn<word_pair_fn> kMICInputBoards[] = {
    {boards::WREN4HDMI_V13, as_record<v13::SET_MIC_INPUT_IN, v13::SetMICInput>},
    {boards::WREN4HDMI_V14, as_record<v14::SET_MIC_INPUT_IN, v14::SetMICInput>},
    {boards::WREN1DUNE_V10, as_ints<dune::SetAudioInput>},
    {boards::WREN2MINI_V10, as_ints<mini::SetAudioInput>},
    {boards::WREN1PEBBLE2_V10, as_ints<pebble::SetAudioInput>},
    {boards::WREN4AIO_V10, as_ints<aio::SetAudioInput>},
    {boards::WREN4KOI, as_record<koi::SET_MIC_INPUT_IN, koi::SetMICInput>},  // refuses
    {boards::WREN4KOI_V12, as_record<koi12::SET_MIC_INPUT_IN, koi12::SetMICInput>},  // refuses
    {boards::WREN4KOI_V20, as_record<koi20::SET_MIC_INPUT_IN, koi20::SetMICInput>},
    // WREN4SDI and WREN1HDMI lines.
    {boards::WREN4SDI_V14, as_record<sdi14::SET_MIC_INPUT_IN, sdi14::SetMICInput>},
    {boards::WREN4SDI_V14B, as_record<sdi14b::SET_MIC_INPUT_IN, sdi14b::SetMICInput>},
    {boards::WREN1HDMI2_V20, as_record<hdmi1v20::SET_MIC_INPUT_IN, hdmi1v20::SetMICInput>},
};

// Lists boards that the microphone table lacks, among them WREN4HDMI_V12, LYNX40 and WREN8_V12. A
// board found here therefore need not accept the microphone command.
const board_fn<word_pair_fn> kVolumeBoards[] = {
    {boards::WREN4HDMI_V12, as_record<v12::SET_VOLUME_IN, v12::SetVolume>},
    {boards::WREN4HDMI_V13, as_record<v13::SET_VOLUME_IN, v13::SetVolume>},
    {boards::WREN4HDMI_V14, as_record<v14::SET_VOLUME_IN, v14::SetVolume>},
    {boards::WREN1DUNE_V10, as_ints<dune::SetVolume>},
    {boards::WREN2MINI_V10, as_ints<mini::SetVolume>},
    {boards::WREN1PEBBLE2_V10, as_ints<pebble::SetVolume>},
    {boards::WREN4AIO_V10, as_ints<aio::SetVolume>},
    {boards::LYNX40, as_record<_lynx40_detail_::SET_VOLUME_IN, _lynx40_detail_::SetVolume>},
    {boards::LYNX40_V14, as_record<_lynx40_v14_detail_::SET_VOLUME_IN, _lynx40_v14_detail_::SetVolume>},
    {boards::LYNX45_V10, as_record<_lynx45_v10_detail_::SET_VOLUME_IN, _lynx45_v10_detail_::SetVolume>},
    {boards::OTTER50_V10, as_record<_otter50_v10_detail_::SET_VOLUME_IN, _otter50_v10_detail_::SetVolume>},
    {boards::WREN4KOI, as_record<koi::SET_VOLUME_IN, koi::SetVolume>},
    {boards::WREN4KOI_V12, as_record<koi12::SET_VOLUME_IN, koi12::SetVolume>},
    {boards::WREN4KOI_V20, as_record<koi20::SET_VOLUME_IN, koi20::SetVolume>},
    {boards::WREN8_V12, as_record<wren8v12::SET_VOLUME_IN, wren8v12::SetVolume>},
    // WREN4SDI and WREN1HDMI lines.
    {boards::WREN4SDI_V12, as_record<sdi12::SET_VOLUME_IN, sdi12::SetVolume>},
    {boards::WREN4SDI_V13, as_record<sdi13::SET_VOLUME_IN, sdi13::SetVolume>},
    {boards::WREN4SDI_V14, as_record<sdi14::SET_VOLUME_IN, sdi14::SetVolume>},
    {boards::WREN4SDI_V14B, as_record<sdi14b::SET_VOLUME_IN, sdi14b::SetVolume>},
    {boards::WREN1HDMI2_V20, as_record<hdmi1v20::SET_VOLUME_IN, hdmi1v20::SetVolume>},
};

// A mask is one int, so the package functions fit the pointer type directly and need no adapter.
// Their signatures must match it exactly, since function pointers do not convert.
typedef board_fn<bool (*)(HI3531ASOC_MCU&, int)> mixer_mask_row;
const mixer_mask_row kMixerMaskBoards[] = {
    {boards::WREN4HDMI_V12, v12::SetAudioMixerMask},
    {boards::WREN4HDMI_V13, v13::SetAudioMixerMask},
    {boards::WREN4HDMI_V14, v14::SetAudioMixerMask},
    {boards::WREN4AIO_V10, aio::SetAudioMixerMask},
    // WREN4SDI line.
    {boards::WREN4SDI_V12, sdi12::SetAudioMixerMask},
    {boards::WREN4SDI_V13, sdi13::SetAudioMixerMask},
    {boards::WREN4SDI_V14, sdi14::SetAudioMixerMask},
    {boards::WREN4SDI_V14B, sdi14b::SetAudioMixerMask},
};

// One source's volume (0x114) and every source's (0x115).
struct mixer_row {
    // Bears the same name as the code in board_row, whose rows go through find_board too.
    uint32_t board;
    // Kept beside all in one row, so both mixer volume commands serve the same set of boards.
    bool (*source)(HI3531ASOC_MCU&, int source, int volume);
    bool (*all)(HI3531ASOC_MCU&, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE&);
};
// Each row names the same function twice on purpose. The name is overloaded, and the type of the
// member being filled picks the version: two ints for source, the whole record for all. This set
// differs from the mask's: WREN4HDMI_V12 has a mask but no volumes, WREN4KOI has volumes but no
// mask.
const mixer_row kMixerVolumeBoards[] = {
    {boards::WREN4HDMI_V13, v13::SetAudioMixerSourceVolume, v13::SetAudioMixerSourceVolume},
    {boards::WREN4HDMI_V14, v14::SetAudioMixerSourceVolume, v14::SetAudioMixerSourceVolume},
    {boards::WREN4AIO_V10, aio::SetAudioMixerSourceVolume, aio::SetAudioMixerSourceVolume},
    {boards::WREN4KOI, koi::SetAudioMixerSourceVolume, koi::SetAudioMixerSourceVolume},
    {boards::WREN4KOI_V12, koi12::SetAudioMixerSourceVolume, koi12::SetAudioMixerSourceVolume},
    {boards::WREN4KOI_V20, koi20::SetAudioMixerSourceVolume, koi20::SetAudioMixerSourceVolume},
    {boards::WREN8_V12, wren8v12::SetAudioMixerSourceVolume, wren8v12::SetAudioMixerSourceVolume},
    // WREN4SDI line.
    {boards::WREN4SDI_V13, sdi13::SetAudioMixerSourceVolume, sdi13::SetAudioMixerSourceVolume},
    {boards::WREN4SDI_V14, sdi14::SetAudioMixerSourceVolume, sdi14::SetAudioMixerSourceVolume},
    {boards::WREN4SDI_V14B, sdi14b::SetAudioMixerSourceVolume, sdi14b::SetAudioMixerSourceVolume},
};

// These functions take plain ints, so the volume is not narrowed to a byte on the way as it is in
// as_record.
typedef board_fn<bool (*)(HI3531ASOC_MCU&, int channel, int volume)> fpga_volume_row;
const fpga_volume_row kFPGAVolumeBoards[] = {
    {boards::WREN4HDMI_V14, v14::SetFPGAVolume},
    {boards::WREN1DUNE_V10, dune::SetFPGAVolume},
    {boards::WREN2MINI_V10, mini::SetFPGAVolume},
    {boards::WREN1PEBBLE2_V10, pebble::SetFPGAVolume},
    {boards::WREN4AIO_V10, aio::SetFPGAVolume},
    {boards::BASALTB_V11, _basaltb_v11_detail_::SetFPGAVolume},
    {boards::LYNX45_V10, _lynx45_v10_detail_::SetFPGAVolume},
    {boards::OTTER50_V10, _otter50_v10_detail_::SetFPGAVolume},
    {boards::WREN4KOI, koi::SetFPGAVolume},
    {boards::WREN4KOI_V12, koi12::SetFPGAVolume},
    {boards::WREN4KOI_V20, koi20::SetFPGAVolume},
};

// out points at the answer's own volume array, of which the client prints two elements. LYNX45_V10
// and OTTER50_V10 can set the FPGA volume but have no row here, so for them the reading stays at
// 0.
const board_fn<bool (*)(HI3531ASOC_MCU&, int channel, int* out)> kFPGAVolumeDetectBoards[] = {
    {boards::WREN4HDMI_V14, v14::GetFPGAVolumeDetect},
    {boards::WREN1DUNE_V10, dune::GetFPGAVolumeDetect},
    {boards::WREN2MINI_V10, mini::GetFPGAVolumeDetect},
    {boards::WREN1PEBBLE2_V10, pebble::GetFPGAVolumeDetect},
    {boards::WREN4AIO_V10, aio::GetFPGAVolumeDetect},
    {boards::BASALTB_V11, _basaltb_v11_detail_::GetFPGAVolumeDetect},
    {boards::WREN4KOI, koi::GetFPGAVolumeDetect},
    {boards::WREN4KOI_V12, koi12::GetFPGAVolumeDetect},
    {boards::WREN4KOI_V20, koi20::GetFPGAVolumeDetect},
};

// With a single row, the noise gate command takes the path for a missing function on all other
// boards.
const board_fn<bool (*)(HI3531ASOC_MCU&, int channel, int level, int mode)> kNoiseGateBoards[] = {
    {boards::WREN4HDMI_V14, v14::SetNoiseGate},
};

// The FPGA commands' own line for a board without the function.
void fpga_board_unexpected() {
    // kExecutor stands where other messages put __FUNCTION__, which here would name this helper.
    // __LINE__ is this line for both commands that call it, so it does not tell them apart.
    __log_print_error("%s(%d): unexpected value, TARN_BOARD_TYPE=0x%08X", kExecutor, __LINE__, TARN_BOARD_TYPE);
}

}  // namespace

namespace on_mcu_set_mic_input {

// The 2 is the number of value words. It goes with only(4) in the command table: program name,
// option and two values.
bool on_parse(req_t& req, resp_t&) { return parse_words(req, kMICInput, 2); }

// Returns true whatever the setter says, because false would close the connection. The outcome is
// left to set_board, which has the answer in hand.
bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_set_mic_input;
    // sizeof in gives set_board the size of the record this command needs. The lambda adapts the
    // row type to the call, and its reference to in is good because req outlives set_board.
    set_board(req, resp, sizeof in, kMICInputBoards,
              [&](const board_fn<word_pair_fn>& row) { return row.fn(s_mcu, in.channel, in.value); });
    return true;
}

// Must name the same id as on_parse, or the client would test the answer against another command.
bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kMICInput); }

}  // namespace on_mcu_set_mic_input

namespace on_mcu_set_volume {

bool on_parse(req_t& req, resp_t&) { return parse_words(req, kVolume, 2); }

// Follows the microphone command's path with its own table. Whether the volume goes through whole
// or as its low byte depends on the adapter in the board's row.
bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_set_volume;
    set_board(req, resp, sizeof in, kVolumeBoards,
              [&](const board_fn<word_pair_fn>& row) { return row.fn(s_mcu, in.channel, in.volume); });
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kVolume); }

}  // namespace on_mcu_set_volume

namespace on_mcu_set_audio_mixer_mask {

// One word, matching only(3) in the command table.
bool on_parse(req_t& req, resp_t&) { return parse_words(req, kMixerMask, 1); }

bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_set_audio_mixer_mask;
    // The cast keeps the mask's bits: one with the top bit set arrives as a negative int, and the
    // package can still test its bits.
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
    // Picks the single-source function of the row. The source number is passed on unchecked by
    // this step, so its range is the package's concern.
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
    // The header is filled by hand because parse_bytes gets neither the request nor the command
    // id. The size is that of the full record, however few volumes were given.
    req.h.id = kMixerVolumes;
    req.h.payload_size = sizeof in;
    memset(&in, 0, sizeof in);
    // Takes off the program name and the option: an argc of 3 gives 1 volume, 17 gives 15. These
    // are the ends of span(3, 17) in the command table, and the two limits must be changed
    // together.
    const int count = g_argc - 2;
    if (count < 1 || count > kMostMixerVolumes) return false;
    // Index 2 is the first volume in g_argv. This must follow the memset, which would otherwise
    // wipe the parsed values.
    return parse_bytes(2, in.volume);
}

// Uses the table of the single-source command but the row's other function. No count travels with
// the record: after three volumes on the command line, the board gets those three followed by
// zeros and cannot tell an omitted source from one set to 0.
bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_update_audio_mixer_volume;
    set_board(req, resp, sizeof in, kMixerVolumeBoards, [&](const mixer_row& row) { return row.all(s_mcu, in); });
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kMixerVolumes); }

}  // namespace on_mcu_update_audio_mixer_volume

namespace on_mcu_set_fpga_volume {

// The client always wants the answer.
bool on_parse(req_t& req, resp_t&) {
    auto& in = req.u.mcu_set_fpga_volume;
    // Clears no_response, which the two parsed words do not cover. It has to come before
    // parse_words, or it would erase the channel and the volume.
    memset(&in, 0, sizeof in);
    if (!parse_words(req, kFPGAVolume, 2)) return false;
    // Set after parse_words so that the size covers the whole record. With a size of two words,
    // the daemon would not look at no_response.
    req.h.payload_size = sizeof in;
    return true;
}

bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_set_fpga_volume;
    // Hands set_board a handler of its own for a board without a row, so the FPGA wording is
    // logged there.
    set_board(req, resp, sizeof in, kFPGAVolumeBoards,
              [&](const fpga_volume_row& row) {
                  return row.fn(s_mcu, static_cast<int>(in.channel), static_cast<int>(in.volume));
              },
              fpga_board_unexpected);
    // The size is tested first because a request may carry only channel and volume; no_response is
    // then not part of what was sent. An id of 0 suppresses the answer and must be set after
    // set_board, which works on resp. The volume has been set by then, so only the reply is
    // dropped.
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
    // The answer is prepared and zeroed before the checks, so each early or failed path still
    // sends a complete pair.
    answer(req, resp, sizeof out);
    out.volume[0] = out.volume[1] = 0;
    // A request too short to hold a channel gets (0, 0), and the board is not asked.
    if (!carries(req, sizeof in)) return true;
    // The function's result is dropped, since the answer has no field for it. Values the board
    // stored before failing stay in the answer.
    if (const auto* row = find_board(kFPGAVolumeDetectBoards))
        row->fn(s_mcu, static_cast<int>(in.channel), out.volume);
    else
        fpga_board_unexpected();
    return true;
}

// False when the answer belongs to another command. A printed (0, 0) can mean silence, a failed
// reading or a board without the function; the last is told apart by the daemon's log.
bool on_resp(req_t&, resp_t& resp) {
    if (!answers(resp, kFPGAVolumeDetect)) return false;
    const auto& out = resp.u.mcu_get_fpga_volume_detect;
    __log_print_info("volume = (%d, %d)", out.volume[0], out.volume[1]);
    return true;
}

}  // namespace on_mcu_get_fpga_volume_detect

namespace on_mcu_set_noise_gate {

// The answer's 12 bytes carry nothing.
const uint32_t kAnswerSize = 12;

// Channel, level and mode make three words, which goes with only(5) in the command table.
bool on_parse(req_t& req, resp_t&) { return parse_words(req, kNoiseGate, 3); }

// Answers the same on success, failure and a board without a noise gate; the
// board's failures are told only in the daemon's log.
bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_set_noise_gate;
    answer(req, resp, kAnswerSize);
    // Clears the bytes that are about to be sent, so that nothing left over in resp goes out with
    // them.
    memset(resp.u.raw, 0, kAnswerSize);
    // Comes after the answer is ready, so a short request is answered like any other but does not
    // reach the board.
    if (!carries(req, sizeof in)) return true;
    if (const auto* row = find_board(kNoiseGateBoards))
        row->fn(s_mcu, static_cast<int>(in.channel), static_cast<int>(in.level), static_cast<int>(in.mode));
    else
        no_board_function();
    return true;
}

// Prints nothing: true says that the daemon answered this command, not that the noise gate was
// set.
bool on_resp(req_t&, resp_t& resp) { return answers(resp, kNoiseGate); }

}  // namespace on_mcu_set_noise_gate

}  // namespace __rigman_detail__

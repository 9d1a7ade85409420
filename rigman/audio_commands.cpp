#include "audio_commands.h"

#include <cstring>
#include <initializer_list>

#include "HI3531ASOC_MCU.h"
#include "WREN4HDMI.h"
#include "ZzUtils.h"
#include "board_lookup.h"
#include "s_mcu.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {

namespace {

namespace v12 = _wren4hdmi_v12_detail_;
namespace v13 = _wren4hdmi_v13_detail_;
namespace v14 = _wren4hdmi_v14_detail_;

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

// Board tables: the board code and the package function that serves it.
template <typename Fn>
struct board_fn {
    uint32_t board;
    Fn fn;
};

// A package setter that takes an argument record: the first word whole as
// the int, the low byte of the second as the byte.
typedef bool (*word_pair_fn)(HI3531ASOC_MCU&, uint32_t, uint32_t);
template <typename Record, bool (*Set)(HI3531ASOC_MCU&, const Record&)>
bool as_record(HI3531ASOC_MCU& mcu, uint32_t first, uint32_t second) {
    return Set(mcu, Record{static_cast<int32_t>(first), static_cast<uint8_t>(second)});
}

const board_fn<word_pair_fn> kMICInputBoards[] = {
    {0x0004E137, as_record<v13::SET_MIC_INPUT_IN, v13::SetMICInput>},
    {0x0004E138, as_record<v14::SET_MIC_INPUT_IN, v14::SetMICInput>},
};

const board_fn<word_pair_fn> kVolumeBoards[] = {
    {0x0004E136, as_record<v12::SET_VOLUME_IN, v12::SetVolume>},
    {0x0004E137, as_record<v13::SET_VOLUME_IN, v13::SetVolume>},
    {0x0004E138, as_record<v14::SET_VOLUME_IN, v14::SetVolume>},
};

const board_fn<bool (*)(HI3531ASOC_MCU&, int)> kMixerMaskBoards[] = {
    {0x0004E136, v12::SetAudioMixerMask},
    {0x0004E137, v13::SetAudioMixerMask},
    {0x0004E138, v14::SetAudioMixerMask},
};

// One source's volume (0x114) and every source's (0x115).
struct mixer_row {
    uint32_t board;
    bool (*source)(HI3531ASOC_MCU&, int source, int volume);
    bool (*all)(HI3531ASOC_MCU&, const TARN_PROPERTY_AUDIO_MIXER_SOURCE_VOLUME_VALUE&);
};
const mixer_row kMixerVolumeBoards[] = {
    {0x0004E137, v13::SetAudioMixerSourceVolume, v13::SetAudioMixerSourceVolume},
    {0x0004E138, v14::SetAudioMixerSourceVolume, v14::SetAudioMixerSourceVolume},
};

const board_fn<bool (*)(HI3531ASOC_MCU&, int channel, int volume)> kFPGAVolumeBoards[] = {
    {0x0004E138, v14::SetFPGAVolume},
};

const board_fn<bool (*)(HI3531ASOC_MCU&, int channel, int* out)> kFPGAVolumeDetectBoards[] = {
    {0x0004E138, v14::GetFPGAVolumeDetect},
};

const board_fn<bool (*)(HI3531ASOC_MCU&, int channel, int level, int mode)> kNoiseGateBoards[] = {
    {0x0004E138, v14::SetNoiseGate},
};

// Client side.

// argv[index] as a number; a failure names the argument.
bool parse_word(int index, uint32_t& word, const char* where) {
    if (index >= g_argc) return false;
    if (ZzUtils::StrToNumber(g_argv[index], &word)) return true;
    __log_print_error("%s(%d): failed to parse %s to number", where, __LINE__, g_argv[index]);
    return false;
}

// The header, then argv[2], argv[3], ... into words in order, up to the first failure.
bool parse_request(req_t& req, uint32_t id, size_t payload_size, std::initializer_list<uint32_t*> words,
                   const char* where) {
    req.h.id = id;
    req.h.payload_size = static_cast<uint32_t>(payload_size);
    int index = 2;
    for (uint32_t* word : words)
        if (!parse_word(index++, *word, where)) return false;
    return true;
}

bool expect_answer(const resp_t& resp, uint32_t request, const char* where) {
    if (resp.h.id == resp_id(request)) return true;
    __log_print_error("%s(%d), resp.h.id = 0x%X, unexpected value", where, __LINE__, resp.h.id);
    return false;
}

bool print_flags(const resp_t& resp, uint32_t request, const char* where) {
    if (!expect_answer(resp, request, where)) return false;
    __log_print_info("flags = %d", resp.u.flags);
    return true;
}

// Daemon side.

// Only the payload_size bytes that came with the request are its own.
bool has_payload(const req_t& req, size_t need, const char* where) {
    if (req.h.payload_size >= need) return true;
    __log_print_error("%s(%d): req.h.payload_size = %u, unexpected value", where, __LINE__, req.h.payload_size);
    return false;
}

void board_unexpected(const char* where) {
    __log_print_error("%s(%d): TARN_BOARD_TYPE = 0x%08X, unexpected value", where, __LINE__, TARN_BOARD_TYPE);
}

void fpga_board_unexpected(const char* where) {
    __log_print_error("%s(%d): unexpected value, TARN_BOARD_TYPE=0x%08X", where, __LINE__, TARN_BOARD_TYPE);
}

// The setters' answer: flags stays -1 unless the board's function succeeds.
// The connection stays open whatever happens.
template <typename Row, size_t N, typename Call>
bool run_setter(const req_t& req, resp_t& resp, size_t need, const Row (&rows)[N], void (*unexpected)(const char*),
                Call call, const char* where) {
    resp.h.id = resp_id(req.h.id);
    resp.h.payload_size = sizeof resp.u.flags;
    resp.u.flags = -1;
    if (!has_payload(req, need, where)) return true;
    const Row* row = find_board(rows);
    if (!row)
        unexpected(where);
    else if (call(*row))
        resp.u.flags = 0;
    return true;
}

}  // namespace

namespace on_mcu_set_mic_input {

bool on_parse(req_t& req, resp_t&) {
    auto& in = req.u.mcu_set_mic_input;
    return parse_request(req, kMICInput, sizeof in, {&in.channel, &in.value}, __FUNCTION__);
}

bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_set_mic_input;
    return run_setter(req, resp, sizeof in, kMICInputBoards, board_unexpected,
                      [&](const auto& row) { return row.fn(s_mcu, in.channel, in.value); }, __FUNCTION__);
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kMICInput, __FUNCTION__); }

}  // namespace on_mcu_set_mic_input

namespace on_mcu_set_volume {

bool on_parse(req_t& req, resp_t&) {
    auto& in = req.u.mcu_set_volume;
    return parse_request(req, kVolume, sizeof in, {&in.channel, &in.volume}, __FUNCTION__);
}

bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_set_volume;
    return run_setter(req, resp, sizeof in, kVolumeBoards, board_unexpected,
                      [&](const auto& row) { return row.fn(s_mcu, in.channel, in.volume); }, __FUNCTION__);
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kVolume, __FUNCTION__); }

}  // namespace on_mcu_set_volume

namespace on_mcu_set_audio_mixer_mask {

bool on_parse(req_t& req, resp_t&) {
    auto& in = req.u.mcu_set_audio_mixer_mask;
    return parse_request(req, kMixerMask, sizeof in, {&in.mask}, __FUNCTION__);
}

bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_set_audio_mixer_mask;
    return run_setter(req, resp, sizeof in, kMixerMaskBoards, board_unexpected,
                      [&](const auto& row) { return row.fn(s_mcu, static_cast<int>(in.mask)); }, __FUNCTION__);
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kMixerMask, __FUNCTION__); }

}  // namespace on_mcu_set_audio_mixer_mask

namespace on_mcu_set_audio_mixer_volume {

bool on_parse(req_t& req, resp_t&) {
    auto& in = req.u.mcu_set_audio_mixer_volume;
    return parse_request(req, kMixerVolume, sizeof in, {&in.source, &in.volume}, __FUNCTION__);
}

bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_set_audio_mixer_volume;
    return run_setter(req, resp, sizeof in, kMixerVolumeBoards, board_unexpected,
                      [&](const auto& row) {
                          return row.source(s_mcu, static_cast<int>(in.source), static_cast<int>(in.volume));
                      },
                      __FUNCTION__);
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kMixerVolume, __FUNCTION__); }

}  // namespace on_mcu_set_audio_mixer_volume

namespace on_mcu_update_audio_mixer_volume {

// Sources beyond those given get volume 0: the board writes all of its
// sources in one transfer.
bool on_parse(req_t& req, resp_t&) {
    auto& in = req.u.mcu_update_audio_mixer_volume;
    req.h.id = kMixerVolumes;
    req.h.payload_size = sizeof in;
    memset(&in, 0, sizeof in);
    const int count = g_argc - 2;
    if (count < 1 || count > kMostMixerVolumes) return false;
    for (int k = 0; k < count; ++k) {
        uint32_t volume;
        if (!parse_word(2 + k, volume, __FUNCTION__)) return false;
        in.volume[k] = static_cast<uint8_t>(volume);
    }
    return true;
}

bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_update_audio_mixer_volume;
    return run_setter(req, resp, sizeof in, kMixerVolumeBoards, board_unexpected,
                      [&](const auto& row) { return row.all(s_mcu, in); }, __FUNCTION__);
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kMixerVolumes, __FUNCTION__); }

}  // namespace on_mcu_update_audio_mixer_volume

namespace on_mcu_set_fpga_volume {

bool on_parse(req_t& req, resp_t&) {
    auto& in = req.u.mcu_set_fpga_volume;
    memset(&in, 0, sizeof in);  // the client always wants the answer
    return parse_request(req, kFPGAVolume, sizeof in, {&in.channel, &in.volume}, __FUNCTION__);
}

bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_set_fpga_volume;
    run_setter(req, resp, sizeof in, kFPGAVolumeBoards, fpga_board_unexpected,
               [&](const auto& row) {
                   return row.fn(s_mcu, static_cast<int>(in.channel), static_cast<int>(in.volume));
               },
               __FUNCTION__);
    if (req.h.payload_size >= sizeof in && in.no_response) resp.h.id = 0;
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kFPGAVolume, __FUNCTION__); }

}  // namespace on_mcu_set_fpga_volume

namespace on_mcu_get_fpga_volume_detect {

bool on_parse(req_t& req, resp_t&) {
    auto& in = req.u.mcu_get_fpga_volume_detect;
    return parse_request(req, kFPGAVolumeDetect, sizeof in, {&in.channel}, __FUNCTION__);
}

// No status: a failed reading leaves 0 where the board stored nothing.
bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_get_fpga_volume_detect;
    auto& out = resp.u.mcu_get_fpga_volume_detect;
    resp.h.id = resp_id(req.h.id);
    resp.h.payload_size = sizeof out;
    out.volume[0] = out.volume[1] = 0;
    if (!has_payload(req, sizeof in, __FUNCTION__)) return true;
    if (const auto* row = find_board(kFPGAVolumeDetectBoards))
        row->fn(s_mcu, static_cast<int>(in.channel), out.volume);
    else
        fpga_board_unexpected(__FUNCTION__);
    return true;
}

bool on_resp(req_t&, resp_t& resp) {
    if (!expect_answer(resp, kFPGAVolumeDetect, __FUNCTION__)) return false;
    const auto& out = resp.u.mcu_get_fpga_volume_detect;
    __log_print_info("volume = (%d, %d)", out.volume[0], out.volume[1]);
    return true;
}

}  // namespace on_mcu_get_fpga_volume_detect

namespace on_mcu_set_noise_gate {

// The answer's 12 bytes carry nothing.
const uint32_t kAnswerSize = 12;

bool on_parse(req_t& req, resp_t&) {
    auto& in = req.u.mcu_set_noise_gate;
    return parse_request(req, kNoiseGate, sizeof in, {&in.channel, &in.level, &in.mode}, __FUNCTION__);
}

// Answers the same on success, failure and a board without a noise gate; the
// board's failures are told only in the daemon's log.
bool on_req(req_t& req, resp_t& resp) {
    const auto& in = req.u.mcu_set_noise_gate;
    resp.h.id = resp_id(req.h.id);
    resp.h.payload_size = kAnswerSize;
    memset(resp.u.raw, 0, kAnswerSize);
    if (!has_payload(req, sizeof in, __FUNCTION__)) return true;
    if (const auto* row = find_board(kNoiseGateBoards))
        row->fn(s_mcu, static_cast<int>(in.channel), static_cast<int>(in.level), static_cast<int>(in.mode));
    else
        board_unexpected(__FUNCTION__);
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return expect_answer(resp, kNoiseGate, __FUNCTION__); }

}  // namespace on_mcu_set_noise_gate

}  // namespace __rigman_detail__

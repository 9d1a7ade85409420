/*
 * Carries each video command through three stages: on_parse builds the request from the command
 * line, on_req executes it on the board, and on_resp checks and prints the answer. Executors find
 * the board's row in a constant table and call its function pointers, which work through the
 * shared s_mcu except for the decoder registers. Most hand set_board a callback that receives the
 * row. The register read and the OLED commands look the row up themselves, because their answers
 * are not plain flags. A board is added to a command by adding a table row.
 */
#include "video_commands.h"

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstring>

#include "board_codes.h"
#include "DUNE.h"
#include "HI3531ASOC_MCU.h"
#include "PEBBLE.h"
#include "TARNBoardInfo.h"
#include "WREN4AIO_V10.h"
#include "BASALT.h"
#include "LYNX.h"
#include "WREN4HDMI.h"
#include "WREN8TVI_V10.h"
#include "WREN2.h"
#include "WREN4KOI.h"
#include "WREN8.h"
#include "WREN4SDI.h"
#include "board_command.h"
#include "s_mcu.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {

namespace {

// Each id ties the stages of one command together: on_parse puts it into the request and on_resp
// expects the answer that belongs to it.
const uint32_t kSDIVOFPS = 0x10E;
const uint32_t kAnalogVideoShift = 0x10F;
const uint32_t kVideoInput = 0x110;
const uint32_t kVideoProcAmp = 0x116;
const uint32_t kRegRead = 0x11C;
const uint32_t kRegWrite = 0x11D;
const uint32_t kVideoOutMode = 0x121;
const uint32_t kOledSet = 0x50A;
const uint32_t kOledGet = 0x50B;

// The OLED property's data area, and so the most bytes one request moves.
const uint32_t kOledBytes = sizeof(oled_property_t::data);
// The property's words: index, channel, byte count.
const uint32_t kOledWords = offsetof(oled_property_t, data);

// A null function: the board refuses the command.
typedef board_fn<bool (*)(HI3531ASOC_MCU& mcu, int fps)> SDIVOFPSRow;

// A board listed with a null function still has a row, so on_req has to test the pointer before
// calling it.
const SDIVOFPSRow kSDIVOFPSBoards[] = {
    {boards::WREN4HDMI_V12, _wren4hdmi_v12_detail_::SetSDIVOFPS},
    {boards::WREN4HDMI_V13, _wren4hdmi_v13_detail_::SetSDIVOFPS},
    {boards::WREN4HDMI_V14, _wren4hdmi_v14_detail_::SetSDIVOFPS},
    {boards::WREN4KOI, _wren4koi_detail_::SetSDIVOFPS},
    {boards::WREN4KOI_V12, nullptr},  // an output mode, no output rate
    {boards::WREN4AIO_V10, _wren4aio_v10_detail_::SetSDIVOFPS},
    {boards::WREN4KOI_V20, _wren4koi_v20_detail_::SetSDIVOFPS},
    {boards::WREN2_V10, _wren2_v10_detail_::SetSDIVOFPS},
    // WREN4SDI line.
    {boards::WREN4SDI_V12, _wren4sdi_v12_detail_::SetSDIVOFPS},
    {boards::WREN4SDI_V13, _wren4sdi_v13_detail_::SetSDIVOFPS},
    {boards::WREN4SDI_V14, _wren4sdi_v14_detail_::SetSDIVOFPS},
    {boards::WREN4SDI_V14B, _wren4sdi_v14b_detail_::SetSDIVOFPS},
};

typedef board_fn<bool (*)(HI3531ASOC_MCU& mcu, uint8_t type, int h, int v)> AnalogVideoShiftRow;

const AnalogVideoShiftRow kAnalogVideoShiftBoards[] = {
    {boards::WREN1DUNE_V10, _wren1dune_v10_detail_::SetAnalogVideoShift},
};

// A board takes the input and source as a record (the source's low byte), or
// as two ints.
struct VideoInputRow {
    uint32_t board;
    // Each row fills exactly one of the two pointers. on_req tests this one and otherwise calls
    // by_ints without a test, so a row must not leave both null.
    bool (*by_record)(HI3531ASOC_MCU& mcu, const _board_detail_::SET_VIDEO_INPUT_IN& in);
    bool (*by_ints)(HI3531ASOC_MCU& mcu, int input, int source);
};

const VideoInputRow kVideoInputBoards[] = {
    {boards::WREN1DUNE_V10, nullptr, _wren1dune_v10_detail_::SetVideoInput},
    {boards::WREN1PEBBLE2_V10, nullptr, _wren1pebble2_v10_detail_::SetVideoInput},
    {boards::WREN4AIO_V10, nullptr, _wren4aio_v10_detail_::SetVideoInput},
    {boards::LYNX40, _lynx40_detail_::SetVideoInput, nullptr},
    {boards::LYNX40_V14, _lynx40_v14_detail_::SetVideoInput, nullptr},
    {boards::LYNX45_V10, _lynx45_v10_detail_::SetVideoInput, nullptr},
    {boards::OTTER50_V10, _otter50_v10_detail_::SetVideoInput, nullptr},
    {boards::WREN8, _wren8_detail_::SetVideoInput, nullptr},
    {boards::WREN8_V11, _wren8_v11_detail_::SetVideoInput, nullptr},
    {boards::WREN8_V12, _wren8_v12_detail_::SetVideoInput, nullptr},
};

// All boards here take the same record, so unlike the video input table a row needs no choice
// between two forms.
typedef board_fn<bool (*)(HI3531ASOC_MCU& mcu, const _board_detail_::SET_VIDEO_PROC_AMP_IN& in)> VideoProcAmpRow;

const VideoProcAmpRow kVideoProcAmpBoards[] = {
    {boards::WREN4HDMI_V12, _wren4hdmi_v12_detail_::SetVideoProcAmp},
    {boards::WREN4HDMI_V13, _wren4hdmi_v13_detail_::SetVideoProcAmp},
    {boards::WREN4HDMI_V14, _wren4hdmi_v14_detail_::SetVideoProcAmp},
    {boards::WREN1DUNE_V10, _wren1dune_v10_detail_::SetVideoProcAmp},
    {boards::WREN2MINI_V10, _wren2mini_v10_detail_::SetVideoProcAmp},
    {boards::WREN1PEBBLE2_V10, _wren1pebble2_v10_detail_::SetVideoProcAmp},
    {boards::WREN4AIO_V10, _wren4aio_v10_detail_::SetVideoProcAmp},
    {boards::LYNX40, _lynx40_detail_::SetVideoProcAmp},
    {boards::LYNX40_V14, _lynx40_v14_detail_::SetVideoProcAmp},
    {boards::LYNX45_V10, _lynx45_v10_detail_::SetVideoProcAmp},
    {boards::OTTER50_V10, _otter50_v10_detail_::SetVideoProcAmp},
    {boards::BASALTA_V10, _basalta_v10_detail_::SetVideoProcAmp},
    {boards::BASALTB_V11, _basaltb_v11_detail_::SetVideoProcAmp},
    {boards::CORALNDIPOES_V11, _coralndipoes_v11_detail_::SetVideoProcAmp},
    {boards::WREN4KOI, _wren4koi_detail_::SetVideoProcAmp},
    {boards::WREN4KOI_V12, _wren4koi_v12_detail_::SetVideoProcAmp},
    {boards::WREN4KOI_V20, _wren4koi_v20_detail_::SetVideoProcAmp},
    {boards::WREN8_V12, _wren8_v12_detail_::SetVideoProcAmp},
};

// A board sets a mode code, or the output's format: width, height, rate and scan type.
struct VideoOutModeRow {
    uint32_t board;
    // As with the video input, one pointer per row is set, and on_req calls by_format untested
    // when this one is null.
    bool (*by_mode)(HI3531ASOC_MCU& mcu, int mode);
    bool (*by_format)(HI3531ASOC_MCU& mcu, int width, int height, int fps, int scan_type);
};

const VideoOutModeRow kVideoOutModeBoards[] = {
    {boards::WREN4HDMI_V14, _wren4hdmi_v14_detail_::SetVideoOutMode, nullptr},
    {boards::WREN4KOI_V12, nullptr, _wren4koi_v12_detail_::SetVideoOutMode},
    // WREN4SDI line.
    {boards::WREN4SDI_V14, _wren4sdi_v14_detail_::SetVideoOutMode, nullptr},
    {boards::WREN4SDI_V14B, _wren4sdi_v14b_detail_::SetVideoOutMode, nullptr},
};

// The TVI board's decoders, reached without the MCU.
struct DecoderRow {
    uint32_t board;
    bool (*read)(int chip, int channel, int reg, int* value);  // value stored only on success
    bool (*write)(int chip, int channel, int reg, int value);
};

// The register read and the register write share this table, and neither tests its pointer, so a
// row has to supply both functions.
const DecoderRow kDecoderBoards[] = {
    {boards::WREN8TVI_V10, _wren8tvi_v10_detail_::ReadReg, _wren8tvi_v10_detail_::WriteReg},
};

// The OLED panel: count data bytes written from, or read into, data.
struct OledRow {
    uint32_t board;
    bool (*set)(HI3531ASOC_MCU& mcu, int index, int channel, int count, uint8_t* data);
    // Here data is the request's own buffer, used as scratch space; on_req copies it to the answer
    // after a success.
    bool (*get)(HI3531ASOC_MCU& mcu, int index, int channel, int count, uint8_t* data);
};

const OledRow kOledBoards[] = {
    {boards::OTTER50_V10, _otter50_v10_detail_::SetOledProperty, _otter50_v10_detail_::GetOledProperty},
};

// Daemon: a property request whose words and data fit the property record.
bool oled_request_fits(const req_t& req) {
    const oled_property_t& property = req.u.xxx_oled_property;
    // The fixed words have to be there before count is looked at, since count is one of them.
    if (!carries(req, kOledWords)) return false;
    // This bound protects the copy into the answer and also the sum below. A count of 0xFFFFFFFF
    // would wrap kOledWords + count round to kOledWords - 1, and a request without its data would
    // pass.
    if (property.count > kOledBytes) {
        __log_print_error("%s(%d): req.u.xxx_oled_property.count = %u, unexpected value", kExecutor, __LINE__,
                          property.count);
        return false;
    }
    // A get request ends after its words, because its count says how many bytes are wanted, not
    // how many follow. A set request with count 5 has to carry kOledWords + 5 bytes.
    return req.h.id == kOledGet || carries(req, kOledWords + property.count);
}

}  // namespace

namespace on_mcu_sdi_vo_fps {

bool on_parse(req_t& req, resp_t&) { return parse_words(req, kSDIVOFPS, 1); }

bool on_req(req_t& req, resp_t& resp) {
    // Inside the lambda __FUNCTION__ would name the lambda's call operator, so the executor's name
    // is taken here for the message.
    const char* where = __FUNCTION__;
    set_board(req, resp, sizeof req.u.mcu_sdi_vo_fps, kSDIVOFPSBoards, [&](const SDIVOFPSRow& row) {
        if (!row.fn) {
            __log_print_error("%s(%d): TARN_BOARD_TYPE = 0x%08X, not support this funciton", where, __LINE__,
                              TARN_BOARD_TYPE);
            return false;
        }
        return row.fn(s_mcu, static_cast<int>(req.u.mcu_sdi_vo_fps.fps));
    });
    // True even when the board refuses or its function fails: the outcome goes into the answer,
    // and the connection stays open for further requests.
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kSDIVOFPS); }

}  // namespace on_mcu_sdi_vo_fps

namespace on_mcu_set_analog_video_shift {

bool on_parse(req_t& req, resp_t&) { return parse_words(req, kAnalogVideoShift, 3); }

bool on_req(req_t& req, resp_t& resp) {
    const auto& shift = req.u.mcu_set_analog_video_shift;
    set_board(req, resp, sizeof shift, kAnalogVideoShiftBoards, [&](const AnalogVideoShiftRow& row) {
        // Only the low byte of type reaches the board, so 0x101 arrives as 1. The shifts are
        // signed: a word of 0xFFFFFFFD arrives as -3.
        return row.fn(s_mcu, static_cast<uint8_t>(shift.type), static_cast<int>(shift.h), static_cast<int>(shift.v));
    });
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kAnalogVideoShift); }

}  // namespace on_mcu_set_analog_video_shift

namespace on_mcu_set_video_input {

bool on_parse(req_t& req, resp_t&) { return parse_words(req, kVideoInput, 2); }

bool on_req(req_t& req, resp_t& resp) {
    const auto& video = req.u.mcu_set_video_input;
    set_board(req, resp, sizeof video, kVideoInputBoards, [&](const VideoInputRow& row) {
        const int input = static_cast<int>(video.input);
        // The two forms differ for sources above 255: 0x101 reaches a record board as 1, but a
        // board that takes ints as 257.
        if (row.by_record) return row.by_record(s_mcu, {input, static_cast<uint8_t>(video.source)});
        return row.by_ints(s_mcu, input, static_cast<int>(video.source));
    });
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kVideoInput); }

}  // namespace on_mcu_set_video_input

namespace on_mcu_set_video_proc_amp {

bool on_parse(req_t& req, resp_t&) {
    // Argument 2 is the input, taken as a word; the adjustment values follow from argument 3 and
    // are stored as single bytes.
    if (!parse_words(req, kVideoProcAmp, 1) || !parse_bytes(3, req.u.mcu_set_video_proc_amp.value)) return false;
    // The size has to cover the value bytes as well as the input word, because on_req asks for the
    // whole record.
    req.h.payload_size = sizeof req.u.mcu_set_video_proc_amp;
    return true;
}

bool on_req(req_t& req, resp_t& resp) {
    const auto& procAmp = req.u.mcu_set_video_proc_amp;
    set_board(req, resp, sizeof procAmp, kVideoProcAmpBoards, [&](const VideoProcAmpRow& row) {
        _board_detail_::SET_VIDEO_PROC_AMP_IN in = {static_cast<int32_t>(procAmp.input), {}};
        // The length is that of the board record's array, so the request's array must never become
        // shorter than it.
        memcpy(in.value, procAmp.value, sizeof in.value);
        return row.fn(s_mcu, in);
    });
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kVideoProcAmp); }

}  // namespace on_mcu_set_video_proc_amp

namespace on_reg_read {

bool on_parse(req_t& req, resp_t&) { return parse_words(req, kRegRead, 3); }

bool on_req(req_t& req, resp_t& resp) {
    const auto& reg = req.u.reg_read;
    answer(req, resp, sizeof resp.u.reg_read);
    // Set before the first check, so that a short request, a board without decoders and a failed
    // read all answer -1. The row's read stores a value only on success and otherwise leaves this
    // one.
    resp.u.reg_read.value = -1;
    if (!carries(req, sizeof reg)) return true;
    // Looked up directly rather than through set_board, because this answer carries a register
    // value instead of flags.
    const DecoderRow* row = find_board(kDecoderBoards);
    if (!row)
        no_board_function();
    else if (!row->read(static_cast<int>(reg.chip), static_cast<int>(reg.channel), static_cast<int>(reg.reg),
                        &resp.u.reg_read.value))
        __log_print_error("%s(%d): ReadReg failed", __FUNCTION__, __LINE__);
    return true;
}

bool on_resp(req_t&, resp_t& resp) {
    if (!answers(resp, kRegRead)) return false;
    __log_print_info("value = %d", resp.u.reg_read.value);
    return true;
}

}  // namespace on_reg_read

namespace on_reg_write {

bool on_parse(req_t& req, resp_t&) { return parse_words(req, kRegWrite, 4); }

bool on_req(req_t& req, resp_t& resp) {
    const auto& reg = req.u.reg_write;
    // The same rows serve the register read; the fourth word of the request is the value to write.
    set_board(req, resp, sizeof reg, kDecoderBoards, [&](const DecoderRow& row) {
        return row.write(static_cast<int>(reg.chip), static_cast<int>(reg.channel), static_cast<int>(reg.reg),
                         static_cast<int>(reg.value));
    });
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kRegWrite); }

}  // namespace on_reg_write

namespace on_mcu_set_video_out_mode {

// Up to four numbers: mode, width, height, rate; missing ones are sent as 0,
// later ones are ignored. The mode goes again as the scan type.
bool on_parse(req_t& req, resp_t&) {
    auto& out = req.u.mcu_set_video_out_mode;
    // Cleared before the parse, which fills only as many words as were given; the rest then stay
    // 0.
    memset(&out, 0, sizeof out);
    // The first two arguments are the program and the option. With one number g_argc is 3 and one
    // word is parsed; with six numbers the limit of 4 applies.
    if (!parse_words(req, kVideoOutMode, std::min(g_argc - 2, 4))) return false;
    // The numbers 1 1920 1080 60 give mode 1, 1920 by 1080 at rate 60, and scan type 1. A board
    // that works by mode then uses only the first, while one that works by format uses the other
    // four.
    out.scan_type = out.mode;
    // The whole record is sent even when fewer numbers were typed, since on_req requires its full
    // size.
    req.h.payload_size = sizeof out;
    return true;
}

bool on_req(req_t& req, resp_t& resp) {
    const auto& out = req.u.mcu_set_video_out_mode;
    set_board(req, resp, sizeof out, kVideoOutModeBoards, [&](const VideoOutModeRow& row) {
        // Boards that take a mode ignore width, height and rate, so those may be left at 0 for
        // them.
        if (row.by_mode) return row.by_mode(s_mcu, static_cast<int>(out.mode));
        return row.by_format(s_mcu, static_cast<int>(out.width), static_cast<int>(out.height),
                             static_cast<int>(out.fps), static_cast<int>(out.scan_type));
    });
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kVideoOutMode); }

}  // namespace on_mcu_set_video_out_mode

namespace on_xxx_old_set_property {

bool on_parse(req_t& req, resp_t&) {
    auto& property = req.u.xxx_oled_property;
    // Two words only: the record's third word is the byte count, which is not typed but worked out
    // below. The data bytes begin at argument 4.
    if (!parse_words(req, kOledSet, 2) || !parse_bytes(4, property.data)) return false;
    // With an index, a channel and five data bytes g_argc is 9, so count is 5 and the payload is
    // kOledWords + 5, just what oled_request_fits demands.
    property.count = g_argc - 4;
    req.h.payload_size = kOledWords + property.count;
    return true;
}

bool on_req(req_t& req, resp_t& resp) {
    auto& property = req.u.xxx_oled_property;
    answer_flags(req, resp);
    // The answer takes the size of the property record rather than of the flags alone. It is set
    // after answer_flags so that this size is the one that stands.
    resp.h.payload_size = sizeof resp.u.xxx_oled_property;
    if (!oled_request_fits(req)) return true;
    const OledRow* row = find_board(kOledBoards);
    if (!row) {
        no_board_function();
        // False ends the connection once the answer is out, whereas a request that does not fit
        // returns true above and keeps it.
        return false;
    }
    // The flags become 0 only when the board's function succeeds; the other paths leave what
    // answer_flags put there.
    if (row->set(s_mcu, static_cast<int>(property.index), static_cast<int>(property.channel),
                 static_cast<int>(property.count), property.data))
        resp.u.flags = 0;
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return answers(resp, kOledSet); }

}  // namespace on_xxx_old_set_property

namespace on_xxx_old_get_property {

// More bytes than the answer holds are refused here already.
bool on_parse(req_t& req, resp_t&) {
    // Here the count is typed as the third word, and no data follows it.
    if (!parse_words(req, kOledGet, 3)) return false;
    if (req.u.xxx_oled_property.count <= kOledBytes) return true;
    __log_print_error("%s(%d): count = %u, unexpected value", __FUNCTION__, __LINE__, req.u.xxx_oled_property.count);
    return false;
}

bool on_req(req_t& req, resp_t& resp) {
    auto& property = req.u.xxx_oled_property;
    auto& out = resp.u.xxx_oled_property;
    answer(req, resp, sizeof out);
    // An answer that fails at any later step therefore shows no bytes, rather than a count without
    // data behind it.
    out.count = 0;
    if (!oled_request_fits(req)) return true;
    const OledRow* row = find_board(kOledBoards);
    if (!row) {
        no_board_function();
        return false;
    }
    // The bytes are read into the request's buffer and copied only after success, so a read that
    // breaks off halfway leaves nothing in the answer. oled_request_fits has already bounded count
    // by the size of the data area.
    if (row->get(s_mcu, static_cast<int>(property.index), static_cast<int>(property.channel),
                 static_cast<int>(property.count), property.data)) {
        memcpy(out.data, property.data, property.count);
        out.count = property.count;
    }
    return true;
}

// At most the data area's bytes, whatever count the answer claims.
bool on_resp(req_t&, resp_t& resp) {
    if (!answers(resp, kOledGet)) return false;
    const oled_property_t& answer = resp.u.xxx_oled_property;
    // Compared as signed numbers: a count of 0xFFFFFFFF becomes -1 and the loop prints nothing,
    // while one of 100000 is cut to kOledBytes.
    const int count = std::min(static_cast<int>(answer.count), static_cast<int>(kOledBytes));
    for (int i = 0; i < count; ++i) __log_print_info("[%d] = %d", i, answer.data[i]);
    return true;
}

}  // namespace on_xxx_old_get_property

}  // namespace __rigman_detail__

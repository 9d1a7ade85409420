/*
 * Sets LEDs, reads key bytes and hands LED, backlight and audio mixer records to the board's
 * microcontroller. Each request has a table that pairs board codes with that board's own function,
 * and the executor finds the row of the running board and calls it on the shared s_mcu. The two
 * mcu commands also have a working parser and printer for the command line, while the property
 * requests only have executors. The tables cover different sets of boards, so support for a new
 * board has to be added to each table it needs.
 */
#include "led_commands.h"

#include <algorithm>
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
#include "WREN1HDMI.h"
#include "WREN4SDI.h"
#include "WREN4_V11.h"
#include "board_command.h"
#include "s_mcu.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {

namespace {

const uint32_t kLed = 0x108;
const uint32_t kKeyStatus = 0x109;

// One LED through the board's own LED record: the values in order, the
// record's bytes past them 0.
template <typename Led, bool (*SetLED)(HI3531ASOC_MCU&, int, const Led&)>
bool set_led(HI3531ASOC_MCU& mcu, int index, const uint8_t* values, uint32_t count) {
    Led led = {};
    // The count comes from the request, but on_req has matched it to the board's row before this
    // runs. The minimum keeps the copy inside the record if the record is shorter than the count.
    memcpy(led.value, values, std::min<size_t>(count, sizeof led.value));
    return SetLED(mcu, index, led);
}

// The boards' LED records are different types, so their setters cannot share one pointer type.
// Each instance of set_led hides the record and the setter behind the same plain signature, which
// is what set points to.
struct LedRow {
    uint32_t board;
    uint32_t values;  // exactly this many values are taken
    bool (*set)(HI3531ASOC_MCU& mcu, int index, const uint8_t* values, uint32_t count);
};

// The count must be the number of values the board takes from the command line, which may be fewer
// than its record holds. LYNX40 takes 5, so a request with 4 or 8 values for it is refused.
const LedRow kLedBoards[] = {
    {boards::WREN4HDMI_V12, 8, set_led<_wren4hdmi_v12_detail_::LED, _wren4hdmi_v12_detail_::SetLED>},
    {boards::WREN4HDMI_V13, 8, set_led<_wren4hdmi_v13_detail_::LED, _wren4hdmi_v13_detail_::SetLED>},
    {boards::WREN4HDMI_V14, 8, set_led<_wren4hdmi_v14_detail_::LED, _wren4hdmi_v14_detail_::SetLED>},
    {boards::WREN1DUNE_V10, 8, set_led<_wren1dune_v10_detail_::LED, _wren1dune_v10_detail_::SetLED>},
    {boards::WREN2MINI_V10, 8, set_led<_wren2mini_v10_detail_::LED, _wren2mini_v10_detail_::SetLED>},
    {boards::WREN1PEBBLE2_V10, 5, set_led<_wren1pebble2_v10_detail_::LED, _wren1pebble2_v10_detail_::SetLED>},
    {boards::LYNX40, 5, set_led<_lynx40_detail_::LED, _lynx40_detail_::SetLED>},
    {boards::LYNX40_V14, 5, set_led<_lynx40_v14_detail_::LED, _lynx40_v14_detail_::SetLED>},
    {boards::BASALTA_V10, 5, set_led<_basalta_v10_detail_::LED, _basalta_v10_detail_::SetLED>},
    {boards::BASALTB_V11, 5, set_led<_basaltb_v11_detail_::LED, _basaltb_v11_detail_::SetLED>},
    {boards::WREN4KOI, 4, set_led<_wren4koi_detail_::LED, _wren4koi_detail_::SetLED>},
    {boards::WREN4KOI_V12, 4, set_led<_wren4koi_v12_detail_::LED, _wren4koi_v12_detail_::SetLED>},
    {boards::WREN4KOI_V20, 4, set_led<_wren4koi_v20_detail_::LED, _wren4koi_v20_detail_::SetLED>},
    // WREN4SDI and WREN1HDMI lines; WREN1HDMI2_V20's sixth byte stays 0.
    {boards::WREN4SDI_V12, 8, set_led<_wren4sdi_v12_detail_::LED, _wren4sdi_v12_detail_::SetLED>},
    {boards::WREN4SDI_V13, 8, set_led<_wren4sdi_v13_detail_::LED, _wren4sdi_v13_detail_::SetLED>},
    {boards::WREN4SDI_V14, 8, set_led<_wren4sdi_v14_detail_::LED, _wren4sdi_v14_detail_::SetLED>},
    {boards::WREN4SDI_V14B, 8, set_led<_wren4sdi_v14b_detail_::LED, _wren4sdi_v14b_detail_::SetLED>},
    {boards::WREN1HDMI2_V20, 5, set_led<_wren1hdmi2_v20_detail_::LED, _wren1hdmi2_v20_detail_::SetLED>},
};

// The key getters already share one signature, so the rows point to them directly, without a
// wrapper like set_led.
struct KeyRow {
    uint32_t board;
    bool (*get)(HI3531ASOC_MCU& mcu, unsigned char* keys);  // the board's 8 key bytes
    const char* name;                                       // names it in its failure line
};

// The text beside each getter is only used for logging; nothing ties it to the pointer, so both
// have to be changed together.
const KeyRow kKeyBoards[] = {
    {boards::WREN1DUNE_V10, _wren1dune_v10_detail_::GetKeyStatus, "_wren1dune_v10_detail_::GetKeyStatus"},
    {boards::WREN2MINI_V10, _wren2mini_v10_detail_::GetKeyStatus, "_wren2mini_v10_detail_::GetKeyStatus"},
    {boards::WREN1PEBBLE2_V10, _wren1pebble2_v10_detail_::GetKeyStatus, "_wren1pebble2_v10_detail_::GetKeyStatus"},
    {boards::LYNX40, _lynx40_detail_::GetKeyStatus, "_lynx40_detail_::GetKeyStatus"},
    {boards::LYNX40_V14, _lynx40_v14_detail_::GetKeyStatus, "_lynx40_v14_detail_::GetKeyStatus"},
    {boards::BASALTA_V10, _basalta_v10_detail_::GetKeyStatus, "_basalta_v10_detail_::GetKeyStatus"},
    {boards::BASALTB_V11, _basaltb_v11_detail_::GetKeyStatus, "_basaltb_v11_detail_::GetKeyStatus"},
    // WREN1HDMI line.
    {boards::WREN1HDMI2_V20, _wren1hdmi2_v20_detail_::GetKeyStatus, "_wren1hdmi2_v20_detail_::GetKeyStatus"},
};

// The record type fixes the setter's pointer type. SetLEDStatus takes a different record on
// different boards, and a row whose setter expects another record does not compile.
template <typename Record>
using PropertyRow = board_fn<bool (*)(HI3531ASOC_MCU& mcu, const Record& record)>;

// WREN4HDMIQL shares the WREN4HDMI package but not this request.
const PropertyRow<TARN_PROPERTY_WREN4SDI_LED_IN> kLedBlockBoards[] = {
    {boards::WREN4HDMI, _wren4hdmi_detail_::SetLEDStatus},
    {boards::LYNX40, _lynx40_detail_::SetLEDStatus},
    {boards::LYNX40_V14, _lynx40_v14_detail_::SetLEDStatus},
};

// These setters are also called SetLEDStatus, but they take the backlight record, unlike those of
// the LED block table. WREN4SDI_V11 appears here and in no other table, so it has the backlight
// request alone.
const PropertyRow<TARN_PROPERTY_WREN4SDI_BUTTON_BACKLIGHT_IN> kBacklightBoards[] = {
    {boards::WREN4HDMI_V12, _wren4hdmi_v12_detail_::SetLEDStatus},
    {boards::WREN4HDMI_V13, _wren4hdmi_v13_detail_::SetLEDStatus},
    {boards::WREN4HDMI_V14, _wren4hdmi_v14_detail_::SetLEDStatus},
    {boards::WREN1DUNE_V10, _wren1dune_v10_detail_::SetLEDStatus},
    {boards::WREN2MINI_V10, _wren2mini_v10_detail_::SetLEDStatus},
    {boards::WREN1PEBBLE2_V10, _wren1pebble2_v10_detail_::SetLEDStatus},
    {boards::WREN4AIO_V10, _wren4aio_v10_detail_::SetLEDStatus},
    {boards::BASALTA_V10, _basalta_v10_detail_::SetLEDStatus},
    {boards::BASALTB_V11, _basaltb_v11_detail_::SetLEDStatus},
    // WREN4SDI line.
    {boards::WREN4SDI_V11, _wren4sdi_v11_detail_::SetLEDStatus},
    {boards::WREN4SDI_V12, _wren4sdi_v12_detail_::SetLEDStatus},
    {boards::WREN4SDI_V13, _wren4sdi_v13_detail_::SetLEDStatus},
    {boards::WREN4SDI_V14, _wren4sdi_v14_detail_::SetLEDStatus},
    {boards::WREN4SDI_V14B, _wren4sdi_v14b_detail_::SetLEDStatus},
};

// Every board here also has a backlight row and an 8-value LED row, but not the other way round:
// WREN1DUNE_V10 has both of those and no mixer.
const PropertyRow<TARN_PROPERTY_WREN4SDI_AUDIO_MIXER_IN> kMixerBoards[] = {
    {boards::WREN4HDMI_V12, _wren4hdmi_v12_detail_::SetAudioMixerMask},
    {boards::WREN4HDMI_V13, _wren4hdmi_v13_detail_::SetAudioMixerMask},
    {boards::WREN4HDMI_V14, _wren4hdmi_v14_detail_::SetAudioMixerMask},
    // WREN4SDI line.
    {boards::WREN4SDI_V12, _wren4sdi_v12_detail_::SetAudioMixerMask},
    {boards::WREN4SDI_V13, _wren4sdi_v13_detail_::SetAudioMixerMask},
    {boards::WREN4SDI_V14, _wren4sdi_v14_detail_::SetAudioMixerMask},
    {boards::WREN4SDI_V14B, _wren4sdi_v14b_detail_::SetAudioMixerMask},
};

const PropertyRow<TARN_PROPERTY_WREN4_LED_VALUE> kWren4LedBoards[] = {
    {boards::WREN4_V11, _wren4_v11_detail_::SetLEDStatus},
};

// The record at byte 8 to the board's setter; the sender must send it whole.
template <typename Record, typename Rows>
void set_property(const req_t& req, resp_t& resp, const Record& record, const Rows& rows) {
    // The record is a reference into the request, so its size is also the payload the sender has
    // to supply. Its type is deduced from the first use and repeated in the row type, so passing a
    // table for another record fails to compile.
    set_board(req, resp, sizeof record, rows, [&](const PropertyRow<Record>& row) { return row.fn(s_mcu, record); });
}

}  // namespace

namespace on_mcu_led {

bool on_parse(req_t& req, resp_t&) {
    auto& led = req.u.mcu_led;
    req.h.id = kLed;
    req.h.payload_size = sizeof led;
    if (!parse_number(2, led.index)) return false;
    // Arguments 0 to 2 are the program, the option and the LED index; the rest are values. Eight
    // arguments in all give 8 - 3 = 5 values, which suits a LYNX40. The count is not compared with
    // the board here, because the table is consulted in on_req.
    led.argc = g_argc - 3;
    if (!parse_bytes(3, led.value)) return false;
    // The command line prints the answer in on_resp, so it must ask for one. Other senders can set
    // this word to go without.
    led.no_response = 0;
    return true;
}

bool on_req(req_t& req, resp_t& resp) {
    const auto& led = req.u.mcu_led;
    // Taken outside the lambda, where __FUNCTION__ would give the name of the lambda's call
    // operator.
    const char* where = __FUNCTION__;
    set_board(req, resp, sizeof led, kLedBoards, [&](const LedRow& row) {
        // The match is exact and comes before the setter, so a wrong count leaves the LED as it
        // was. Fewer values are not padded and extra ones are not dropped.
        if (led.argc != row.values) {
            __log_print_error("%s(%d): req.u.mcu_led.argc = %d, unexpected value", where, __LINE__, led.argc);
            return false;
        }
        if (!row.set(s_mcu, static_cast<int>(led.index), led.value, led.argc)) {
            __log_print_error("%s(%d): SetLED failed", where, __LINE__);
            return false;
        }
        return true;
    });
    // The word is read only if the whole record came; in a shorter payload those bytes were not
    // sent and mean nothing, so the answer stays. This comes after set_board, so it also silences
    // the answer to a failed setting.
    if (req.h.payload_size >= sizeof led && led.no_response) resp.h.id = 0;
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kLed); }

}  // namespace on_mcu_led

namespace on_mcu_key_status {

bool on_parse(req_t& req, resp_t&) { return parse_nothing(req, kKeyStatus, 4); }

// The board fills the first eight key bytes; the rest stay 0xFF.
bool on_req(req_t& req, resp_t& resp) {
    answer(req, resp, sizeof resp.u.mcu_key_status);
    // Filled before the board is asked, so a board without a row still answers with defined bytes,
    // all 0xFF. The client prints these like any reading; the reason is told on the daemon's side.
    memset(resp.u.mcu_key_status, 0xFF, sizeof resp.u.mcu_key_status);
    const KeyRow* row = find_board(kKeyBoards);
    if (!row)
        no_board_function();
    else if (!row->get(s_mcu, resp.u.mcu_key_status))
        __log_print_error("%s(%d): %s failed", __FUNCTION__, __LINE__, row->name);
    return true;
}

bool on_resp(req_t&, resp_t& resp) {
    if (!answers(resp, kKeyStatus)) return false;
    // Two lines of eight bytes are printed, and the upper number in each label is one past the
    // last byte: the second line says 8..16 and shows bytes 8 to 15. Those are the ones no board
    // fills, so they normally read 0xFF.
    for (int first = 0; first < 16; first += 8) {
        const uint8_t* k = resp.u.mcu_key_status + first;
        __log_print_info("key_status[%d..%d] = [ 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X ]", first,
                         first + 8, k[0], k[1], k[2], k[3], k[4], k[5], k[6], k[7]);
    }
    return true;
}

}  // namespace on_mcu_key_status

namespace on_tarn_property_wren4hdmi_led {

bool on_parse(req_t&, resp_t&) { return reach_unexpectedly(__FUNCTION__); }

bool on_req(req_t& req, resp_t& resp) {
    // Unlike the backlight executor, this one does not touch the answer's id afterwards, so the
    // sender cannot opt out of the answer.
    set_property(req, resp, req.u.tarn_property_wren4hdmi_led, kLedBlockBoards);
    return true;
}

bool on_resp(req_t&, resp_t&) { return reach_unexpectedly(__FUNCTION__); }

}  // namespace on_tarn_property_wren4hdmi_led

namespace on_tarn_property_wren4hdmi_button_backlight {

bool on_parse(req_t&, resp_t&) { return reach_unexpectedly(__FUNCTION__); }

// The record's closing word asks for no answer.
bool on_req(req_t& req, resp_t& resp) {
    const auto& backlight = req.u.tarn_property_wren4hdmi_button_backlight;
    set_property(req, resp, backlight, kBacklightBoards);
    // As in on_mcu_led, the size is tested first: the word closes the record, so it is only there
    // when the whole record came. A sender whose record was cut short still gets its answer.
    if (req.h.payload_size >= sizeof backlight && backlight.no_response) resp.h.id = 0;
    return true;
}

bool on_resp(req_t&, resp_t&) { return reach_unexpectedly(__FUNCTION__); }

}  // namespace on_tarn_property_wren4hdmi_button_backlight

namespace on_tarn_property_wren4hdmi_audio_mixer {

bool on_parse(req_t&, resp_t&) { return reach_unexpectedly(__FUNCTION__); }

bool on_req(req_t& req, resp_t& resp) {
    // Only the boards in the mixer table act on this; the answer is left as set_property made it.
    set_property(req, resp, req.u.tarn_property_wren4hdmi_audio_mixer, kMixerBoards);
    return true;
}

bool on_resp(req_t&, resp_t&) { return reach_unexpectedly(__FUNCTION__); }

}  // namespace on_tarn_property_wren4hdmi_audio_mixer

namespace on_tarn_property_wren4_led {

bool on_parse(req_t&, resp_t&) { return reach_unexpectedly(__FUNCTION__); }

bool on_req(req_t& req, resp_t& resp) {
    // The table has a single row, so on any board but WREN4_V11 no setter is called.
    set_property(req, resp, req.u.tarn_property_wren4_led, kWren4LedBoards);
    return true;
}

bool on_resp(req_t&, resp_t&) { return reach_unexpectedly(__FUNCTION__); }

}  // namespace on_tarn_property_wren4_led

}  // namespace __rigman_detail__

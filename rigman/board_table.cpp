/*
 * Carries the daemon's start, stop, idle tick and format query to the package of the board named
 * by TARN_BOARD_TYPE. Each entry point finds a row of kBoards and calls through its function
 * pointers, handing over the shared s_mcu where the signature takes it. daemon_start creates s_mcu
 * before the board runs, and daemon_stop destroys it after the board has stopped, so the package
 * works on a live object in between. The MCU version seen at start is a second gate: while it
 * counts as unread, the format query reports nothing and the warnings say what can be done.
 */
#include "board_table.h"

#include <cstdio>

#include "board_codes.h"
#include "DUNE.h"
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
#include "WREN1HDMI.h"
#include "WREN4SDI.h"
#include "WREN4_V11.h"
#include "board_lookup.h"
#include "mcu_access.h"
#include "mcu_version_read.h"
#include "s_mcu.h"

// Stands before the include so that log_printers.h finds the tag already defined.
#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {

namespace {

using __mcu_details__::last_version_read;
using __mcu_details__::VersionRead;

// The one exception to having an MCU. A code that no row of kBoards knows counts as a board with
// an MCU, because only this value is compared.
const uint32_t kBoardWithoutMcu = boards::WREN8TVI_V10;  // TP2823 decoders

// The board without MCU: its package starts without one and reads its formats from its decoders.
void start_without_mcu(HI3531ASOC_MCU&) { _wren8tvi_v10_detail_::Start(); }
// Gives the package function the signature that board_row asks for. The MCU parameter is unnamed
// and unused: daemon_start does not create s_mcu on this board, so nothing here may reach for it.
bool formats_without_mcu(HI3531ASOC_MCU&, std::vector<TARNInputFormat>& formats) {
    return _wren8tvi_v10_detail_::OnGetAllFormats(formats);
}

// Rows are looked up by board code; a board with idle work names its Idle.
const board_row kBoards[] = {
    {boards::WREN4HDMI, _wren4hdmi_detail_::Run, _wren4hdmi_detail_::Stop, nullptr, _wren4hdmi_detail_::OnGetAllFormats},
    {boards::WREN4HDMIQL, _wren4hdmi_detail_::Run, _wren4hdmi_detail_::Stop, nullptr, _wren4hdmi_detail_::OnGetAllFormats},
    {boards::WREN4HDMI_V12, _wren4hdmi_v12_detail_::Run, _wren4hdmi_v12_detail_::Stop, nullptr,
     _wren4hdmi_v12_detail_::OnGetAllFormats},
    {boards::WREN4HDMI_V13, _wren4hdmi_v13_detail_::Run, _wren4hdmi_v13_detail_::Stop, nullptr,
     _wren4hdmi_v13_detail_::OnGetAllFormats},
    {boards::WREN4HDMI_V14, _wren4hdmi_v14_detail_::Run, _wren4hdmi_v14_detail_::Stop, nullptr,
     _wren4hdmi_v14_detail_::OnGetAllFormats},
    {boards::WREN1DUNE_V10, _wren1dune_v10_detail_::Run, _wren1dune_v10_detail_::Stop, _wren1dune_v10_detail_::Idle,
     _wren1dune_v10_detail_::OnGetAllFormats},
    {boards::WREN1PEBBLE2_V10, _wren1pebble2_v10_detail_::Run, _wren1pebble2_v10_detail_::Stop,
     _wren1pebble2_v10_detail_::Idle, _wren1pebble2_v10_detail_::OnGetAllFormats},
    {boards::WREN2MINI_V10, _wren2mini_v10_detail_::Run, _wren2mini_v10_detail_::Stop, nullptr,
     _wren2mini_v10_detail_::OnGetAllFormats},
    {boards::WREN4AIO_V10, _wren4aio_v10_detail_::Run, _wren4aio_v10_detail_::Stop, _wren4aio_v10_detail_::Idle,
     _wren4aio_v10_detail_::OnGetAllFormats},
    {boards::WREN8TVI_V10, start_without_mcu, _wren8tvi_v10_detail_::Stop, nullptr, formats_without_mcu},
    // LYNX, OTTER and the key-and-LED boards
    {boards::LYNX40, _lynx40_detail_::Run, _lynx40_detail_::Stop, nullptr, _lynx40_detail_::OnGetAllFormats},
    {boards::LYNX40_V14, _lynx40_v14_detail_::Run, _lynx40_v14_detail_::Stop, nullptr,
     _lynx40_v14_detail_::OnGetAllFormats},
    {boards::LYNX45_V10, _lynx45_v10_detail_::Run, _lynx45_v10_detail_::Stop, _lynx45_v10_detail_::Idle,
     _lynx45_v10_detail_::OnGetAllFormats},
    {boards::OTTER50_V10, _otter50_v10_detail_::Run, _otter50_v10_detail_::Stop, _otter50_v10_detail_::Idle,
     _otter50_v10_detail_::OnGetAllFormats},
    {boards::BASALTA_V10, _basalta_v10_detail_::Run, _basalta_v10_detail_::Stop, _basalta_v10_detail_::Idle,
     _basalta_v10_detail_::OnGetAllFormats},
    {boards::BASALTB_V11, _basaltb_v11_detail_::Run, _basaltb_v11_detail_::Stop, _basaltb_v11_detail_::Idle,
     _basaltb_v11_detail_::OnGetAllFormats},
    {boards::CORALNDIPOES_V11, _coralndipoes_v11_detail_::Run, _coralndipoes_v11_detail_::Stop,
     _coralndipoes_v11_detail_::Idle, _coralndipoes_v11_detail_::OnGetAllFormats},
    {boards::WREN4KOI, _wren4koi_detail_::Run, _wren4koi_detail_::Stop, nullptr, _wren4koi_detail_::OnGetAllFormats},
    {boards::WREN4KOI_V12, _wren4koi_v12_detail_::Run, _wren4koi_v12_detail_::Stop, nullptr,
     _wren4koi_v12_detail_::OnGetAllFormats},
    {boards::WREN4KOI_V20, _wren4koi_v20_detail_::Run, _wren4koi_v20_detail_::Stop, nullptr,
     _wren4koi_v20_detail_::OnGetAllFormats},
    {boards::WREN8, _wren8_detail_::Run, _wren8_detail_::Stop, nullptr, _wren8_detail_::OnGetAllFormats},
    {boards::WREN8_V11, _wren8_v11_detail_::Run, _wren8_v11_detail_::Stop, nullptr, _wren8_v11_detail_::OnGetAllFormats},
    {boards::WREN8_V12, _wren8_v12_detail_::Run, _wren8_v12_detail_::Stop, nullptr, _wren8_v12_detail_::OnGetAllFormats},
    {boards::WREN2_V10, _wren2_v10_detail_::Run, _wren2_v10_detail_::Stop, nullptr, _wren2_v10_detail_::OnGetAllFormats},
    // WREN4SDI, WREN1HDMI and WREN4_V11 lines.
    {boards::WREN4SDI, _wren4sdi_detail_::Run, _wren4sdi_detail_::Stop, nullptr, _wren4sdi_detail_::OnGetAllFormats},
    {boards::WREN4SDIQL, _wren4sdi_detail_::Run, _wren4sdi_detail_::Stop, nullptr, _wren4sdi_detail_::OnGetAllFormats},
    {boards::WREN4SDI_V11, _wren4sdi_v11_detail_::Run, _wren4sdi_v11_detail_::Stop, nullptr,
     _wren4sdi_v11_detail_::OnGetAllFormats},
    {boards::WREN4SDI_V12, _wren4sdi_v12_detail_::Run, _wren4sdi_v12_detail_::Stop, nullptr,
     _wren4sdi_v12_detail_::OnGetAllFormats},
    {boards::WREN4SDI_V13, _wren4sdi_v13_detail_::Run, _wren4sdi_v13_detail_::Stop, nullptr,
     _wren4sdi_v13_detail_::OnGetAllFormats},
    {boards::WREN4SDI_V14, _wren4sdi_v14_detail_::Run, _wren4sdi_v14_detail_::Stop, nullptr,
     _wren4sdi_v14_detail_::OnGetAllFormats},
    {boards::WREN4SDI_V14B, _wren4sdi_v14b_detail_::Run, _wren4sdi_v14b_detail_::Stop, nullptr,
     _wren4sdi_v14b_detail_::OnGetAllFormats},
    {boards::WREN1HDMI, _wren1hdmi_detail_::Run, _wren1hdmi_detail_::Stop, nullptr, _wren1hdmi_detail_::OnGetAllFormats},
    {boards::WREN1HDMI2_V20, _wren1hdmi2_v20_detail_::Run, _wren1hdmi2_v20_detail_::Stop, nullptr,
     _wren1hdmi2_v20_detail_::OnGetAllFormats},
    {boards::WREN4_V11, _wren4_v11_detail_::Run, _wren4_v11_detail_::Stop, nullptr, _wren4_v11_detail_::OnGetAllFormats},
};

// Whether this daemon's start read no MCU application version (0.0.0) on a
// board with an MCU: its inputs are then hidden for the daemon's life.
bool mcu_version_unread() {
    // A board without an MCU has no version to miss. Returning early keeps its inputs visible and
    // leaves the s_mcu that was not created untouched.
    if (!board_has_mcu(TARN_BOARD_TYPE)) return false;
    unsigned char version[4];
    GetMCUROMVersion(s_mcu, version);
    // The fourth byte takes no part: 0.0.0 counts as unread whatever follows it, while 0.0.1
    // counts as read.
    return version[0] == 0 && version[1] == 0 && version[2] == 0;
}

// Logged last in the start, after the board's start-up and whatever it
// logged. Some boards' start-up ends an FPGA update loop left open, so the
// MCU may run its application by now: the words hold either way.
void warn_unread_version() {
    // Also ends here on the board without an MCU, so the lines below speak of a real MCU that gave
    // no usable version.
    if (!mcu_version_unread()) return;
    const VersionRead& read = last_version_read();
    // Splits the two causes, since the advice differs: with no application running, another start
    // can succeed; with an application that answered, the firmware itself has to change. The
    // return keeps the two messages exclusive.
    if (!read.application) {
        __log_print_warn(
            "the MCU's firmware version was not read (0.0.0): the board may not be set up and its inputs are not "
            "reported; start the daemon again once the MCU runs its application (an MCU or FPGA update cut short: "
            "run it again first)");
        return;
    }
    // The same firmware answers a new start the same way.
    char gave[32] = "";
    // gave stays an empty string when there was no reply, so the %s below adds nothing to the
    // sentence. A reply of 1, 2, 3 becomes " (it gave 1.2.3)", with its own leading space because
    // the format has none before %s.
    if (read.replied) snprintf(gave, sizeof gave, " (it gave %d.%d.%d)", read.reply[0], read.reply[1], read.reply[2]);
    __log_print_warn(
        "the MCU's firmware version was not read (0.0.0): its application answered but gave no version that the "
        "daemon takes%s, and its inputs are not reported; if a new start of the daemon says so again, update the "
        "MCU's firmware",
        gave);
}

}  // namespace

// True for unknown codes as well. daemon_start and daemon_stop both test it, which is what pairs
// Create with Destroy.
bool board_has_mcu(uint32_t code) { return code != kBoardWithoutMcu; }

// Asks about the code it is given, which need not be the board the daemon runs on.
bool board_has_package(uint32_t code) { return find_board(kBoards, code) != nullptr; }

// The order is fixed: MCU object, package check, board start-up, version warning. On the false
// return the MCU object already exists when the board has one; daemon_stop still destroys it,
// because it repeats the same board_has_mcu test and does not need a row.
bool daemon_start() {
    if (board_has_mcu(TARN_BOARD_TYPE)) {
        // Set ahead of Create, so that the object is created with this choice already in place.
        s_mcu.mUseKernelI2C = 0;
        s_mcu.Create();
    }
    // Guards the call below, which uses the row it finds without testing it for null. Removing
    // this check would turn an unknown board code into a null dereference instead of a logged
    // refusal.
    if (!board_has_package(TARN_BOARD_TYPE)) {
        __log_print_error("%s(%d): unexpected borad type 0x%08X", __FUNCTION__, __LINE__, TARN_BOARD_TYPE);
        return false;
    }
    // Every row has a run function, so it is called without a test, unlike idle. The board without
    // an MCU goes through start_without_mcu, which ignores the argument.
    find_board(kBoards)->run(s_mcu);
    warn_unread_version();
    return true;
}

// A new MCU image brings the line whenever the start read no version. After an FPGA update it also
// needs application to be false: if the MCU answered at the start with an unusable version, the
// condition fails and nothing is logged.
void daemon_warn_after_update(update_of updated) {
    // A new start reads the version again: that helps after a new MCU image,
    // but after an FPGA update only an MCU that ran no application at the
    // start can answer otherwise.
    if (mcu_version_unread() && (updated == update_of::mcu_firmware || !last_version_read().application))
        __log_print_warn(
            "the MCU runs its application, but this daemon read no firmware version at its start (0.0.0): start the "
            "daemon again to set the board up and report its inputs");
}

// An unknown board is logged but does not end the function, so the MCU object is still released.
void daemon_stop() {
    if (const board_row* board = find_board(kBoards))
        board->stop();
    else
        __log_print_error("%s(%d): unexpected borad type 0x%08X", __FUNCTION__, __LINE__, TARN_BOARD_TYPE);
    // Comes after stop() so that the object outlives the package's shutdown. The test is the one
    // daemon_start used before Create; on the board without an MCU neither call is made.
    if (board_has_mcu(TARN_BOARD_TYPE)) s_mcu.Destroy();
}

// Passes over a missing row in silence, unlike the other entry points: a message here would come
// again on each tick.
void daemon_idle() {
    const board_row* board = find_board(kBoards);
    // idle is the one pointer in a row that may be null, so it is tested together with the row.
    if (board && board->idle) board->idle();
}

// True with no formats added and false mean different things to the caller: the first is a board
// whose inputs are hidden, the second a board without a row or a package that reported failure.
bool daemon_get_formats(std::vector<TARNInputFormat>& formats) {
    // Leaves formats as the caller passed it, so the result is empty only if the vector came in
    // empty. The test runs before the lookup, so the package is not asked at all while the version
    // is unread.
    if (mcu_version_unread()) return true;  // no application at start: no inputs
    const board_row* board = find_board(kBoards);
    if (!board) {
        __log_print_error("%s(%d): TARN_BOARD_TYPE = 0x%08X, unexpected value", __FUNCTION__, __LINE__,
                          TARN_BOARD_TYPE);
        return false;
    }
    // The package's own result is handed on unchanged, and with it whatever formats it had added
    // before a failure.
    return board->get_all_formats(s_mcu, formats);
}

}  // namespace __rigman_detail__

#include "board_table.h"

#include "board_codes.h"
#include "TARNBoardInfo.h"
#include "WREN1HDMI.h"
#include "WREN4HDMI.h"
#include "WREN4SDI.h"
#include "WREN4_V11.h"
#include "board_lookup.h"
#include "mcu_access.h"
#include "s_mcu.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {

namespace {

const uint32_t kBoardWithoutMcu = boards::WREN8TVI_V10;  // TP2823 decoders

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

}  // namespace

bool board_has_mcu(uint32_t code) { return code != kBoardWithoutMcu; }

bool daemon_start() {
    if (board_has_mcu(TARN_BOARD_TYPE)) {
        s_mcu.mUseKernelI2C = 0;
        s_mcu.Create();
    }
    const board_row* board = find_board(kBoards);
    if (!board) {
        __log_print_error("%s(%d): unexpected borad type 0x%08X", __FUNCTION__, __LINE__, TARN_BOARD_TYPE);
        return false;
    }
    board->run(s_mcu);
    return true;
}

void daemon_stop() {
    if (const board_row* board = find_board(kBoards))
        board->stop();
    else
        __log_print_error("%s(%d): unexpected borad type 0x%08X", __FUNCTION__, __LINE__, TARN_BOARD_TYPE);
    if (board_has_mcu(TARN_BOARD_TYPE)) s_mcu.Destroy();
}

void daemon_idle() {
    const board_row* board = find_board(kBoards);
    if (board && board->idle) board->idle();
}

bool daemon_get_formats(std::vector<TARNInputFormat>& formats) {
    if (board_has_mcu(TARN_BOARD_TYPE)) {
        unsigned char version[4];
        GetMCUROMVersion(s_mcu, version);
        if (version[0] == 0 && version[1] == 0 && version[2] == 0) return true;  // no application: no inputs
    }
    const board_row* board = find_board(kBoards);
    if (!board) {
        __log_print_error("%s(%d): TARN_BOARD_TYPE = 0x%08X, unexpected value", __FUNCTION__, __LINE__,
                          TARN_BOARD_TYPE);
        return false;
    }
    return board->get_all_formats(s_mcu, formats);
}

}  // namespace __rigman_detail__

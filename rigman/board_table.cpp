#include "board_table.h"

#include "board_codes.h"
#include "TARNBoardInfo.h"
#include "WREN2.h"
#include "WREN4HDMI.h"
#include "WREN4KOI.h"
#include "WREN8.h"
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
    {boards::WREN4KOI, _wren4koi_detail_::Run, _wren4koi_detail_::Stop, nullptr, _wren4koi_detail_::OnGetAllFormats},
    {boards::WREN4KOI_V12, _wren4koi_v12_detail_::Run, _wren4koi_v12_detail_::Stop, nullptr,
     _wren4koi_v12_detail_::OnGetAllFormats},
    {boards::WREN4KOI_V20, _wren4koi_v20_detail_::Run, _wren4koi_v20_detail_::Stop, nullptr,
     _wren4koi_v20_detail_::OnGetAllFormats},
    {boards::WREN8, _wren8_detail_::Run, _wren8_detail_::Stop, nullptr, _wren8_detail_::OnGetAllFormats},
    {boards::WREN8_V11, _wren8_v11_detail_::Run, _wren8_v11_detail_::Stop, nullptr, _wren8_v11_detail_::OnGetAllFormats},
    {boards::WREN8_V12, _wren8_v12_detail_::Run, _wren8_v12_detail_::Stop, nullptr, _wren8_v12_detail_::OnGetAllFormats},
    {boards::WREN2_V10, _wren2_v10_detail_::Run, _wren2_v10_detail_::Stop, nullptr, _wren2_v10_detail_::OnGetAllFormats},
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

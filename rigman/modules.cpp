/*
 * Starts the modules one by one and stops them in the opposite order, so the logger, first up and
 * last down, is there for as long as any other module runs.
 */
#include "modules.h"

#include "TARNBase.h"
#include "TARNBoardInfo.h"
#include "TARNSysConfig.h"
#include "ZzLog.h"
#include "mcu_details.h"
#include "tsensor.h"

namespace __rigman_detail__ {

void init_modules() {
    __zz_log__::_init_();
    __tarn_sysconfig__::_init_();
    __tarn_boardinfo__::_init_();
    __tarn_base__::_init_();
    __mcu_details__::_init_();
    __rigman_detail__::_init_();
}

void uninit_modules() {
    __rigman_detail__::_uninit_();
    __mcu_details__::_uninit_();
    __tarn_base__::_uninit_();
    __tarn_boardinfo__::_uninit_();
    __tarn_sysconfig__::_uninit_();
    __zz_log__::_uninit_();
}

}  // namespace __rigman_detail__

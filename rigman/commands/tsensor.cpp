/*
 * Reads the SoC's temperature from one memory-mapped register and carries it through the three
 * stages of request 0x123. _init_ has to run before a reading, because get_tsensor_temperature
 * works only through the mapping kept in tsensor_R0114. When that is null, the reading is NaN,
 * which on_req turns into valid 0 and on_resp reports as unavailable.
 */
#include "tsensor.h"

#include <cmath>

#include "ZzUtils.h"
#include "memmap.h"
#include "platform.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {

namespace {

const uint32_t kControl = 0x120E0110;
const uint32_t kResult = 0x120E0114;
const uint32_t kStart = 0x20010000;
const uint32_t kRequest = 0x123;

}  // namespace

volatile uint32_t* tsensor_R0114 = nullptr;

void _init_() {
    ZzUtils::writel(kControl, kStart);  // reports its own failure
    tsensor_R0114 = (volatile uint32_t*)memmap(kResult, 4);
    if (!tsensor_R0114)
        __log_print_error("%s(%d): map register address(%08X) failed", __FUNCTION__, __LINE__, kResult);
}

void _uninit_() {
    memunmap((void*)tsensor_R0114);
    // Null again, so that a later reading gives NaN instead of touching the unmapped address.
    tsensor_R0114 = nullptr;
}

double get_tsensor_temperature() {
    if (!tsensor_R0114) {
        __log_print_error("%s(%d): result register not mapped", __FUNCTION__, __LINE__);
        return NAN;
    }
    int code = (int)(platform::read32(tsensor_R0114) & 0xFF);
    // Integer scaling of 256 codes onto 180 degrees, the fraction dropped: code 0 gives -40, 128
    // gives 90 - 40 = 50, and 255 gives 179 - 40 = 139.
    return ((code * 180) >> 8) - 40;
}

namespace on_tarn_tsensor_detect {

bool on_parse(req_t& req, resp_t&) {
    req.h.id = kRequest;
    req.h.payload_size = 4;
    return true;
}

// A sensor that cannot be read is answered with valid 0 and no temperature.
bool on_req(req_t& req, resp_t& resp) {
    double t = get_tsensor_temperature();
    resp.h.id = resp_id(req.h.id);
    resp.h.payload_size = 16;
    bool read = !std::isnan(t);
    resp.u.tarn_tsensor_detect.valid = read ? 1 : 0;
    if (read) resp.u.tarn_tsensor_detect.temperature = t;
    return true;
}

bool on_resp(req_t&, resp_t& resp) {
    if (resp.h.id != resp_id(kRequest)) {
        __log_print_error("%s(%d), resp.h.id = 0x%X, unexpected value", __FUNCTION__, __LINE__, resp.h.id);
        return false;
    }
    if (!resp.u.tarn_tsensor_detect.valid)
        __log_print_error("%s(%d): temperature not available", __FUNCTION__, __LINE__);
    else
        __log_print_info("Temperature %.3f", resp.u.tarn_tsensor_detect.temperature);
    return true;
}

}  // namespace on_tarn_tsensor_detect
}  // namespace __rigman_detail__

/*
 * Compares the wanted LED state with the last one sent and writes it to the MCU as one block.
 * LEDStatesChanged changes neither buffer; FlushLEDStates makes them equal, and until it runs each
 * compare reports the difference again.
 */
#include "led_cache.h"

#include <cstring>

#include "HI3531ASOC_MCU.h"
#include "register_file.h"
#include "s_mcu.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _board_detail_ {

namespace {

const size_t kShownWide[5] = {0, 2, 3, 4, 5};  // of an 8-byte LED
const size_t kShownNarrow[5] = {0, 1, 2, 3, 4};

}  // namespace

bool LEDStatesChanged(const uint8_t* next, const uint8_t* sent, size_t size, size_t ledWidth) {
    if (memcmp(next, sent, size) == 0) return false;
    __log_print_debug("LED states changed....");
    const size_t* shown = ledWidth == 8 ? kShownWide : kShownNarrow;
    // A change in byte 1, 6 or 7 of an 8-byte LED still counts, although these lines do not show
    // it.
    for (size_t k = 0; k < size / ledWidth; ++k) {
        const uint8_t* led = next + k * ledWidth;
        __log_print_debug("LED[%d] = [%d,%d,%d,%d,%d]", static_cast<int>(k), led[shown[0]], led[shown[1]],
                          led[shown[2]], led[shown[3]], led[shown[4]]);
    }
    return true;
}

void FlushLEDStates(const uint8_t* next, uint8_t* sent, size_t size, int offset, const char* where) {
    // The copy comes first because sent is also the buffer handed to Write.
    memcpy(sent, next, size);
    if (!__rigman_detail__::s_mcu.Write(kRegisterFile, offset, sent, static_cast<int>(size)))
        __log_print_error("%s(%d): __rigman_detail__::s_mcu.Write failed", where, __LINE__);
}

}  // namespace _board_detail_

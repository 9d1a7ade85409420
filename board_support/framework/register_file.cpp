/*
 * Wraps the MCU object's transfers and the setters' index checks so that each gives a bool, and
 * failures other than WriteQuietly's are logged in one form. The line number in a message is that
 * of the helper here, so where is what identifies the caller.
 */
#include "register_file.h"

#include "HI3531ASOC_MCU.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace _board_detail_ {

bool WriteRegisters(HI3531ASOC_MCU& mcu, int dev, int offset, uint8_t* bytes, int len, const char* where) {
    if (mcu.Write(dev, offset, bytes, len)) return true;
    __log_print_error("%s(%d): mcu.Write failed", where, __LINE__);
    return false;
}

bool ReadRegisters(HI3531ASOC_MCU& mcu, int dev, int offset, uint8_t* bytes, int len, const char* where) {
    if (mcu.Read(dev, offset, bytes, len)) return true;
    __log_print_error("%s(%d): mcu.Read failed", where, __LINE__);
    return false;
}

bool WriteQuietly(HI3531ASOC_MCU& mcu, int offset, uint8_t* bytes, int len) {
    return mcu.Write(kRegisterFile, offset, bytes, len);
}

namespace {

bool Refuse(int index, const char* name, const char* where) {
    __log_print_error("%s(%d): unexpected value, %s = %d", where, __LINE__, name, index);
    return false;
}

}  // namespace

bool InField(int index, int count, const char* name, const char* where) {
    // With count 5, index 4 passes, while 5 and -1 go to Refuse, whose false becomes the result.
    return (index >= 0 && index < count) || Refuse(index, name, where);
}

// In C++ the remainder of a negative int is not positive: -1 % 4 is -1.
bool NotNegative(int index, const char* name, const char* where) { return index >= 0 || Refuse(index, name, where); }

}  // namespace _board_detail_

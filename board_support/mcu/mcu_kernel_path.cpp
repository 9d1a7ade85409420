// Register-file access through the kernel's I2C driver ("/dev/i2c-0"), one
// byte register per request. The daemon keeps this path switched off.
#include <fcntl.h>

#include "HI3531ASOC_MCU.h"
#include "platform.h"

#define ZZ_LOG_TAG "HI3531ASOC_MCU"
#include "log_printers.h"

namespace {

// The messages of this path name their source this way.
const char* const kSource = "board_support/MERO_MCU";

const unsigned long kI2cSlaveForce = 0x706;
// The SoC I2C driver's own requests: register and data width (0: 8 bits).
const unsigned long kI2c16BitReg = 0x709;
const unsigned long kI2c16BitData = 0x70A;

}  // namespace

bool HI3531ASOC_MCU::SelectDevice(int dev) {
    if (mFd == -1) mFd = platform::dev_open("/dev/i2c-0", O_RDWR);
    int result = platform::dev_ioctl(mFd, kI2cSlaveForce, (void*)(long)dev);
    if (result < 0) {
        __log_print_debug("%s(%d): I2C_SLAVE_FORCE(0x%X) failed, err=%d", kSource, __LINE__, dev, result);
    } else if ((result = platform::dev_ioctl(mFd, kI2c16BitReg, (void*)0)) < 0) {
        __log_print_debug("%s(%d): I2C_16BIT_REG failed, err=%d", kSource, __LINE__, result);
    } else if ((result = platform::dev_ioctl(mFd, kI2c16BitData, (void*)0)) < 0) {
        __log_print_debug("%s(%d): I2C_16BIT_DATA failed, err=%d", kSource, __LINE__, result);
    } else {
        return true;
    }
    if (mFd != -1) platform::dev_close(mFd);
    mFd = -1;
    return false;
}

bool HI3531ASOC_MCU::WriteFD(int dev, int offset, unsigned char* buf, int len) {
    if (!SelectDevice(dev)) return false;
    for (int i = 0; i < len; ++i) {
        unsigned char record[2] = {(unsigned char)(offset + i), buf[i]};
        int result = (int)platform::dev_write(mFd, record, sizeof record);
        if (result != (int)sizeof record) {
            __log_print_debug("%s(%d): write failed, err=%d", kSource, __LINE__, result);
            return false;
        }
    }
    return true;
}

// The driver writes the register number it finds in the buffer, then reads
// the register's value into the same buffer.
bool HI3531ASOC_MCU::ReadFD(int dev, int offset, unsigned char* buf, int len) {
    if (!SelectDevice(dev)) return false;
    for (int i = 0; i < len; ++i) {
        unsigned char reg = (unsigned char)(offset + i);
        int result = (int)platform::dev_read(mFd, &reg, 1);
        if (result != 1) {
            __log_print_debug("%s(%d): read failed, err=%d", kSource, __LINE__, result);
            return false;
        }
        buf[i] = reg;
    }
    return true;
}

// The MCU's devices on the bus: register-file blocks, the command channel's
// tunnel, the version read, the boot loader's queries and the output lines.
#include <algorithm>
#include <cstring>

#include "HI3531ASOC_MCU.h"
#include "mcu_details.h"
#include "mcu_firmware.h"
#include "mcu_version_read.h"

#define ZZ_LOG_TAG "HI3531ASOC_MCU"
#include "log_printers.h"

namespace {

const unsigned char kCommandChannel = 0x66;
const unsigned char kBootLoader = 0x6C;
const unsigned char kBootLoaderBusy = 0x60;
const unsigned char kBootLoaderSub = 0x36;
const unsigned char kMcuSub = 0x55;

// One offset byte and the data go in one transfer of at most 15 bytes; a
// read brings back at most 15 bytes at a time.
const int kWriteChunk = 14;
const int kReadChunk = 15;

// What one tunnel transaction carries: a frame of 15 bytes at most (header,
// reply length, data) in a 16-byte buffer, and a reply of 16.
const unsigned int kFrameSize = 16;
const unsigned int kMaxFrame = 15;
const unsigned int kMaxReply = 16;

const unsigned char kIdleQuery = 0xAC;
const unsigned char kInformationQuery = 0xA8;
const unsigned int kInformationSize = 20;

const int kTurnaroundMs = 100;
const int kVersionTries = 20;
const int kIdleTries = 6;
const int kIdleRetryMs = 50;
const unsigned char kOldLoader = 19;  // up to this version the loader has no busy byte
const int kOldLoaderWaitMs = 50;

// Version bytes are a date: year above 16, month, day (plus 100 on firmware
// without FPGA support).
bool IsPlausibleVersion(const unsigned char* r) {
    return r[0] > 16 && r[1] >= 1 && r[1] <= 12 && ((r[2] >= 1 && r[2] <= 31) || (r[2] >= 101 && r[2] <= 131));
}

__mcu_details__::VersionRead s_version_read;

// Keeps the version of a reply that came.
void keep_version_reply(bool came, const unsigned char* reply) {
    if (!came) return;
    s_version_read.replied = true;
    memcpy(s_version_read.reply, reply, sizeof s_version_read.reply);
}

}  // namespace

const __mcu_details__::VersionRead& __mcu_details__::last_version_read() { return s_version_read; }

bool HI3531ASOC_MCU::Write(int dev, int offset, unsigned char* buf, int len) {
    return mUseKernelI2C ? WriteFD(dev, offset, buf, len) : mcu_write(dev, offset, buf, len);
}

bool HI3531ASOC_MCU::Read(int dev, int offset, unsigned char* buf, int len) {
    return mUseKernelI2C ? ReadFD(dev, offset, buf, len) : mcu_read(dev, offset, buf, len);
}

bool HI3531ASOC_MCU::mcu_write(int dev, int offset, unsigned char* buf, int len) {
    if (__mcu_details__::TARN_MCU_DEBUG)
        __log_print_debug("%s: devaddr=0x%2X offset=%d size=%d", "mcu_write", dev, offset, len);
    unsigned char frame[1 + kWriteChunk];
    unsigned char at = (unsigned char)offset;
    while (len > 0) {
        int n = std::min(kWriteChunk, len);
        frame[0] = at;
        memcpy(frame + 1, buf, (size_t)n);
        if (!hi_i2c_write_bytes((unsigned char)dev, frame, (unsigned int)n + 1)) return false;
        buf += n;
        len -= n;
        at = (unsigned char)(at + n);
    }
    return true;
}

bool HI3531ASOC_MCU::mcu_read(int dev, int offset, unsigned char* buf, int len) {
    if (__mcu_details__::TARN_MCU_DEBUG)
        __log_print_debug("%s: devaddr=0x%2X offset=%d size=%d", "mcu_read", dev, offset, len);
    unsigned char at = (unsigned char)offset;
    while (len > 0) {
        int n = std::min(kReadChunk, len);
        unsigned char select = at;
        // Without its offset the read would bring whatever registers the
        // device's pointer stands at. The failed write has logged.
        if (!hi_i2c_write_bytes((unsigned char)dev, &select, 1)) return false;
        if (!hi_i2c_read_bytes((unsigned char)dev, buf, (unsigned int)n)) return false;
        buf += n;
        len -= n;
        at = (unsigned char)(at + n);
    }
    return true;
}

bool HI3531ASOC_MCU::i2c_access(unsigned char sub, unsigned int wlen, unsigned char* w, unsigned int rlen,
                                unsigned char* r, int delay_ms) {
    unsigned int header = rlen ? 2 : 1;
    if (wlen > kMaxFrame - header || rlen > kMaxReply) {
        __log_print_error("%s(%d): unexpected value, wlen=%u, rlen=%u", __FUNCTION__, __LINE__, wlen, rlen);
        return false;
    }
    if (wlen > 0) {
        unsigned char frame[kFrameSize] = {};
        frame[0] = (unsigned char)(sub << 1 | (rlen ? 1 : 0));
        frame[1] = (unsigned char)rlen;
        memcpy(frame + header, w, wlen);
        if (!i2c_write_bytes(kCommandChannel, frame, (unsigned char)(wlen + header))) {
            __log_print_error("i2c_access FAIL 1");
            return false;
        }
    }
    __mcu_details__::MySleep(delay_ms);
    if (rlen == 0) return true;
    unsigned char reply[kMaxReply];
    memset(reply, 0, rlen);
    if (!i2c_read_bytes(kCommandChannel, reply, rlen)) {
        __log_print_error("i2c_access FAIL 2");
        return false;
    }
    memcpy(r, reply, rlen);
    return true;
}

bool HI3531ASOC_MCU::GPIOOutput(unsigned int port, unsigned int pin, unsigned int value) {
    unsigned char frame[] = {kMcuSub << 1, 0x12, 0x34, (unsigned char)port, (unsigned char)pin, (unsigned char)value};
    if (!i2c_write_bytes(kCommandChannel, frame, sizeof frame)) {
        __log_print_error("%s(%d): i2c_write_bytes failed!", __FUNCTION__, __LINE__);
        return false;
    }
    return true;
}

bool HI3531ASOC_MCU::i2c_access_LDROM(unsigned char sub, unsigned int wlen, unsigned char* w, unsigned int rlen,
                                      unsigned char* r) {
    (void)sub;  // the loader has one address
    if (wlen > 0 && !i2c_write_bytes(kBootLoader, w, wlen)) return false;
    if (rlen == 0) return true;
    WaitI2CReady_LDROM((int)wlen + 2);
    return i2c_read_bytes(kBootLoader, r, rlen);
}

// A byte that could not be read counts as busy.
int HI3531ASOC_MCU::WaitI2CReady_LDROM(int n) {
    if (mLDROMVersion <= kOldLoader) {
        __mcu_details__::MySleep(kOldLoaderWaitMs);
        return 0;
    }
    for (int polls = 0;;) {
        unsigned char busy = 0xFF;
        if (i2c_read_bytes(kBootLoaderBusy, &busy, 1) && busy == 0) {
            __log_print_debug("I2C ready");
            return 0;
        }
        if (++polls > 50 * (n + 1)) {
            __log_print_error("I2C Time out");
            return 0;
        }
        __mcu_details__::MySleep(1);
    }
}

int HI3531ASOC_MCU::CheckLD_ROM_Idle() {
    for (int tries = 0; tries < kIdleTries; ++tries) {
        mTxBuf[0] = kIdleQuery;
        mRxBuf[0] = 0;
        i2c_access_LDROM(kBootLoaderSub, 1, mTxBuf, 3, mRxBuf);
        if (memcmp(mRxBuf, __mcu_firmware__::kIdleAnswer, 3) == 0) return 0;
        __mcu_details__::MySleep(kIdleRetryMs);
    }
    return 1;
}

void HI3531ASOC_MCU::GetMCUROMVersion() {
    memset(mAPROMVersion, 0, sizeof mAPROMVersion);
    mLDROMVersion = 0;
    s_version_read = __mcu_details__::VersionRead();
    unsigned char query[] = {0x12, 0x34, 0x57};
    unsigned char rx[7] = {};
    if (i2c_access(kMcuSub, sizeof query, query, sizeof rx, rx, kTurnaroundMs)) {
        bool identified = true;
        for (int tries = 0; identified && !__mcu_firmware__::IsApplication(rx);) {
            __log_print_debug("Wrong LDROM version number TryCount=%d rxbuf[0]=0x%x ,rxbuf[1]=0x%x,rxbuf[2]=0x%x", tries,
                              rx[0], rx[1], rx[2]);
            __mcu_details__::MySleep(kTurnaroundMs);
            i2c_access(kMcuSub, 0, nullptr, 3, rx, kTurnaroundMs);
            if (++tries >= kVersionTries) {
                __log_print_error("MCU GET WRONG --------------------------------- 1");
                identified = false;
            }
        }
        if (identified) {
            s_version_read.application = true;
            // A failed query leaves the identification reply in rx, which is
            // never a plausible version.
            query[2] = 0x58;
            keep_version_reply(i2c_access(kMcuSub, sizeof query, query, sizeof rx, rx, kTurnaroundMs), rx);
            for (int tries = 0; !IsPlausibleVersion(rx);) {
                __mcu_details__::MySleep(kTurnaroundMs);
                keep_version_reply(i2c_access(kMcuSub, 0, nullptr, sizeof rx, rx, kTurnaroundMs), rx);
                ++tries;
                __log_print_debug("Wrong APROM version number TryCount=%d rxbuf[0]=0x%x ,rxbuf[1]=0x%x,rxbuf[2]=0x%x",
                                  tries, rx[0], rx[1], rx[2]);
                if (tries >= kVersionTries) {
                    __log_print_error("MCU GET WRONG --------------------------------- 2");
                    return;
                }
            }
            memcpy(mAPROMVersion, rx, 3);
            memcpy(mAPROMVersionExtra, rx + 3, 3);
            mLDROMVersion = rx[6];
            return;
        }
        if (CheckLD_ROM_Idle() == 1) return;
    }
    // No application answered: the boot loader tells its own version.
    unsigned char info[kInformationSize] = {};
    mTxBuf[0] = kInformationQuery;
    bool ok = i2c_access_LDROM(kBootLoaderSub, 1, mTxBuf, kInformationSize, info);
    mLDROMVersion = (ok && info[2] == __mcu_firmware__::kInformationMarker[0] &&
                     info[3] == __mcu_firmware__::kInformationMarker[1])
                        ? info[0]
                        : 0;
}

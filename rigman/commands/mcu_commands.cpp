/*
 * Carries out the commands that reach the MCU, its tunnel and the other bus devices, each as a
 * trio: on_parse fills a request, on_req does the bus work and fills the answer, on_resp checks
 * the answer's id and prints it. Executors set up the answer before any transfer and mark success
 * only at the end, so each early return leaves a failure answer; they return true even then.
 * Stored bytes go through store_bytes and fetch_bytes, register access through read_registers and
 * write_registers. The bus work goes through the shared s_mcu object or the transfer helpers, and
 * the waits block the executor.
 */
#include "mcu_commands.h"

#include <cstdio>
#include <cstring>

#include "board_codes.h"
#include "TARNBoardInfo.h"
#include "ZzUtils.h"
#include "board_command.h"
#include "mcu_transfers.h"
#include "s_mcu.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {

namespace {

// Addresses here come in two forms. This one and the two channel addresses are already shifted for
// the bus: 0x64 is 7-bit 0x32, and 0x66 and 0x67 are the write and read sides of 0x33. kMcu is a
// plain 7-bit address that the frames below shift themselves.
const u8 kRegisterFile = 0x64;
const u8 kCommandChannel = 0x66;
const u8 kCommandReply = 0x67;
const u8 kMcu = 0x55;  // the MCU itself, behind its own tunnel

// MCU command groups of the bytes it keeps: hardware version and storage.
const u8 kHardwareVersion = 0x36;
// One byte for major, one for minor.
const u32 kHardwareVersionSize = 2;
const u8 kStorage = 0x37;
// Also the size of the local buffers in store_bytes and fetch_bytes, so no group handled by them
// may be longer than this.
const u32 kStorageSize = 12;
const int kStoredReplyMs = 200;

// The EDID self-update: start it, give it time, ask how it went.
const u8 kEdidUpdate = 0xE2;
const u8 kEdidCheck = 0xE3;
// Together with the wait after the check, an update that gets through both commands keeps its
// executor asleep for 3000 ms.
const int kEdidUpdateMs = 2000;
const int kEdidCheckMs = 1000;

// Passed as the last argument of the device id query, the one tunnel access here made directly on
// s_mcu.
const int kTurnaroundMs = 100;

// Boards with a fan the MCU drives.
struct fan_board {
    uint32_t board;
};
// On a board that is not listed, on_mcu_set_fan_speed sends nothing to the MCU and leaves its
// answer marked as failed.
const fan_board kFanBoards[] = {
    {boards::WREN4KOI_V12},
    {boards::WREN4KOI_V20},
};

// A register read answers its bytes in the response payload.
const u32 kMostReadBytes = sizeof(resp_t::u);

// The client's dump of n bytes: rows of eight, the last one holding what is left.
void print_bytes(const u8* bytes, int n) {
    __log_print_debug("bytes = %d", n);
    int i = 0;
    // The test is strict, so a full last row is left to the code after the loop: 16 bytes print
    // one row here and eight bytes there, 20 print two rows here and four there. With n of 0 or
    // less neither part prints a row.
    for (; n - 8 > i; i += 8) {
        const u8* b = bytes + i;
        __log_print_info("[ 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X 0x%02X ]", b[0], b[1], b[2], b[3], b[4],
                         b[5], b[6], b[7]);
    }
    if (i >= n) return;
    // Exactly the longest row: two characters of opening, eight times the five of "0xNN ", then
    // the closing bracket and the terminating zero, 44 in all.
    char row[2 + 8 * 5 + 2] = "[ ";
    size_t at = 2;
    for (; i < n; ++i) at += (size_t)snprintf(row + at, sizeof row - at, "0x%02X ", bytes[i]);
    snprintf(row + at, sizeof row - at, "]");
    __log_print_info("%s", row);
}

// An answer without bytes still counts as this command's: it prints a count of 0 and returns true.
// False means only that the answer did not pass the id check.
bool print_dump(const resp_t& resp, uint32_t id) {
    if (!answers(resp, id)) return false;
    print_bytes(resp.u.raw, (int)resp.h.payload_size);
    return true;
}

// The bytes the MCU keeps, written and read with tunnel frames to the MCU
// built here, with a wait of their own before the reply.
bool store_bytes(u8 group, const u8* bytes, u32 n) {
    __log_print_debug("Writing...");
    // The MCU's own address with the write bit, 0x55 << 1 = 0xAA, then 0x12, the group and the
    // data. Hardware version 1.2 goes out as AA 12 36 01 02. The caller keeps n within
    // kStorageSize, as the frame has no more room.
    u8 frame[3 + kStorageSize] = {kMcu << 1, 0x12, group};
    memcpy(frame + 3, bytes, n);
    if (!i2c_write_bytes(kCommandChannel, frame, 3 + n)) {
        __log_print_error("%s(%d): i2c_write_bytes failed!", kExecutor, __LINE__);
        return false;
    }
    return true;
}

bool fetch_bytes(u8 group, u8* out, u32 n) {
    __log_print_debug("Read...");
    // The same address with the read bit, 0xAB, followed by the number of bytes wanted: the
    // hardware version is asked for with AB 02 12 36. This frame only requests; the bytes are
    // collected from kCommandReply after the wait.
    u8 frame[] = {kMcu << 1 | 1, (u8)n, 0x12, group};
    if (!i2c_write_bytes(kCommandChannel, frame, sizeof frame)) {
        __log_print_error("%s(%d): i2c_write_bytes failed!", kExecutor, __LINE__);
        return false;
    }
    MySleep(kStoredReplyMs);
    u8 reply[kStorageSize] = {};
    if (!i2c_read_bytes(kCommandReply, reply, n)) {
        __log_print_error("%s(%d): i2c_read_bytes failed!", kExecutor, __LINE__);
        return false;
    }
    // The caller's buffer is touched only after a complete read. On false it holds whatever it
    // held before, so callers must return without using it.
    memcpy(out, reply, n);
    return true;
}

// Register reads answer the bytes read, or nothing.
void read_registers(const req_t& req, resp_t& resp, int dev, u32 reg, u32 count) {
    // Starts as an empty answer, so both failure paths below can simply return; the size is raised
    // only when the bytes are in place.
    answer(req, resp, 0);
    // The count comes from the client and the bytes land directly in the response union, so a
    // larger one must be turned away before Read. The check also keeps the cast to int in range.
    if (count > kMostReadBytes) {
        __log_print_error("%s(%d): count = %u, unexpected value", kExecutor, __LINE__, count);
        return;
    }
    if (!s_mcu.Read(dev, (int)reg, resp.u.raw, (int)count)) {
        __log_print_error("%s(%d): mcu.Read failed", kExecutor, __LINE__);
        return;
    }
    resp.h.payload_size = count;
}

// Expects the caller to have run answer_flags: on failure the flags stay as that left them, and
// only a completed write turns them to 0.
void write_registers(resp_t& resp, int dev, u32 reg, u8* bytes, u32 n) {
    if (!s_mcu.Write(dev, (int)reg, bytes, (int)n)) {
        __log_print_error("%s(%d): mcu.Write failed", kExecutor, __LINE__);
        return;
    }
    resp.u.flags = 0;
}

// A 7-bit bus address; a larger one, shifted, would reach another device.
bool seven_bit(u32 dev7) {
    // 0x7F << 1 is 0xFE, the last address that fits a byte; 0x80 would become 0x100.
    if (dev7 <= 0x7F) return true;
    __log_print_error("%s(%d): dev7 = 0x%X, unexpected value", kExecutor, __LINE__, dev7);
    return false;
}

}  // namespace

namespace on_board_type {

// on_parse builds the request with this id and on_resp accepts only an answer that matches it, so
// both take it from one constant. The other commands follow the same pattern.
const uint32_t kId = 0x100;

bool on_parse(req_t& req, resp_t&) { return parse_nothing(req, kId, 4); }

bool on_req(req_t& req, resp_t& resp) {
    answer(req, resp, sizeof resp.u.board_type);
    resp.u.board_type = TARN_BOARD_TYPE;
    return true;
}

bool on_resp(req_t&, resp_t& resp) {
    if (!answers(resp, kId)) return false;
    __log_print_info("TARN_BOARD_TYPE = 0x%08X", resp.u.board_type);
    return true;
}

}  // namespace on_board_type

namespace on_mcu_version {

const uint32_t kId = 0x101;

bool on_parse(req_t& req, resp_t&) { return parse_nothing(req, kId, 4); }

// The versions the MCU told when the daemon started it.
bool on_req(req_t& req, resp_t& resp) {
    answer(req, resp, sizeof resp.u.mcu_version);
    // Served from the copy in s_mcu without bus traffic. The boot loader byte can change later:
    // UpdateAPROM passes mLDROMVersion to its jump, which stores the version it reads there, or 0
    // when the information block does not come.
    memcpy(resp.u.mcu_version.aprom, s_mcu.mAPROMVersion, sizeof resp.u.mcu_version.aprom);
    resp.u.mcu_version.ldrom = s_mcu.mLDROMVersion;
    return true;
}

bool on_resp(req_t&, resp_t& resp) {
    if (!answers(resp, kId)) return false;
    const u8* a = resp.u.mcu_version.aprom;
    u8 ld = resp.u.mcu_version.ldrom;
    // The fourth number is the boot loader version, the byte that the next line prints alone; the
    // application version is the first three.
    __log_print_info("aprom = [%d(0x%02X) %d(0x%02X) %d(0x%02X) %d(0x%02X)]", a[0], a[0], a[1], a[1], a[2], a[2], ld,
                     ld);
    __log_print_info("ldrom = [%d(0x%02X)]", ld, ld);
    return true;
}

}  // namespace on_mcu_version

namespace on_mcu_set_hwver {

const uint32_t kId = 0x106;

bool on_parse(req_t& req, resp_t&) { return parse_words_and_bytes(req, kId, 2); }

bool on_req(req_t& req, resp_t& resp) {
    answer_flags(req, resp);
    // The request fields may be read only after this check; a request that is too short gets the
    // failure answer without any bus traffic.
    if (!carries(req, sizeof req.u.mcu_set_hwver)) return true;
    uint32_t major = req.u.mcu_set_hwver.major, minor = req.u.mcu_set_hwver.minor;
    __log_print_info("HW version: %d.%d", (int)major, (int)minor);
    // Each number travels as one byte, so 0 to 255 come back unchanged while 258 would be stored
    // as 2.
    const u8 version[kHardwareVersionSize] = {(u8)major, (u8)minor};
    if (store_bytes(kHardwareVersion, version, sizeof version)) resp.u.flags = 0;
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kId); }

}  // namespace on_mcu_set_hwver

namespace on_mcu_hwver {

const uint32_t kId = 0x107;

bool on_parse(req_t& req, resp_t&) { return parse_nothing(req, kId, 4); }

bool on_req(req_t& req, resp_t& resp) {
    answer(req, resp, sizeof resp.u.mcu_hwver);
    // Preset for the failure return below. A byte from the MCU is 0 to 255, so -1.-1 cannot be
    // mistaken for a real version.
    resp.u.mcu_hwver.major = resp.u.mcu_hwver.minor = -1;
    u8 version[kHardwareVersionSize];
    if (!fetch_bytes(kHardwareVersion, version, sizeof version)) return true;
    __log_print_info("HW Version: %d.%d", version[0], version[1]);
    resp.u.mcu_hwver.major = version[0];
    resp.u.mcu_hwver.minor = version[1];
    return true;
}

bool on_resp(req_t&, resp_t& resp) {
    if (!answers(resp, kId)) return false;
    __log_print_info("hwver = %d.%d", resp.u.mcu_hwver.major, resp.u.mcu_hwver.minor);
    return true;
}

}  // namespace on_mcu_hwver

namespace on_mcu_update_edid {

const uint32_t kId = 0x10A;

bool on_parse(req_t& req, resp_t&) { return parse_nothing(req, kId, 4); }

// The result word is written only when the check could be read.
bool on_req(req_t& req, resp_t& resp) {
    answer(req, resp, sizeof resp.u.mcu_update_edid);
    resp.u.mcu_update_edid.flags = -1;
    // The order and both waits matter: 0xE2 starts the update and gets 2000 ms, 0xE3 asks for the
    // check and gets 1000 ms, and only then is the result byte read. A failed write ends the
    // sequence, so the check is never requested for an update that could not be started.
    const struct {
        const char* say;
        u8 command;
        int wait_ms;
    } steps[] = {{"Write EDID...", kEdidUpdate, kEdidUpdateMs}, {"Check EDID", kEdidCheck, kEdidCheckMs}};
    for (const auto& step : steps) {
        __log_print_debug("%s", step.say);
        u8 command = step.command;
        if (!i2c_write_bytes(kCommandChannel, &command, 1)) {
            __log_print_error("%s(%d): i2c_write_bytes failed!", kExecutor, __LINE__);
            return true;
        }
        MySleep(step.wait_ms);
    }
    u8 result = 0;
    if (!s_mcu.mcu_read(kCommandChannel, 0, &result, 1)) {
        __log_print_error("%s(%d): mcu_read failed!", kExecutor, __LINE__);
        return true;
    }
    __log_print_info("Check EDID: %X", result);
    // Says that the result byte was read, not that the update went well; the MCU's verdict is in
    // result, passed on unjudged.
    resp.u.mcu_update_edid.flags = 0;
    resp.u.mcu_update_edid.result = result;
    return true;
}

bool on_resp(req_t&, resp_t& resp) {
    if (!answers(resp, kId)) return false;
    // The result is meaningful only beside flags = 0, since the executor leaves it unset on
    // failure.
    __log_print_info("flags = %d, result = %d", resp.u.mcu_update_edid.flags, resp.u.mcu_update_edid.result);
    return true;
}

}  // namespace on_mcu_update_edid

namespace on_mcu_gpio_out {

const uint32_t kId = 0x10B;

bool on_parse(req_t& req, resp_t&) { return parse_words_and_bytes(req, kId, 3); }

bool on_req(req_t& req, resp_t& resp) {
    answer_flags(req, resp);
    if (!carries(req, sizeof req.u.mcu_gpio_out)) return true;
    // The return value of GPIOOutput alone decides the status; nothing is read back from the line.
    if (s_mcu.GPIOOutput(req.u.mcu_gpio_out.group, req.u.mcu_gpio_out.pin, req.u.mcu_gpio_out.value)) resp.u.flags = 0;
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kId); }

}  // namespace on_mcu_gpio_out

namespace on_mcu_get_xo3_device_id {

const uint32_t kId = 0x117;

bool on_parse(req_t& req, resp_t&) { return parse_nothing(req, kId, 4); }

// Zeros when the MCU could not be asked.
bool on_req(req_t& req, resp_t& resp) {
    answer(req, resp, sizeof resp.u.mcu_get_xo3_device_id);
    u8 query[] = {0x12, 0x34, 0x59};
    // Must start as zeros: the outcome of i2c_access is not looked at, so a transfer that delivers
    // nothing is answered from this buffer.
    u8 id[sizeof resp.u.mcu_get_xo3_device_id] = {};
    s_mcu.i2c_access(kMcu, sizeof query, query, sizeof id, id, kTurnaroundMs);
    memcpy(resp.u.mcu_get_xo3_device_id, id, sizeof id);
    return true;
}

bool on_resp(req_t&, resp_t& resp) {
    if (!answers(resp, kId)) return false;
    const u8* id = resp.u.mcu_get_xo3_device_id;
    __log_print_info("id = [%d(0x%02X) %d(0x%02X) %d(0x%02X)]", id[0], id[0], id[1], id[1], id[2], id[2]);
    return true;
}

}  // namespace on_mcu_get_xo3_device_id

namespace on_mcu_i2c_access {

const uint32_t kId = 0x11B;

bool on_parse(req_t& req, resp_t&) { return parse_words_and_bytes(req, kId, 2); }

// The tunnel refuses more than it can carry; the answer then has no bytes.
bool on_req(req_t& req, resp_t& resp) {
    answer_flags(req, resp);
    // Only the fixed words are required, since the data after them may have any length, none
    // included. Having checked them, the subtraction below cannot wrap: a payload of 11 bytes
    // leaves 3 to send.
    const uint32_t words = 8;  // dev7, rlen
    if (!carries(req, words)) return true;
    uint32_t rlen = req.u.mcu_i2c_access.rlen;
    if (!i2c_access((u8)req.u.mcu_i2c_access.dev7, req.h.payload_size - words, req.u.mcu_i2c_access.data, rlen,
                    resp.u.mcu_i2c_access.data)) {
        __log_print_error("%s(%d): i2c_access failed", kExecutor, __LINE__);
        return true;
    }
    resp.u.flags = 0;
    // The status word comes first and the bytes follow it, so the size covers both. It grows only
    // here, after success, and on_resp takes the same word off again to get the count.
    resp.h.payload_size = sizeof resp.u.flags + rlen;
    return true;
}

bool on_resp(req_t&, resp_t& resp) {
    if (!print_flags(resp, kId)) return false;
    // Subtracted as signed numbers: a payload shorter than the status word gives a negative count,
    // for which print_bytes prints no row, where unsigned arithmetic would wrap to a huge one.
    print_bytes(resp.u.mcu_i2c_access.data, (int)resp.h.payload_size - (int)sizeof resp.u.flags);
    return true;
}

}  // namespace on_mcu_i2c_access

namespace on_mcu_set_fan_speed {

const uint32_t kId = 0x120;

bool on_parse(req_t& req, resp_t&) { return parse_words_and_bytes(req, kId, 1); }

bool on_req(req_t& req, resp_t& resp) {
    answer_flags(req, resp);
    if (!carries(req, sizeof req.u.mcu_set_fan_speed)) return true;
    // Checked before the command is built, so other boards see no bus traffic.
    if (!find_board(kFanBoards)) {
        no_board_function();
        return true;
    }
    u8 command[] = {0x12, 0x34, 0x99, (u8)req.u.mcu_set_fan_speed.speed};
    // No reply is asked for, hence the zero length and null buffer. A status of 0 means that the
    // transfer went through, not that the fan reached the speed.
    if (!i2c_access(kMcu, sizeof command, command, 0, nullptr)) {
        __log_print_error("%s(%d): i2c_access failed", kExecutor, __LINE__);
        return true;
    }
    resp.u.flags = 0;
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kId); }

}  // namespace on_mcu_set_fan_speed

namespace on_xxx_mcu_read {

const uint32_t kId = 0x502;

bool on_parse(req_t& req, resp_t&) { return parse_words_and_bytes(req, kId, 2); }

bool on_req(req_t& req, resp_t& resp) {
    // Either branch sets up the answer once: read_registers does it itself, and a short request
    // gets an empty one here, which the client prints as 0 bytes.
    if (!carries(req, sizeof req.u.xxx_mcu_read))
        answer(req, resp, 0);
    else
        read_registers(req, resp, kRegisterFile, req.u.xxx_mcu_read.reg, req.u.xxx_mcu_read.count);
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_dump(resp, kId); }

}  // namespace on_xxx_mcu_read

namespace on_xxx_mcu_write {

const uint32_t kId = 0x503;

bool on_parse(req_t& req, resp_t&) { return parse_words_and_bytes(req, kId, 1); }

bool on_req(req_t& req, resp_t& resp) {
    answer_flags(req, resp);
    // The register word is the fixed part; what follows is data, so a payload of 7 bytes writes 3.
    // The check must come before the subtraction.
    const uint32_t words = 4;  // reg
    if (carries(req, words))
        write_registers(resp, kRegisterFile, req.u.xxx_mcu_write.reg, req.u.xxx_mcu_write.data,
                        req.h.payload_size - words);
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kId); }

}  // namespace on_xxx_mcu_write

namespace on_xxx_mcu_set_storage {

const uint32_t kId = 0x506;

bool on_parse(req_t& req, resp_t&) { return parse_words_and_bytes(req, kId, 0); }

// The answer keeps its 12 bytes; the first word is the status, 0 when the
// MCU took the bytes.
bool on_req(req_t& req, resp_t& resp) {
    answer(req, resp, kStorageSize);
    // The status shares its place in the union with the first answer bytes, so it is set after
    // answer and stays -1 unless all went well.
    resp.u.flags = -1;
    // Evaluated left to right: the MCU is written only when the request holds all 12 bytes, so
    // storage is not filled from a partial one.
    if (carries(req, kStorageSize) && store_bytes(kStorage, req.u.xxx_mcu_storage, kStorageSize)) resp.u.flags = 0;
    return true;
}

bool on_resp(req_t&, resp_t& resp) {
    if (!answers(resp, kId)) return false;
    // A failed store is still a valid answer to this command, so it is reported and the function
    // returns true.
    if (resp.u.flags != 0)
        __log_print_error("%s(%d): xxx_mcu_set_storage failed", kPrinter, __LINE__);
    else
        __log_print_info("xxx_mcu_set_storage success");
    return true;
}

}  // namespace on_xxx_mcu_set_storage

namespace on_xxx_mcu_get_storage {

const uint32_t kId = 0x507;

bool on_parse(req_t& req, resp_t&) { return parse_nothing(req, kId, kStorageSize); }

// No bytes when the storage could not be read.
bool on_req(req_t& req, resp_t& resp) {
    answer(req, resp, 0);
    u8 b[kStorageSize];
    if (!fetch_bytes(kStorage, b, kStorageSize)) return true;
    __log_print_info("Result: %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X %02X", b[0], b[1], b[2], b[3],
                     b[4], b[5], b[6], b[7], b[8], b[9], b[10], b[11]);
    memcpy(resp.u.xxx_mcu_storage, b, kStorageSize);
    // There is no status word in this answer; its size is the status. It stays 0 on failure, which
    // is what on_resp tests for.
    resp.h.payload_size = kStorageSize;
    return true;
}

bool on_resp(req_t&, resp_t& resp) {
    if (!answers(resp, kId)) return false;
    // Guards the loop below, which reads all 12 bytes.
    if (resp.h.payload_size < kStorageSize) {
        __log_print_error("%s(%d): xxx_mcu_get_storage failed", kPrinter, __LINE__);
        return true;
    }
    for (unsigned i = 0; i < kStorageSize; ++i) __log_print_info("storage %u is 0x%02X", i, resp.u.xxx_mcu_storage[i]);
    return true;
}

}  // namespace on_xxx_mcu_get_storage

namespace on_xxx_read {

const uint32_t kId = 0x508;

bool on_parse(req_t& req, resp_t&) { return parse_words_and_bytes(req, kId, 3); }

bool on_req(req_t& req, resp_t& resp) {
    // The address is looked at only once the request is known to hold it. Shifted, it has the form
    // of kRegisterFile: dev7 0x32 becomes 0x64 and reaches the same registers as on_xxx_mcu_read.
    if (!carries(req, sizeof req.u.xxx_read) || !seven_bit(req.u.xxx_read.dev7))
        answer(req, resp, 0);
    else
        read_registers(req, resp, (int)(req.u.xxx_read.dev7 << 1), req.u.xxx_read.reg, req.u.xxx_read.count);
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_dump(resp, kId); }

}  // namespace on_xxx_read

namespace on_xxx_write {

const uint32_t kId = 0x509;

bool on_parse(req_t& req, resp_t&) { return parse_words_and_bytes(req, kId, 2); }

bool on_req(req_t& req, resp_t& resp) {
    answer_flags(req, resp);
    // Two fixed words before the data, so a payload of 10 bytes writes 2.
    const uint32_t words = 8;  // dev7, reg
    // A short request or an address above 0x7F skips the write, and the answer keeps the status
    // that answer_flags gave it.
    if (carries(req, words) && seven_bit(req.u.xxx_write.dev7))
        write_registers(resp, (int)(req.u.xxx_write.dev7 << 1), req.u.xxx_write.reg, req.u.xxx_write.data,
                        req.h.payload_size - words);
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kId); }

}  // namespace on_xxx_write

}  // namespace __rigman_detail__

/*
 * Reads or writes the 256 bytes of one HDMI port's EDID EEPROM and answers with their 8-bit sum,
 * which is 0 for a valid EDID. Both executors set flags to -1, check the payload and the port,
 * raise the port's select line, move 32 blocks of 8 bytes through i2c_access and lower the line
 * again. The EEPROMs share one address, so selecting must come before the first transfer. Whatever
 * can refuse a request, the burn's file included, is settled before a line changes.
 */
#include "edid_commands.h"

#include <unistd.h>

#include "board_command.h"
#include "edid_ports.h"
#include "maintenance_files.h"
#include "mcu_transfers.h"
#include "printable_text.h"
#include "s_mcu.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {

using ZzUtils::printable;

namespace {

const uint32_t kCheckEdid = 0x11E;
const uint32_t kBurnEdid = 0x11F;

const int kMaxPorts = edid_ports::kMaxPorts;
const unsigned int kEdidSize = 256;
// Offsets are multiples of 8, so a write never crosses an 8-byte page boundary, where an EEPROM
// with such pages would wrap around.
const unsigned int kBlock = 8;  // bytes per tunnel transfer
const int kSelectMs = 200;
// An EEPROM does not respond while it stores a block, so the next write has to wait.
const int kBlockWriteMs = 200;
// Not 0, so a failed read can't pass for a valid EDID; the client prints it as 170.
const unsigned char kCheckFailed = 0xAA;

// A port that passed the checks, with the board's select lines.
struct EdidPort {
    // Index into groups and pins, set only once check_port has found it below count. Entries of
    // both arrays from count on are left unset.
    unsigned int port;
    int groups[kMaxPorts];
    int pins[kMaxPorts];
    int address;
    int count;
};

// Refuses, before any traffic, a port above 3, a board without EDID ports and
// a port beyond the board's.
bool check_port(unsigned int chip, EdidPort& p) {
    if (chip > 3) {
        __log_print_error("%s(%d): unexpected value, chip=%d", __FUNCTION__, __LINE__, (int)chip);
        return false;
    }
    if (!get_hdmi_edid_port_info(p.groups, p.pins, p.address, p.count)) {
        __log_print_error("%s(%d): get_hdmi_edid_port_info failed", __FUNCTION__, __LINE__);
        return false;
    }
    // The first test is the same for all boards, this one uses the board's own count: with two
    // ports, chip 2 passes the first and stops here.
    if (chip >= (unsigned int)p.count) {
        __log_print_error("%s(%d): unexpected value, chip=%d", __FUNCTION__, __LINE__, (int)chip);
        return false;
    }
    p.port = chip;
    return true;
}

// Every line low, then the port's high: only its EEPROM stays connected.
void select_port(const EdidPort& p) {
    // Two lines high at once would put two EEPROMs on the same address, so all go low before one
    // is raised. With two ports this takes 3 x 200 = 600 ms.
    for (int i = 0; i < p.count; ++i) {
        s_mcu.GPIOOutput(p.groups[i], p.pins[i], 0);
        MySleep(kSelectMs);
    }
    s_mcu.GPIOOutput(p.groups[p.port], p.pins[p.port], 1);
    MySleep(kSelectMs);
}

void deselect_port(const EdidPort& p) {
    s_mcu.GPIOOutput(p.groups[p.port], p.pins[p.port], 0);
    MySleep(kSelectMs);
}

void log_block(unsigned int offset, const unsigned char* b) {
    __log_print_info("%d: %02X %02X %02X %02X %02X %02X %02X %02X", (int)offset, b[0], b[1], b[2], b[3], b[4], b[5],
                     b[6], b[7]);
}

// Takes the sum so far and wraps modulo 256, so it can run on from block to block: 0xF0 plus 0x20
// gives 0x10.
unsigned char add_bytes(unsigned char sum, const unsigned char* b, unsigned int n) {
    for (unsigned int i = 0; i < n; ++i) sum = (unsigned char)(sum + b[i]);
    return sum;
}

// The 8-bit sum of the EEPROM's bytes, or kCheckFailed when a block could not be read.
unsigned char check_eeprom(const EdidPort& p) {
    unsigned char sum = 0;
    for (unsigned int offset = 0; offset < kEdidSize; offset += kBlock) {
        unsigned char at = (unsigned char)offset;
        unsigned char block[16] = {};
        // Writes the one-byte start offset, then reads 8 bytes from there. The last offset is 248,
        // so it fits a byte.
        if (!i2c_access((unsigned char)p.address, 1, &at, kBlock, block)) {
            __log_print_error("%s(%d): i2c_access failed, i=%d", __FUNCTION__, __LINE__, (int)offset);
            return kCheckFailed;
        }
        log_block(offset, block);
        sum = add_bytes(sum, block, kBlock);
    }
    return sum;
}

// The 8-bit sum of the bytes written, or -1 when a block could not be
// written: a failed first block must not answer the 0 of a good EDID.
int write_eeprom(const EdidPort& p, const unsigned char* edid) {
    unsigned char sum = 0;
    for (unsigned int offset = 0; offset < kEdidSize; offset += kBlock) {
        // The EEPROM takes the first byte as the memory offset and the rest as data; the log and
        // the sum skip it with frame + 1.
        unsigned char frame[1 + kBlock] = {(unsigned char)offset};
        for (unsigned int i = 0; i < kBlock; ++i) frame[1 + i] = edid[offset + i];
        if (!i2c_access((unsigned char)p.address, sizeof frame, frame, 0, nullptr)) {
            __log_print_error("%s(%d): i2c_access failed, i=%d", __FUNCTION__, __LINE__, (int)offset);
            // Blocks before the failed one are already in the EEPROM, which then holds a mix of
            // new and old bytes.
            return -1;
        }
        log_block(offset, frame + 1);
        MySleep(kBlockWriteMs);
        sum = add_bytes(sum, frame + 1, kBlock);
    }
    // Covers the bytes sent, not what the EEPROM kept; mcu_check_edid reads that back.
    return sum;
}

// Only a regular file of at least 256 bytes will do; its first 256 are the EDID.
bool read_edid_file(const char* path, unsigned char* edid) {
    if (!file_accessible(path)) return false;
    size_t size = 0;
    int fd = open_regular_file(path, &size);
    if (fd == kNotRegularFile) return false;
    size_t n = 0;
    // read may return less than asked, say 100 bytes and then 156, so it repeats until 256 are in
    // or the file ends or fails. A file that did not open skips the loop and is logged below with
    // size 0.
    while (fd >= 0 && n < kEdidSize) {
        ssize_t got = read(fd, edid + n, kEdidSize - n);
        if (got <= 0) break;
        n += (size_t)got;
    }
    if (fd >= 0) close(fd);
    if (n == kEdidSize) return true;
    __log_print_error("%s(%d): Unexpected file (\"%s\") size ! (%d != %d)", __FUNCTION__, __LINE__,
                      printable(path).c_str(), (int)n, (int)kEdidSize);
    return false;
}

}  // namespace

// The arrays need room for kMaxPorts entries; on false nothing is written to the arguments.
bool get_hdmi_edid_port_info(int* groups, int* pins, int& address, int& count) {
    const edid_ports::PortLines* lines = edid_ports::lines_of(TARN_BOARD_TYPE);
    if (!lines) return false;
    for (int i = 0; i < lines->count; ++i) {
        groups[i] = lines->groups[i];
        pins[i] = lines->pins[i];
    }
    address = edid_ports::kEepromAddress;
    count = lines->count;
    return true;
}

namespace on_mcu_check_edid {

bool on_parse(req_t& req, resp_t&) { return parse_words(req, kCheckEdid, 1); }

bool on_req(req_t& req, resp_t& resp) {
    answer_flags(req, resp);
    EdidPort p;
    // A refused request also returns true: the refusal shows in flags, still -1.
    if (!carries(req, sizeof req.u.mcu_check_edid) || !check_port(req.u.mcu_check_edid.chip, p)) return true;
    select_port(p);
    resp.u.flags = check_eeprom(p);
    // Runs after a failed read too, so the port's line doesn't stay high.
    deselect_port(p);
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kCheckEdid); }

}  // namespace on_mcu_check_edid

namespace on_mcu_burn_edid {

bool on_parse(req_t& req, resp_t&) {
    req.h.id = kBurnEdid;
    req.h.payload_size = sizeof req.u.mcu_burn_edid;
    if (!parse_number(2, req.u.mcu_burn_edid.chip)) return false;
    return put_request_path(req.u.mcu_burn_edid.path, g_argv[3]);
}

bool on_req(req_t& req, resp_t& resp) {
    answer_flags(req, resp);
    EdidPort p;
    // Only chip is required here; a path that can't be used makes request_path return null, which
    // is tested below.
    if (!carries(req, sizeof req.u.mcu_burn_edid.chip) || !check_port(req.u.mcu_burn_edid.chip, p)) return true;
    const char* path = request_path(req, req.u.mcu_burn_edid.path);
    unsigned char edid[kEdidSize];
    // The whole file is in memory before a port is selected, so a missing or short one leaves the
    // EEPROM untouched.
    if (!path || !read_edid_file(path, edid)) return true;
    select_port(p);
    // A sum other than 0 or -1 means all blocks were sent, but the file's bytes don't add up to a
    // valid EDID.
    resp.u.flags = write_eeprom(p, edid);
    deselect_port(p);
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kBurnEdid); }

}  // namespace on_mcu_burn_edid
}  // namespace __rigman_detail__

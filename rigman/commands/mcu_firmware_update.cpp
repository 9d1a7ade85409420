#include "mcu_firmware_update.h"

#include <cstring>
#include <string>

#include "board_codes.h"
#include "board_command.h"
#include "board_table.h"
#include "maintenance_files.h"
#include "mcu_firmware.h"
#include "mcu_transfers.h"
#include "printable_text.h"
#include "s_mcu.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {

using ZzUtils::printable;

unsigned char UpdateAP_Tx[64];
unsigned char UpdateAP_Rx[64];

namespace {

namespace fw = __mcu_firmware__;

const uint32_t kBurnImage = 0x10C;

enum Result {
    kUpdated = 0,
    kNoBootLoader = 1,
    kBadImage = 2,
    kEraseTimeOut = 3,
    kEraseRefused = 4,
    kPageFailed = 5,
    kNotVerified = 6,
    kLoaderStartsFirst = 7,
    kNotRunning = 8,
    kLoaderBusy = 9,
};

enum PageResult {
    kPageWritten = 0,
    kPageStatusB = 1,
    kPageStatusA = 2,
    kPageStatusUnknown = 3,
    kPacketNotAcknowledged = 10,
};

const unsigned char kLoaderSub = 0x36;  // the boot loader's 7-bit address; the transfer goes to 0x6C
const unsigned char kMcuSub = 0x55;

// Boot-loader opcodes.
const unsigned char kPagePacket = 0xA0;
const unsigned char kConfigure = 0xA1;
const unsigned char kEraseAll = 0xA2;
const unsigned char kRunApplication = 0xA4;
const unsigned char kPageTrailer = 0xA7;
const unsigned char kInformation = 0xA8;
const unsigned char kBlankCheck = 0xAB;
const unsigned char kIdleQuery = 0xAC;

const unsigned int kInformationSize = 20;
const unsigned int kStatusSize = 3;
const unsigned int kPacketSize = 16;
const unsigned int kPacketData = 13;
const unsigned int kTrailerSize = 8;
const unsigned int kConfigSize = 12;
const unsigned char kFurtherPacket = 0xFF;  // page byte of a page's packets after its first
const unsigned int kPageSize = 512;
const unsigned int kFlashSize = 32768;  // a full flash closes with an empty page instead
const unsigned int kClosingPageSize = 16;
const unsigned int kZeroFrom = 14;  // bytes 14 to 43 of an application image are 0
const unsigned int kZeroTo = 44;
const unsigned int kBootFromLoader = 2;  // bit of configuration word 0

const int kIdleTries = 6;
const int kRetryMs = 50;
const int kJumpTries = 4;
const int kJumpSettleMs = 200;
const int kJumpPolls = 50;
const int kEraseSettleMs = 2000;
const int kFixedEraseMs = 15000;
const int kErasePollMs = 3000;
const int kErasePolls = 2000;
const int kEraseRestartMs = 300;
const int kBlankPolls = 50;
const int kPageStatusRereads = 11;
const int kFixedVerifyMs = 1000;
const int kConfigTries = 2;
const int kRunSettleMs = 1500;
const int kRunPolls = 51;

// Boards whose boot loader gets a fixed time to erase: it is not polled, and
// the blank check and the verification are left out.
struct FixedWaitBoard {
    uint32_t board;
};
const FixedWaitBoard kFixedWaitBoards[] = {
    {boards::BASALTA_V10},
    {boards::BASALTB_V11},
    {boards::LYNX45_V10},
    {boards::OTTER50_V10},
};

template <size_t N>
bool replied(const unsigned char (&value)[N]) {
    return memcmp(UpdateAP_Rx, value, N) == 0;
}

uint32_t get_le32(const unsigned char* b) { return b[0] | b[1] << 8 | b[2] << 16 | (uint32_t)b[3] << 24; }

void put_le32(unsigned char* b, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[i] = (unsigned char)(v >> (8 * i));
}

// One opcode to the boot loader, and its reply of rlen bytes read at once;
// false when a transfer failed.
bool loader_command(unsigned char opcode, unsigned int rlen) {
    UpdateAP_Tx[0] = opcode;
    return i2c_access_LDROM(kLoaderSub, 1, UpdateAP_Tx, rlen, UpdateAP_Rx);
}

void loader_read(unsigned int rlen) { i2c_access_LDROM(kLoaderSub, 0, nullptr, rlen, UpdateAP_Rx); }

// The information block into UpdateAP_Rx; true when it came with its marker.
// A read brings at most 16 bytes, so the programmed length (bytes 16-19)
// stays 0.
bool read_information_block() {
    memset(UpdateAP_Rx, 0, kInformationSize);
    UpdateAP_Tx[0] = kInformation;
    bool read = i2c_access_LDROM(kLoaderSub, 1, UpdateAP_Tx, kInformationSize, UpdateAP_Rx);
    return read && UpdateAP_Rx[2] == fw::kInformationMarker[0] && UpdateAP_Rx[3] == fw::kInformationMarker[1];
}

// True when the boot loader took the packet.
bool write_config(uint32_t word0, uint32_t word1) {
    unsigned char packet[kConfigSize] = {kConfigure, fw::kConfigGuard[0], fw::kConfigGuard[1], fw::kConfigGuard[2]};
    put_le32(packet + 4, word0);
    put_le32(packet + 8, word1);
    bool taken = i2c_access_LDROM(kLoaderSub, sizeof packet, packet, 0, nullptr);
    __log_print_debug("Update config ...");
    return taken;
}

void query_application() {
    unsigned char query[] = {0x12, 0x34, 0x57};
    i2c_access(kMcuSub, sizeof query, query, 3, UpdateAP_Rx);
}

bool send_jump_request() {
    memcpy(UpdateAP_Tx, fw::kJumpRequest, sizeof fw::kJumpRequest);
    i2c_access(kMcuSub, sizeof fw::kJumpRequest, UpdateAP_Tx, 3, UpdateAP_Rx);
    return replied(fw::kJumpAcknowledgement);
}

// Jump2LDROM; true when the application acknowledged the jump.
bool jump_to_loader(unsigned char* ldrom_version) {
    bool acknowledged = false;
    for (int tries = 0; !acknowledged && tries < kJumpTries; ++tries) acknowledged = send_jump_request();
    if (acknowledged) MySleep(kJumpSettleMs);
    *ldrom_version = read_information_block() ? UpdateAP_Rx[0] : 0;
    __log_print_debug("Jump2LDROM, %x %x %x", UpdateAP_Rx[2], UpdateAP_Rx[3], UpdateAP_Rx[0]);
    return acknowledged;
}

// The configuration words as the boot loader gave them (known), and whether
// action 4 changed them.
struct FoundConfig {
    bool known, changed;
    uint32_t word0, word1;
};

// The configuration words of the information block in UpdateAP_Rx.
FoundConfig config_in_block() {
    FoundConfig c = {true, false, get_le32(UpdateAP_Rx + 4), get_le32(UpdateAP_Rx + 8)};
    return c;
}

// What clear_loader_start last saw of the bit, and what its failure says.
enum ConfigSeen { kNotWritten, kNotReadBack, kReadBackSet };
const char* const kNotCleared[] = {
    "the configuration was not written; if the bit is set, the boot loader would start after a reset",
    "the configuration was written but not read back; if the bit is set, the boot loader would start after a reset",
    "it read back set; the boot loader would start after a reset",
};

// The configuration written with bit 1 of word 0 clear (word 1 as it is) and
// read back: true once the boot loader shows the bit clear. A refused
// transfer or the bit still set gets one more try after the idle query; tried
// counts a try that already failed before the first write.
bool clear_loader_start(const FoundConfig& config, int tried) {
    ConfigSeen seen = kNotWritten;
    for (int tries = tried; config.known && tries < kConfigTries; ++tries) {
        if (tries > 0 && CheckLD_ROM_Idle() != 0) break;
        bool written = write_config(config.word0 & ~kBootFromLoader, config.word1);
        if (read_information_block()) {
            if (!(get_le32(UpdateAP_Rx + 4) & kBootFromLoader)) return true;
            seen = kReadBackSet;
        } else if (written) {
            seen = kNotReadBack;
        }
    }
    __log_print_error("Fail to clear bit 1 of configuration word 0: %s", kNotCleared[seen]);
    return false;
}

uint32_t sum32(const unsigned char* data, size_t n) {
    uint32_t sum = 0;
    for (size_t i = 0; i < n; ++i) sum += data[i];
    return sum;
}

// Step 1, through the one open of the file: an application image that fits
// the flash, with zeros at bytes 14 to 43. Every check is done before the
// first byte goes to the MCU.
int check_image_file(const char* path, FileImage& image) {
    const std::string shown = printable(path);
    __log_print_info("Checking APROM update file %s...", shown.c_str());
    image = read_regular_file(path, kFlashSize);
    if (image.len == 0) return kBadImage;
    bool zeros = image.len >= kZeroTo;
    for (unsigned int i = kZeroFrom; zeros && i < kZeroTo; ++i) zeros = image.data[i] == 0;
    if (!zeros) {
        __log_print_error("Wrong APROM file");
        return kBadImage;
    }
    __log_print_info("Check APROM update file %s end", shown.c_str());
    __log_print_info("Updating APROM %s...", shown.c_str());
    return kUpdated;
}

// Action 2: an application that can jump is asked to start the boot loader.
// ran tells whether the application answered.
int jump_from_application(bool& ran) {
    __log_print_debug("Action 2:");
    query_application();
    const unsigned char revision = UpdateAP_Rx[2];
    ran = fw::IsApplication(UpdateAP_Rx);
    if (!ran ||
        (revision != fw::kJumpCapableRevisions[0] && revision != fw::kJumpCapableRevisions[1]))
        return kUpdated;
    send_jump_request();
    unsigned char first = fw::kJumpRequest[0];
    for (int polls = 0; !replied(fw::kJumpAcknowledgement);) {
        ++polls;
        if (CheckLD_ROM_Idle() == 0) return kUpdated;
        if (polls > kJumpPolls) {
            __log_print_error("Fail to jump LD ROM");
            return kNoBootLoader;
        }
        i2c_access(kMcuSub, 1, &first, 3, UpdateAP_Rx);
    }
    MySleep(kJumpSettleMs);
    return kUpdated;
}

int idle_or(Result busy, const char* message) {
    if (CheckLD_ROM_Idle() == 0) return kUpdated;
    __log_print_error("%s", message);
    return busy;
}

// Action 4: the boot loader is to start itself after a reset until it is done.
int mark_update(FoundConfig& found) {
    __log_print_debug("Action 4");
    found = FoundConfig();
    if (read_information_block()) {
        found = config_in_block();
        found.changed = !(found.word0 & kBootFromLoader);
        if (found.changed) write_config(found.word0 | kBootFromLoader, found.word1);
    }
    return idle_or(kNoBootLoader, "Fail to jump LD ROM");
}

// Action 5; on the fixed-wait boards the erase is given its time instead.
// An erase command that was not taken fails at once: pages programmed over
// the old application would mix the two, and no erase status would come.
int erase_all(bool fixed_wait) {
    __log_print_debug("Action 5");
    __log_print_debug("In Erase All...");
    if (!loader_command(kEraseAll, 0)) {
        __log_print_error("Fail to erase APROM");
        return kEraseRefused;
    }
    MySleep(kEraseSettleMs);
    if (fixed_wait) {
        MySleep(kFixedEraseMs);
        return kUpdated;
    }
    loader_read(kStatusSize);
    for (int polls = 0;;) {
        __log_print_debug("Erasing(%d)... %x %x %x", polls, UpdateAP_Rx[0], UpdateAP_Rx[1], UpdateAP_Rx[2]);
        if (replied(fw::kEraseDone)) {
            __log_print_info("Erase finish...");
            break;
        }
        MySleep(kErasePollMs);
        if (++polls > kErasePolls) {
            __log_print_error("Time out erase finish...");
            return kEraseTimeOut;
        }
        loader_read(kStatusSize);
        if (replied(fw::kEraseRestart)) {
            loader_command(kEraseAll, kStatusSize);
            MySleep(kEraseRestartMs);
        }
    }
    __log_print_debug("Out Erase All...");
    return idle_or(kLoaderBusy, "Busy in LDROM");
}

// Action 6, whose failure does not stop the update.
int blank_check() {
    __log_print_debug("Action 6");
    loader_command(kBlankCheck, kStatusSize);
    for (int polls = 0;; loader_read(kStatusSize)) {
        __log_print_debug("Erasing(%d)... %x %x %x", polls, UpdateAP_Rx[0], UpdateAP_Rx[1], UpdateAP_Rx[2]);
        if (replied(fw::kBlankPass)) {
            __log_print_debug("Blank Check Success");
            break;
        }
        if (replied(fw::kBlankFail)) {
            __log_print_error("Blank Check Fail");
            break;
        }
        MySleep(kRetryMs);
        if (++polls > kBlankPolls) {
            __log_print_debug("Time out blank check ...");
            break;
        }
    }
    return idle_or(kLoaderBusy, "Busy in LDROM");
}

// Action 7: pages of 512 bytes; the stream always ends with a shorter page,
// a closing page of 16 zeros after an image of whole pages, or an empty page
// after a full flash.
int write_pages(unsigned char* image, unsigned int n) {
    __log_print_debug("Action 7");
    unsigned char closing[kClosingPageSize] = {};
    for (unsigned int remaining = n, offset = 0, page = 0;;) {
        int r = UpdateOnePage(page, image + offset, remaining < kPageSize ? remaining : kPageSize);
        bool close = r == kPageWritten && remaining == kPageSize && n != kFlashSize;
        if (close) r = UpdateOnePage(page + 1, closing, sizeof closing);
        if (r != kPageWritten) {
            __log_print_error("Fail to write page..");
            return kPageFailed;
        }
        if (close || remaining < kPageSize) return kUpdated;
        remaining -= kPageSize;
        offset += kPageSize;
        ++page;
        __log_print_info("Update page %d (%d / %d) ...", (int)page, (int)(n - remaining), (int)n);
    }
}

// Action 8: the checksum that the boot loader reports, and the configuration
// bit of action 4 cleared and read back clear; the fixed-wait boards only
// wait. The programmed length is shown but not compared: it never arrives
// (read_information_block). A checksum that differs clears verified, a bit
// not seen clear clears configured; the update goes on either way. Without a
// block the words are those that action 4 found.
int verify(bool fixed_wait, uint32_t sum, unsigned int n, const FoundConfig& found, bool& verified,
           bool& configured) {
    __log_print_debug("Action 8");
    if (fixed_wait) {
        MySleep(kFixedVerifyMs);
        return kUpdated;
    }
    bool valid = read_information_block();
    uint32_t checksum = get_le32(UpdateAP_Rx + 12), length = get_le32(UpdateAP_Rx + 16);
    const FoundConfig config = valid ? config_in_block() : found;
    verified = checksum == sum;
    if (!verified)
        __log_print_error("FAIL_CHECKSUM, checksum = (%d ?= %d), len = (%d ?= %d)", (int)checksum, (int)sum,
                          (int)length, (int)n);
    configured = (valid && !(config.word0 & kBootFromLoader)) || clear_loader_start(config, valid ? 0 : 1);
    return idle_or(kLoaderBusy, "Busy in LDROM");
}

// Action 9: answered is logged once the application answers.
int run_application(const char* answered) {
    __log_print_debug("Run APROM");
    loader_command(kRunApplication, 0);
    MySleep(kRunSettleMs);
    for (int attempt = 0; attempt < kRunPolls; ++attempt) {
        query_application();
        if (fw::IsApplication(UpdateAP_Rx)) {
            __log_print_info("%s", answered);
            return kUpdated;
        }
        __log_print_debug("UpdateAP_Rx(%d): %02X %02X %02X", attempt, UpdateAP_Rx[0], UpdateAP_Rx[1], UpdateAP_Rx[2]);
        MySleep(kRetryMs);
    }
    __log_print_error("Fail to run APROM");
    return kNotRunning;
}

// A refused erase left the flash as it was: the boot loader hands back to the
// application as at the end of an update on this board (its configuration
// back, then the run command), so the MCU serves at once.
void resume_application(bool fixed_wait, const FoundConfig& found) {
    if (!fixed_wait && found.changed) clear_loader_start(found, 0);
    run_application("The APROM runs as before");
}

// Actions 3 to 9, with the boot loader running, on the image of step 1. A
// flash that does not verify, or a configuration bit not seen clear, still
// gets actions 8 and 9 as a good update does, which leaves an MCU that takes
// the same update again; only the answer and the last line differ.
// from_application: the MCU ran its application when the update began, so its
// flash holds one that runs.
int program(const FileImage& image, bool from_application) {
    __log_print_debug("Action 3:");
    if (CheckLD_ROM_Idle() != 0) {
        __log_print_error("Fail to jump LD ROM");
        return kNoBootLoader;
    }
    unsigned int n = (unsigned int)image.len;
    __log_print_info("flength = %d bytes", (int)n);
    uint32_t sum = sum32(image.data.get(), n);
    bool fixed_wait = find_board(kFixedWaitBoards) != nullptr;
    FoundConfig found;
    int r = mark_update(found);
    if (r != kUpdated) return r;
    if ((r = erase_all(fixed_wait)) != kUpdated) {
        if (r == kEraseRefused && from_application) resume_application(fixed_wait, found);
        return r;
    }
    if (!fixed_wait && (r = blank_check()) != kUpdated) return r;
    if ((r = write_pages(image.data.get(), n)) != kUpdated) return r;
    bool verified = true, configured = true;
    if ((r = verify(fixed_wait, sum, n, found, verified, configured)) != kUpdated) return r;
    __log_print_debug("Action 9");
    if ((r = run_application(verified && configured ? "Success to update APROM" : "The APROM runs")) != kUpdated)
        return r;
    if (!verified) return kNotVerified;
    return configured ? kUpdated : kLoaderStartsFirst;
}

}  // namespace

int CheckLD_ROM_Idle() {
    for (int tries = 0; tries < kIdleTries; ++tries) {
        UpdateAP_Tx[0] = kIdleQuery;
        UpdateAP_Rx[0] = 0;
        i2c_access_LDROM(kLoaderSub, 1, UpdateAP_Tx, kStatusSize, UpdateAP_Rx);
        __log_print_debug("CheckLD_ROM_Idle: %x %x %x", UpdateAP_Rx[0], UpdateAP_Rx[1], UpdateAP_Rx[2]);
        if (replied(fw::kIdleAnswer)) return 0;
        MySleep(kRetryMs);
    }
    return 1;
}

void Jump2LDROM(unsigned char* ldrom_version) { jump_to_loader(ldrom_version); }

int UpdateOnePage(unsigned int page, unsigned char* data, unsigned int len) {
    unsigned char trailer[kTrailerSize] = {kPageTrailer, (unsigned char)len, fw::kTrailerGuard[0],
                                           fw::kTrailerGuard[1]};
    uint32_t sum = 0;
    unsigned char* packet = UpdateAP_Tx;
    packet[0] = kPagePacket;
    packet[1] = (unsigned char)page;
    do {
        unsigned int n = len < kPacketData ? len : kPacketData;
        packet[2] = (unsigned char)n;
        memset(packet + 3, 0, kPacketData);
        memcpy(packet + 3, data, n);
        sum += sum32(data, n);
        data += n;
        len -= n;
        i2c_access_LDROM(kLoaderSub, kPacketSize, packet, 2, UpdateAP_Rx);
        if (UpdateAP_Rx[0] != fw::kPacketAcknowledgement || UpdateAP_Rx[1] != page) {
            __log_print_error("FAIL_PAGE_TRANSFER \n");
            return kPacketNotAcknowledged;
        }
        packet[1] = kFurtherPacket;
    } while (len != 0);
    put_le32(trailer + 4, sum);
    i2c_access_LDROM(kLoaderSub, sizeof trailer, trailer, 2, UpdateAP_Rx);
    for (int rereads = 0; rereads < kPageStatusRereads; ++rereads) {
        if (replied(fw::kPageSuccess) || replied(fw::kPageStatusA) || replied(fw::kPageStatusB)) break;
        MySleep(kRetryMs);
        loader_read(2);
    }
    if (replied(fw::kPageSuccess)) return kPageWritten;
    if (replied(fw::kPageStatusA)) return kPageStatusA;
    if (replied(fw::kPageStatusB)) return kPageStatusB;
    return kPageStatusUnknown;
}

// The file is read once, and checked whole before the jump of an application
// that answered at start-up: a wrong file leaves the application running.
int UpdateAPROM(const char* path) {
    FileImage image;
    int r = check_image_file(path, image);
    if (r != kUpdated) return r;
    bool from_application = s_mcu.mAPROMVersion[0] != 0 && jump_to_loader(&s_mcu.mLDROMVersion);
    __log_print_debug("Action 1:");
    if (CheckLD_ROM_Idle() == 0) {
        __log_print_debug("Already in the LD ROM");
    } else {
        bool ran = false;
        r = jump_from_application(ran);
        if (r != kUpdated) return r;
        from_application = from_application || ran;
    }
    return program(image, from_application);
}

namespace on_mcu_burn_image {

bool on_parse(req_t& req, resp_t&) {
    return put_path_request(req, kBurnImage);
}

bool on_req(req_t& req, resp_t& resp) {
    answer_flags(req, resp);
    const char* path = request_path(req, req.u.mcu_burn_image.path);
    if (path && file_accessible(path) && UpdateAPROM(path) == kUpdated) {
        resp.u.flags = 0;
        daemon_warn_after_update(update_of::mcu_firmware);
    }
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kBurnImage); }

}  // namespace on_mcu_burn_image
}  // namespace __rigman_detail__

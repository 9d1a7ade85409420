#include "fpga_update.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/time.h>
#include <unistd.h>

#include "board_command.h"
#include "board_table.h"
#include "maintenance_files.h"
#include "mcu_firmware.h"
#include "mcu_transfers.h"
#include "printable_text.h"
#include "platform.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {

using ZzUtils::printable;

namespace {

const uint32_t kBurnFpgaImage = 0x118;

const unsigned char kPreamble[8] = {0xFF, 0xFF, 0xBD, 0xB3, 0xFF, 0xFF, 0x3B, 0x00};
const unsigned int kChunk = 16;
// The MCU counts the chunks it took in 16 bits: with the end block inside the
// data and a byte after it, no image the MCU can take is larger.
const size_t kLargestImage = 0x10000 * kChunk;
const unsigned int kChunksPerProgressLine = 16;

const unsigned char kMcu = 0x55;
const unsigned char kChannel = 0x66;
const unsigned char kErasing = 0x0E;
const unsigned char kProgramming = 0x70;
const int kEraseReads = 100;
const int kEraseMs = 2000;
const int kPollMs = 20;
const int kAckReads = 101;
const unsigned int kEndMark = 2;
const int kEndMarkTries = 3;
const int kCompleteMs = 200;
const int kQuestions = 20;
const unsigned int kIdentificationSize = 7;

// "/var/xo3_progress.log", truncated at the start; each line written at once.
// Failures to open or write it do not matter to the update, and it is opened
// and written without waiting: a FIFO there (without a reader, or one that
// stops reading) never holds the daemon.
class ProgressFile {
public:
    ProgressFile()
        : fd_(open(platform::path("/var/xo3_progress.log").c_str(),
                   O_WRONLY | O_CREAT | O_TRUNC | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666)) {}
    ~ProgressFile() {
        if (fd_ >= 0) close(fd_);
    }
    void line(const char* format, ...) __attribute__((format(printf, 2, 3))) {
        if (fd_ < 0) return;
        char text[128];
        va_list args;
        va_start(args, format);
        int n = vsnprintf(text, sizeof text - 1, format, args);
        va_end(args);
        if (n < 0) return;
        if (n > (int)sizeof text - 2) n = (int)sizeof text - 2;
        text[n++] = '\n';
        ssize_t written = write(fd_, text, (size_t)n);
        (void)written;
    }

private:
    ProgressFile(const ProgressFile&) = delete;
    ProgressFile& operator=(const ProgressFile&) = delete;
    int fd_;
};

// One 3-byte status of the MCU: its MachXO3 command and the chunks taken.
struct Status {
    unsigned char b[3];
    unsigned int count() const { return (unsigned int)(b[1] | b[2] << 8); }
};

// A status of a read that failed is all zero: it shows nothing.
bool read_status(Status& s) {
    if (i2c_access_XO3(kChannel, 0, nullptr, sizeof s.b, s.b)) return true;
    s = Status();
    return false;
}

// The MCU erases the FPGA flash: a status 0x70 counts only after a 0x0E.
bool wait_erase() {
    Status s = {};
    bool erasing = false;
    for (int reads = 0; reads < kEraseReads; ++reads) {
        read_status(s);
        __log_print_debug("The current handle XO3 command, index (0x%x, 0x%x, 0x%x)", s.b[0], s.b[1], s.b[2]);
        if (s.b[0] == kErasing) {
            __log_print_debug("In erasing");
            erasing = true;
            MySleep(kEraseMs);
        } else if (erasing && s.b[0] == kProgramming) {
            __log_print_debug("Out erasing");
            MySleep(kPollMs);
            return true;
        }
        MySleep(kPollMs);
    }
    __log_print_error("%s(%d): Something wrong here", __FUNCTION__, __LINE__);
    return false;
}

// Reads back to back until the MCU reports the chunk taken.
bool chunk_taken(unsigned int count) {
    Status s = {};
    for (int reads = 0; reads < kAckReads; ++reads) {
        read_status(s);
        __log_print_debug("XO3 (0x%x, 0x%x, 0x%x), send_count %d", s.b[0], s.b[1], s.b[2], (int)count);
        if (s.b[0] == kProgramming && s.count() == count) return true;
    }
    __log_print_error("%s(%d): Something wrong here", __FUNCTION__, __LINE__);
    return false;
}

// Steps 1 to 3: the MCU enters its update loop, erases the FPGA flash and
// takes the data chunk by chunk; false at the first step that fails.
bool send_image(unsigned char* data, unsigned int len, ProgressFile& progress) {
    __log_print_debug("1. Let MCU enter updating XO3 while loop");
    unsigned char enter[] = {0x12, 0x34, 0x61};
    unsigned char reply[3] = {};
    // The erase wait below shows whether the MCU entered its loop.
    mcu_i2c_access(kMcu, sizeof enter, enter, sizeof reply, reply);
    __log_print_debug("(0x%x, 0x%x, 0x%x)", reply[0], reply[1], reply[2]);
    __log_print_debug("2. MCU is erasing the XO3 flash, it needs 4 or 5 seconds.");
    if (!wait_erase()) return false;
    __log_print_debug("3, send the binary to MCU");
    for (unsigned int c = 0; c * kChunk < len;) {
        i2c_access_XO3(kChannel, kChunk, data + c * kChunk, 0, nullptr);
        if (c % kChunksPerProgressLine == 0) {
            double p = c * (double)kChunk / len * 100.0;
            __log_print_info("Progress... %.2f %%", p);
            progress.line("%.2f%%", p);
        }
        ++c;
        if (!chunk_taken(c)) return false;
    }
    return true;
}

// The end mark (any 2 bytes: the image's first two) ends the MCU's loop; a
// refused one is sent again, kEndMarkTries times in all. Once it went through
// the MCU is given the time to leave its loop.
bool end_loop(unsigned char* data) {
    for (int tries = 1;; ++tries) {
        if (i2c_access_XO3(kChannel, kEndMark, data, 0, nullptr)) break;
        if (tries == kEndMarkTries) {
            __log_print_error("%s(%d): Something wrong here", __FUNCTION__, __LINE__);
            return false;
        }
        MySleep(kPollMs);
    }
    MySleep(kCompleteMs);
    return true;
}

enum class Mode { kApplication, kLoop, kUnknown };

// Asks the MCU for its identification. The application answers with its
// identity, though a slow one may first hand back an earlier reply; the
// update loop answers every read with its status and ignores the question.
// The loop counts only when every reply reads as its status.
Mode ask_mode() {
    unsigned char query[] = {0x12, 0x34, 0x57};
    bool asked = false, loop = true;
    for (int i = 0; i < kQuestions; ++i) {
        unsigned char reply[kIdentificationSize] = {};
        // Once a question went through, its reply is read again, as at
        // start-up: a question asked anew would keep a slow MCU from answering.
        asked = asked ? i2c_access(kMcu, 0, nullptr, sizeof reply, reply)
                      : i2c_access(kMcu, sizeof query, query, sizeof reply, reply);
        if (asked && __mcu_firmware__::IsApplication(reply)) return Mode::kApplication;
        loop = loop && asked && (reply[0] == kErasing || reply[0] == kProgramming);
    }
    return loop ? Mode::kLoop : Mode::kUnknown;
}

// Before the enter command: the MCU runs its application, or is taken out of
// a loop that an earlier update left open (in this daemon or before it).
bool application_ready(unsigned char* data) {
    Mode mode = ask_mode();
    if (mode == Mode::kUnknown) {
        __log_print_error("%s(%d): the MCU did not tell whether it runs its application", __FUNCTION__, __LINE__);
        return false;
    }
    if (mode == Mode::kLoop) {
        __log_print_debug("The MCU is in its update loop: end it first");
        if (!end_loop(data) || ask_mode() != Mode::kApplication) {
            __log_print_error("%s(%d): the MCU did not leave its update loop", __FUNCTION__, __LINE__);
            return false;
        }
    }
    return true;
}

// Real-time clock, microseconds.
uint64_t now_us() {
    struct timeval tv;
    gettimeofday(&tv, nullptr);
    return (uint64_t)tv.tv_sec * 1000000u + (uint64_t)tv.tv_usec;
}

}  // namespace

unsigned int CheckXO3Binary(unsigned char* data, unsigned int len) {
    if (len < sizeof kPreamble || memcmp(data, kPreamble, sizeof kPreamble) != 0) return 0;
    for (unsigned int offset = 0; offset + kChunk <= len; offset += kChunk) {
        bool end_block = true;
        for (unsigned int i = 0; end_block && i < kChunk; ++i) end_block = data[offset + i] == 0xFF;
        if (end_block) return offset + kChunk < len ? offset + kChunk : 0;
    }
    return 0;
}

bool UpdateXO3(unsigned char* data, unsigned int len) {
    unsigned int data_len = CheckXO3Binary(data, len);
    if (data_len == 0) {
        __log_print_error("%s(%d): UpdateXO3 wrong data file", __FUNCTION__, __LINE__);
        return false;
    }
    return UpdateXO3_l(data, data_len);
}

bool UpdateXO3_l(unsigned char* data, unsigned int len) {
    ProgressFile progress;
    progress.line("0%%");
    if (!application_ready(data)) return false;
    if (!send_image(data, len, progress)) {
        // An MCU left in its loop would serve nothing else; outside the loop
        // the same two bytes are a tunnel frame, so only the loop gets them.
        if (ask_mode() == Mode::kLoop) end_loop(data);
        return false;
    }
    __log_print_debug("4: send any 2 bytes to tell the MCU end of binary data");
    if (!end_loop(data)) return false;
    __log_print_debug("5: wait for complete");
    progress.line("100%%");
    return true;
}

namespace on_mcu_burn_fpga_image {

bool on_parse(req_t& req, resp_t&) {
    return put_path_request(req, kBurnFpgaImage);
}

bool on_req(req_t& req, resp_t& resp) {
    answer_flags(req, resp);
    uint64_t start = now_us();
    const char* path = request_path(req, req.u.mcu_burn_fpga_image.path);
    if (path && file_accessible(path)) {
        FileImage image = read_regular_file(path, kLargestImage);
        if (!image.opened)
            __log_print_error("%s(%d): fopen \"%s\" failed", __FUNCTION__, __LINE__, printable(path).c_str());
        else if (UpdateXO3(image.data.get(), (unsigned int)image.len)) {
            resp.u.flags = 0;
            daemon_warn_after_update(update_of::fpga);
        }
    }
    __log_print_info("Spends %.2f s to upgrade XO3", (double)(now_us() - start) / 1000000.0);
    return true;
}

bool on_resp(req_t&, resp_t& resp) { return print_flags(resp, kBurnFpgaImage); }

}  // namespace on_mcu_burn_fpga_image
}  // namespace __rigman_detail__

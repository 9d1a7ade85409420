/*
 * Simulates the decoder driver behind its device node. A request enters through ioctl, which
 * passes it to handle and then traces the request and its result as one line. handle works on two
 * kinds of state: registers and set modes in memory shared between processes, and detected modes
 * and loss flags that tp2823_signals parses again when their text file has changed.
 * tp2823_table_text writes a table in the form that parse_table reads. Two named faults make the
 * open or chosen requests fail.
 */
#include "boardsim/tp2823_model.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "board_support/boards/tp2802_ioctl.h"
#include "boardsim/changed_file.h"
#include "boardsim/faults.h"
#include "boardsim/sim_root.h"
#include "boardsim/trace.h"

namespace boardsim {

const char* const kTp2823OpenFails = "tp2823_open_fails";
const char* const kTp2823IoctlFails = "tp2823_ioctl_fails";

namespace {

typedef uint8_t Table[kTp2823Chips][kTp2823Channels];

const uint8_t kNoMode = 7;

// A word of a file as a number, decimal (leading zeros too) or 0x-hex: its
// low byte, and whether it is above 255. False for a word that is no number.
struct Number {
    uint8_t low = 0;
    bool above_byte = false;
};
bool read_number(const std::string& word, Number* n) {
    // A bare "0x" is too short to count as hex, so its x makes it no number.
    const bool hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    const unsigned base = hex ? 16 : 10;
    unsigned long value = 0;  // kept below 256 x base: the low byte and whether it has grown past it
    for (size_t i = hex ? 2 : 0; i < word.size(); ++i) {
        const char c = word[i];
        unsigned digit;
        if (c >= '0' && c <= '9')
            digit = (unsigned)(c - '0');
        else if (hex && c >= 'a' && c <= 'f')
            digit = (unsigned)(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F')
            digit = (unsigned)(c - 'A' + 10);
        else
            return false;
        value = value * base + digit;
        // Checked before the mask drops the high bits, and never reset: "300" runs through 3, 30
        // and 300, which gives above_byte true and low 44.
        if (value > 0xFF) n->above_byte = true;
        value &= 0xFF;
    }
    n->low = (uint8_t)value;
    return true;
}

// A mode counts by its low bits; a loss by whether it is zero.
uint8_t as_mode(const Number& n) { return n.low; }
// Without above_byte, a loss of "256" would have low byte 0 and read as a camera that is present.
uint8_t as_loss(const Number& n) { return n.above_byte ? 0xFF : n.low; }

// One line per chip, one word per channel, words separated by spaces, tabs
// or commas; a channel whose word is left out, or is no number, keeps its
// value in unplugged.
void parse_table(const std::string& text, const Table& unplugged, uint8_t (*value)(const Number&), Table& table) {
    // Starting from unplugged rather than from the old table means that a word removed from the
    // file does not leave its earlier value behind. The array is passed by reference, so sizeof is
    // the whole table and not a pointer.
    memcpy(table, unplugged, sizeof table);
    const char* const kSeparators = " \t,\r";  // \r: a line may end in \r\n
    size_t start = 0;
    for (int chip = 0; chip < kTp2823Chips && start < text.size(); ++chip) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        size_t at = line.find_first_not_of(kSeparators);
        for (int channel = 0; channel < kTp2823Channels && at != std::string::npos; ++channel) {
            // For the last word find_first_of gives npos, which min cuts to the line's length; the
            // next search then finds nothing and ends the loop.
            const size_t after = std::min(line.find_first_of(kSeparators, at), line.size());
            Number n;
            // The channel advances even when the word is no number, so "2 - 5" sets channels 0 and
            // 2 and skips 1. Separators in a row count as one: "2,,5" sets channels 0 and 1.
            if (read_number(line.substr(at, after - at), &n)) table[chip][channel] = value(n);
            at = line.find_first_not_of(kSeparators, after);
        }
        // An empty line still uses up its chip, so a chip can be left at its unplugged values by
        // leaving its line blank.
        start = end + 1;
    }
}

// Fails the way a system call does, so a handler can return the result directly.
int fail(int error) {
    errno = error;
    return -1;
}

class Tp2823Node : public DeviceNode {
public:
    ~Tp2823Node() override { trace("tp2823 close"); }

    int ioctl(unsigned long request, void* arg) override {
        const int result = handle(request, arg);
        // Traced after the request is handled, so that one line holds both halves, such as "tp2823
        // TP2802_READ_REG chip=0 ch=1 reg=0x2A -> value=0x7".
        trace("%s -> %s", line_.c_str(), result == 0 ? outcome_.c_str() : ("err=" + std::to_string(errno)).c_str());
        return result;
    }

    // The driver moves its data through requests only.
    ssize_t read(void*, size_t) override { return fail(EINVAL); }
    ssize_t write(const void*, size_t) override { return fail(EINVAL); }

private:
    // Handles one request; line_ tells the request, outcome_ what it gave.
    int handle(unsigned long request, void* arg) {
        char text[128];
        outcome_ = "0";
        // An unknown request is refused before arg is touched, since nothing tells what arg would
        // point to.
        const char* name = request_name(request);
        if (!name) {
            snprintf(text, sizeof text, "tp2823 ioctl 0x%lX", request);
            line_ = text;
            return fail(ENOTTY);
        }
        if (!arg) {
            line_ = std::string("tp2823 ") + name;
            return fail(EFAULT);
        }
        // Relies on the record of every request starting with a chip byte and then a channel byte.
        // As unsigned bytes they cannot be negative, so the later range check needs only the upper
        // bound.
        const uint8_t* in = static_cast<const uint8_t*>(arg);
        const int chip = in[0], channel = in[1];
        snprintf(text, sizeof text, "tp2823 %s chip=%d ch=%d", name, chip, channel);
        line_ = text;
        if (request == tp2802::READ_REG || request == tp2802::WRITE_REG) {
            const auto* record = static_cast<const tp2802::register_record*>(arg);
            snprintf(text, sizeof text, " reg=0x%X", record->reg);
            line_ += text;
            if (request == tp2802::WRITE_REG) {
                snprintf(text, sizeof text, " value=0x%X", record->value);
                line_ += text;
            }
        } else if (request == tp2802::SET_VIDEO_MODE) {
            const auto* record = static_cast<const tp2802::video_mode_record*>(arg);
            snprintf(text, sizeof text, " mode=%d std=%d", record->mode, record->std);
            line_ += text;
        }
        // Comes after line_ is complete, so the trace shows the failed request in full, and before
        // the range checks, so an injected EIO wins over EINVAL.
        for (unsigned long failing : fault_numbers(kTp2823IoctlFails))
            if (failing == request) return fail(EIO);
        if (chip >= kTp2823Chips || channel >= kTp2823Channels) return fail(EINVAL);
        Tp2823Decoders& d = tp2823_decoders();
        switch (request) {
            case tp2802::READ_REG: {
                auto* record = static_cast<tp2802::register_record*>(arg);
                if (record->reg >= kTp2823Registers) return fail(EINVAL);
                record->value = d.registers[chip][channel][record->reg];
                snprintf(text, sizeof text, "value=0x%X", record->value);
                outcome_ = text;
                return 0;
            }
            case tp2802::WRITE_REG: {
                const auto* record = static_cast<const tp2802::register_record*>(arg);
                if (record->reg >= kTp2823Registers) return fail(EINVAL);
                d.registers[chip][channel][record->reg] = static_cast<uint8_t>(record->value);
                return 0;
            }
            case tp2802::SET_VIDEO_MODE: {
                const auto* record = static_cast<const tp2802::video_mode_record*>(arg);
                d.set_mode[chip][channel] = record->mode;
                d.set_std[chip][channel] = record->std;
                ++d.set_count[chip][channel];
                return 0;
            }
            case tp2802::GET_VIDEO_MODE: {
                auto* record = static_cast<tp2802::video_mode_record*>(arg);
                // The mode comes from the cameras' file and not from set_mode, so setting a mode
                // does not change what is detected; std is simply the one last set.
                record->mode = tp2823_signals().mode[chip][channel];
                record->std = d.set_std[chip][channel];
                snprintf(text, sizeof text, "mode=%d std=%d", record->mode, record->std);
                outcome_ = text;
                return 0;
            }
            // Other requests cannot get here, because request_name has already turned away the
            // numbers it does not know. A request added there needs its own case here.
            default: {  // GET_VIDEO_LOSS
                auto* record = static_cast<tp2802::video_loss_record*>(arg);
                record->lost = tp2823_signals().lost[chip][channel];
                snprintf(text, sizeof text, "lost=%d", record->lost);
                outcome_ = text;
                return 0;
            }
        }
    }

    static const char* request_name(unsigned long request) {
        switch (request) {
            case tp2802::READ_REG: return "TP2802_READ_REG";
            case tp2802::WRITE_REG: return "TP2802_WRITE_REG";
            case tp2802::SET_VIDEO_MODE: return "TP2802_SET_VIDEO_MODE";
            case tp2802::GET_VIDEO_MODE: return "TP2802_GET_VIDEO_MODE";
            case tp2802::GET_VIDEO_LOSS: return "TP2802_GET_VIDEO_LOSS";
            default: return nullptr;
        }
    }

    std::string line_;
    std::string outcome_;
};

}  // namespace

Tp2823Decoders& tp2823_decoders() {
    auto* d = static_cast<Tp2823Decoders*>(map_state("tp2823/decoders", sizeof(Tp2823Decoders)));
    // Callers get a reference and have no way to see a failure, so the process stops here.
    if (!d) abort();
    return *d;
}

Tp2823Signals tp2823_unplugged() {
    Tp2823Signals signals;
    // memset fills the tables correctly only because each entry is a single byte.
    memset(signals.mode, kNoMode, sizeof signals.mode);
    memset(signals.lost, 1, sizeof signals.lost);
    return signals;
}

// The tables are kept between calls and each is parsed only when its own file has changed. The
// reference is to that kept copy, which a later call may rewrite; a caller that needs a stable or
// editable table copies it.
const Tp2823Signals& tp2823_signals() {
    static const Tp2823Signals unplugged = tp2823_unplugged();
    static Tp2823Signals signals;
    static ChangedFile modes(kTp2823ModeFile), losses(kTp2823LossFile);
    std::string text;
    if (modes.changed(&text)) parse_table(text, unplugged.mode, as_mode, signals.mode);
    if (losses.changed(&text)) parse_table(text, unplugged.lost, as_loss, signals.lost);
    return signals;
}

std::string tp2823_table_text(const Table& table) {
    std::string text;
    for (int chip = 0; chip < kTp2823Chips; ++chip) {
        for (int channel = 0; channel < kTp2823Channels; ++channel)
            text += std::to_string(table[chip][channel]) + (channel + 1 < kTp2823Channels ? " " : "\n");
    }
    return text;
}

std::unique_ptr<DeviceNode> open_tp2823_node() {
    std::string text;
    if (fault(kTp2823OpenFails, &text)) {
        // Text that is no number gives 0 here and so falls back to ENOENT.
        const int error = atoi(text.c_str());
        trace("tp2823 open -> err=%d", error > 0 ? error : ENOENT);
        // Set after the trace call, whose own system calls could change errno.
        errno = error > 0 ? error : ENOENT;
        return nullptr;
    }
    trace("tp2823 open");
    return std::unique_ptr<DeviceNode>(new Tp2823Node);
}

}  // namespace boardsim

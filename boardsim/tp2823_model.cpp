#include "boardsim/tp2823_model.h"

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

// One line per chip, one number per channel; what is not given keeps its
// value in unplugged.
void parse_table(const std::string& text, const Table& unplugged, Table& table) {
    memcpy(table, unplugged, sizeof table);
    size_t start = 0;
    for (int chip = 0; chip < kTp2823Chips && start < text.size(); ++chip) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        const std::string line = text.substr(start, end - start);
        const char* p = line.c_str();
        for (int channel = 0; channel < kTp2823Channels; ++channel) {
            while (*p == ' ' || *p == '\t' || *p == ',') ++p;
            char* after;
            unsigned long value = strtoul(p, &after, 0);
            if (after == p) break;
            table[chip][channel] = static_cast<uint8_t>(value);
            p = after;
        }
        start = end + 1;
    }
}

int fail(int error) {
    errno = error;
    return -1;
}

class Tp2823Node : public DeviceNode {
public:
    ~Tp2823Node() override { trace("tp2823 close"); }

    int ioctl(unsigned long request, void* arg) override {
        const int result = handle(request, arg);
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
                record->mode = tp2823_signals().mode[chip][channel];
                record->std = d.set_std[chip][channel];
                snprintf(text, sizeof text, "mode=%d std=%d", record->mode, record->std);
                outcome_ = text;
                return 0;
            }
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
    if (!d) abort();
    return *d;
}

Tp2823Signals tp2823_unplugged() {
    Tp2823Signals signals;
    memset(signals.mode, kNoMode, sizeof signals.mode);
    memset(signals.lost, 1, sizeof signals.lost);
    return signals;
}

const Tp2823Signals& tp2823_signals() {
    static const Tp2823Signals unplugged = tp2823_unplugged();
    static Tp2823Signals signals;
    static ChangedFile modes(kTp2823ModeFile), losses(kTp2823LossFile);
    std::string text;
    if (modes.changed(&text)) parse_table(text, unplugged.mode, signals.mode);
    if (losses.changed(&text)) parse_table(text, unplugged.lost, signals.lost);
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
        const int error = atoi(text.c_str());
        trace("tp2823 open -> err=%d", error > 0 ? error : ENOENT);
        errno = error > 0 ? error : ENOENT;
        return nullptr;
    }
    trace("tp2823 open");
    return std::unique_ptr<DeviceNode>(new Tp2823Node);
}

}  // namespace boardsim

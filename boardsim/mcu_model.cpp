// The MCU application: register file, command channel (tunnel frames and the
// MCU's own commands) and output lines.
#include "boardsim/mcu_model.h"

#include <cstdlib>
#include <cstring>

#include "board_support/mcu/mcu_firmware.h"
#include "boardsim/faults.h"
#include "boardsim/maintenance_models.h"
#include "boardsim/sim_clock.h"
#include "boardsim/sim_root.h"
#include "boardsim/trace.h"

namespace boardsim {

const char* const kMcuNoApplication = "mcu_no_application";
const char* const kMcuReplyDelay = "mcu_reply_delay";

namespace {

const uint32_t kMagic = 0x4D430000 + sizeof(McuState);  // a root made with another layout starts afresh
const uint64_t kReplyDelayUs = 50000;  // well inside every sender's turnaround
const uint64_t kEdidUpdateUs = 1500000;  // the self-update ends well inside the sender's 2 s wait

// Command-channel bytes written alone: the EDID self-update and its check.
const uint8_t kEdidUpdate = 0xE2;
const uint8_t kEdidCheck = 0xE3;
const uint8_t kEdidUpdated = 0x01;  // the check's answer after an update that went well

void set_defaults(McuState& s) {
    memset(&s, 0, sizeof s);
    s.identification[0] = __mcu_firmware__::kApplicationIdentity[0];
    s.identification[1] = __mcu_firmware__::kApplicationIdentity[1];
    s.identification[2] = __mcu_firmware__::kJumpCapableRevisions[1];
    const uint8_t version[7] = {24, 3, 15, 1, 2, 3, 21};
    memcpy(s.version, version, sizeof version);
    s.hardware_version[0] = 1;
    const uint8_t fpga_id[3] = {0x2B, 0xB0, 0x43};
    memcpy(s.fpga_id, fpga_id, sizeof fpga_id);
    s.edid_result = kEdidUpdated;
    s.magic = kMagic;
}

// MCU commands: data {0x12, group, code, ...} of a frame to sub-device 0x55.
void identify(McuState& s, const uint8_t*, size_t) { prepare_reply(s, s.identification, 3); }

void report_version(McuState& s, const uint8_t*, size_t) { prepare_reply(s, s.version, sizeof s.version); }

void report_fpga_id(McuState& s, const uint8_t*, size_t) { prepare_reply(s, s.fpga_id, sizeof s.fpga_id); }

// {0x12, 0x34, port, pin, level}
void drive_line(McuState& s, const uint8_t* data, size_t n) {
    if (n < 5 || data[3] > 7) return;
    uint8_t port = data[2], pin = data[3], level = data[4];
    set_line(s, port, pin, level);
    trace("mcu line 0x%02X %u %u", port, pin, level);
}

// {0x12, 0x34, 0x99, speed}
void set_fan_speed(McuState& s, const uint8_t* data, size_t n) {
    if (n < 4) return;
    s.fan_speed = data[3];
    s.fan_set = 1;
}

// {0x12, group} asks for the stored bytes; {0x12, group, bytes...} keeps them.
void keep_or_tell(McuState& s, const uint8_t* data, size_t n, uint8_t* stored, size_t size) {
    if (n == 2)
        prepare_reply(s, stored, size);
    else if (n >= 2 + size)
        memcpy(stored, data + 2, size);
}

void hardware_version(McuState& s, const uint8_t* data, size_t n) {
    keep_or_tell(s, data, n, s.hardware_version, sizeof s.hardware_version);
}

void storage(McuState& s, const uint8_t* data, size_t n) { keep_or_tell(s, data, n, s.storage, sizeof s.storage); }

// A command of a group with codes matches a code from first to last; one of
// a group without codes gets all that follows the group byte.
struct McuCommand {
    uint8_t group;
    bool coded;
    uint8_t first_code;
    uint8_t last_code;
    void (*run)(McuState&, const uint8_t* data, size_t n);
};

const McuCommand kMcuCommands[] = {
    {0x34, true, 0x57, 0x57, identify},
    {0x34, true, 0x58, 0x58, report_version},
    {0x34, true, 0x59, 0x59, report_fpga_id},
    {0x34, true, 0x5A, 0x5A, request_jump},
    {0x34, true, 0x61, 0x61, enter_fpga_update},
    {0x34, true, kMcuFirstPort, kMcuLastPort, drive_line},
    {0x34, true, 0x99, 0x99, set_fan_speed},
    {0x36, false, 0, 0, hardware_version},
    {0x37, false, 0, 0, storage},
};

void mcu_command(McuState& s, const uint8_t* data, size_t n, uint8_t) {
    if (n < 2 || data[0] != 0x12) return;
    for (const McuCommand& c : kMcuCommands) {
        if (data[1] != c.group) continue;
        if (c.coded && (n < 3 || data[2] < c.first_code || data[2] > c.last_code)) continue;
        c.run(s, data, n);
        return;
    }
}

// Tunnel frames: header (sub-device << 1, bit 0 when a reply is wanted), the
// reply length when one is wanted, then the data for the sub-device.
struct TunnelTarget {
    uint8_t sub;
    void (*run)(McuState&, const uint8_t* data, size_t n, uint8_t rlen);
};

const TunnelTarget kTunnel[] = {
    {0x55, mcu_command},
};

void run_frame(McuState& s, const uint8_t* frame, size_t n) {
    bool reply = frame[0] & 1;
    size_t header = reply ? 2 : 1;
    if (n < header) return;
    for (const TunnelTarget& t : kTunnel)
        if (frame[0] >> 1 == t.sub) t.run(s, frame + header, n - header, reply ? frame[1] : 0);
}

// The EDID self-update takes a while; its check answers the result once the
// update has ended, 0 before that or when none ran.
void run_edid_byte(McuState& s, uint8_t command) {
    if (command == kEdidUpdate) {
        ++s.edid_updates;
        s.edid_done_at_us = now_us() + kEdidUpdateUs;
    } else {
        uint8_t result = s.edid_done_at_us && now_us() >= s.edid_done_at_us ? s.edid_result : 0;
        prepare_reply(s, &result, 1);
    }
}

// What is written to the command channel: a tunnel frame, or one byte alone,
// which is an EDID command or else the offset of a register-style read (the
// channel answers from its first byte whatever the offset).
void run_channel(McuState& s, const uint8_t* bytes, size_t n) {
    if (n > 1)
        run_frame(s, bytes, n);
    else if (bytes[0] == kEdidUpdate || bytes[0] == kEdidCheck)
        run_edid_byte(s, bytes[0]);
}

class RegisterFile : public I2cDevice {
public:
    bool start(bool read) override {
        if (!mcu_runs_application()) return false;
        if (!read) mcu_state().cursor_next = 1;
        return true;
    }
    void send(uint8_t byte) override {
        McuState& s = mcu_state();
        if (s.cursor_next) {
            s.cursor = byte;
            s.cursor_next = 0;
        } else {
            mcu_registers()[s.cursor++] = byte;
        }
    }
    uint8_t receive() override { return mcu_registers()[mcu_state().cursor++]; }
};

}  // namespace

void set_line(McuState& s, unsigned port, unsigned pin, uint8_t level) {
    s.lines[port - kMcuFirstPort][pin] = level;
    s.lines_driven[port - kMcuFirstPort] |= (uint8_t)(1u << pin);
}

McuState& mcu_state() {
    static StateMap<McuState> state("mcu/state");
    McuState* s = state.get();
    if (!s) abort();
    if (s->magic != kMagic) set_defaults(*s);
    return *s;
}

uint8_t* mcu_registers() {
    static StateMap<uint8_t> file(kMcuRegistersState, kMcuRegistersSize);
    uint8_t* regs = file.get();
    if (!regs) abort();
    return regs;
}

bool mcu_runs_application() { return !mcu_state().in_boot_loader && !fault(kMcuNoApplication); }

I2cDevice& mcu_register_file() {
    static RegisterFile device;
    return device;
}

I2cDevice& mcu_command_channel() {
    static MailboxDevice device(true, &McuState::channel, run_channel);
    return maintenance_channel(device);
}

void prepare_reply(McuState& s, const uint8_t* bytes, size_t n) {
    std::vector<unsigned long> delay = fault_numbers(kMcuReplyDelay);
    post_answer(s.channel, bytes, n, delay.empty() ? kReplyDelayUs : delay[0] * 1000);
}

void post_answer(Mailbox& box, const uint8_t* bytes, size_t n, uint64_t delay_us) {
    box.answer_len = (uint8_t)(n < sizeof box.answer ? n : sizeof box.answer);
    memcpy(box.answer, bytes, box.answer_len);
    uint64_t now = now_us();
    box.ready_at_us = delay_us > ~0ull - now ? ~0ull : now + delay_us;  // "never" stays never
}

bool MailboxDevice::start(bool read) {
    if (mcu_runs_application() != application_) return false;
    Mailbox& box = mcu_state().*box_;
    box.writing = !read;
    if (read)
        box.answer_pos = 0;
    else
        box.request_len = 0;
    return true;
}

void MailboxDevice::send(uint8_t byte) {
    Mailbox& box = mcu_state().*box_;
    if (box.request_len < sizeof box.request) box.request[box.request_len++] = byte;
}

uint8_t MailboxDevice::receive() {
    Mailbox& box = mcu_state().*box_;
    if (now_us() < box.ready_at_us) return 0xFF;
    uint8_t pos = box.answer_pos++;
    return pos < box.answer_len ? box.answer[pos] : 0;
}

void MailboxDevice::stop() {
    McuState& s = mcu_state();
    Mailbox& box = s.*box_;
    if (box.writing && box.request_len) run_(s, box.request, box.request_len);
}

}  // namespace boardsim

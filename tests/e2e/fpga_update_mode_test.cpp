// The FPGA update asks the MCU which mode it is in, before its enter command
// and after a failure: a loop left open is ended by the next update, whatever
// daemon left it, and no end mark goes to an MCU that runs its application,
// whatever its command channel held before.
#include <algorithm>
#include <cstring>
#include <regex>

#include "boardsim/backdoor.h"
#include "boardsim/maintenance_backdoor.h"
#include "boardsim/mcu_backdoor.h"
#include "boardsim/sim_root.h"
#include "daemon_fixture.h"
#include "maintenance_images.h"

namespace {

// A 41-chunk image. On the MCU's command channel, when the application
// answers at once: the identification query and its reply (1, 2), the enter
// command's frame and its reply (3, 4), the erase wait's status reads (from
// 5), chunk k's write and acknowledgement, the end mark (91).
const size_t kChunks = 41;
const unsigned kEnter = 3;
const unsigned kFirstEraseRead = kEnter + 2;
const unsigned kEndMark = kEnter + 88;

// The channel's transfers named by their role in the update.
std::string step(const std::string& transfer) {
    static const std::regex two_bytes(R"(i2c w 0x66 [0-9A-F]{2} [0-9A-F]{2})");
    const struct {
        const char* prefix;
        const char* name;
    } roles[] = {
        {"i2c w 0x66 AB 07 12 34 57", "question"}, {"i2c r 0x66 4D 43 ", "identity"},
        {"i2c r 0x66 0E ", "loop status"},         {"i2c r 0x66 70 ", "loop status"},
        {"i2c w 0x66 AB 03 12 34 61", "enter"},    {"i2c w 0x66 nak", "refused"},
        {"i2c r 0x66 nak", "refused"},
    };
    for (const auto& r : roles)
        if (transfer.compare(0, strlen(r.prefix), r.prefix) == 0) return r.name;
    return std::regex_match(transfer, two_bytes) ? "end mark" : transfer;
}

// What the MCU shows and is sent when the update finds it in its loop: its
// status at every one of the 20 reads, then the end mark.
Lines loop_found_and_ended() {
    Lines steps{"question"};
    steps.insert(steps.end(), 20, "loop status");
    steps.push_back("end mark");
    return steps;
}

class FpgaUpdateMode : public DaemonTest {
protected:
    void SetUp() override {
        DaemonTest::SetUp();
        path_ = root_ + "/xo3.bit";
        use_image(0);
        start_daemon();
    }
    // The image that the updates send from now on: another variant, another image.
    void use_image(uint8_t variant) {
        image_ = bitstream(kChunks);
        image_[100] = variant;
        boardsim::write_file(path_, std::string(image_.begin(), image_.end()));
    }
    // One update with these transfers of the command channel refused; the
    // client's lines. The trace then holds its traffic alone.
    Lines update(const std::vector<unsigned>& refused = {}) {
        boardsim::clear_trace();
        if (!refused.empty()) boardsim::set_i2c_nak(0x66, refused);
        Lines client = rigman({"--mcu_burn_fpga_image", path_}).lines;
        boardsim::clear_i2c_faults(0x66);
        return client;
    }
    // The last update's transfers on the command channel, by role.
    static Lines steps() {
        Lines out;
        for (const std::string& l : transfers_of(boardsim::trace_lines(), "0x66")) out.push_back(step(l));
        return out;
    }
    static size_t end_marks() {
        Lines s = steps();
        return (size_t)std::count(s.begin(), s.end(), "end mark");
    }
    // An update whose end mark is refused at all three tries: the MCU stays
    // in its loop.
    void leave_loop_open() {
        ASSERT_EQ(flags(-1), update({kEndMark, kEndMark + 1, kEndMark + 2}));
        ASSERT_TRUE(daemon_logged("ERROR[RIGMAN]: end_loop(N): Something wrong here"));
    }
    void expect_programmed() {
        Bytes flash(image_.begin(), image_.begin() + kChunks * 16);
        flash.resize(flash.size() + 16, 0xFF);
        EXPECT_EQ(flash, boardsim::fpga_flash(flash.size()));
    }
    // The MCU serves its commands: a hardware version set and read back.
    void expect_serving(const std::string& major, const std::string& minor) {
        EXPECT_EQ(flags(0), rigman({"--mcu_set_hwver", major, minor}).lines);
        EXPECT_EQ(Lines{"INFO[RIGMAN]: hwver = " + major + "." + minor}, rigman({"--mcu_hwver"}).lines);
    }
    static Lines flags(int value) { return Lines{"INFO[RIGMAN]: flags = " + std::to_string(value)}; }

    Bytes image_;
    std::string path_;
};

// A board whose daemon start-up sends the MCU nothing that would end its loop.
class FpgaUpdateModeAfterRestart : public FpgaUpdateMode {
    std::string board() const override { return "WREN4AIO_V10"; }
};

// The new daemon knows nothing of the loop: the MCU's answers tell it.
TEST_F(FpgaUpdateModeAfterRestart, LoopLeftOpenIsEndedByTheFirstUpdate) {
    leave_loop_open();
    ASSERT_TRUE(stop_daemon());
    start_daemon();

    EXPECT_EQ(flags(0), update());
    expect_programmed();
    Lines before_enter = loop_found_and_ended();
    before_enter.insert(before_enter.end(), {"question", "identity", "enter"});
    Lines s = steps();
    EXPECT_EQ(before_enter, Lines(s.begin(), s.begin() + (long)std::min(s.size(), before_enter.size())));
    expect_serving("5", "6");
}

// After its loop was ended by another command, the MCU answers as its
// application: an update whose enter command is refused sends it no end mark.
TEST_F(FpgaUpdateMode, LoopEndedByAnotherCommandGetsNoEndMark) {
    leave_loop_open();
    ASSERT_EQ(flags(0), rigman({"--mcu_i2c_access", "0x55", "0", "0x00"}).lines);

    EXPECT_EQ(flags(-1), update({kEnter}));
    EXPECT_EQ(0u, end_marks());
    Lines s = steps();
    EXPECT_EQ((Lines{"question", "identity"}), Lines(s.end() - 2, s.end())) << "asked after the failure";
    expect_serving("5", "6");
}

// A second's delay in every reply: the identification comes late, after the
// reply to the hardware version (0E 00) that the channel held; the enter
// command is refused. The application gets no end mark.
TEST_F(FpgaUpdateMode, SlowApplicationGetsNoEndMark) {
    ASSERT_EQ(flags(0), rigman({"--mcu_set_hwver", "14", "0"}).lines);
    boardsim::set_mcu_reply_delay(1000);
    rigman({"--mcu_hwver"});
    // The query (1), nine reads before its reply is ready (2 to 10), the
    // identification (11), the enter command (12).
    const unsigned kSlowEnter = 12;

    EXPECT_EQ(flags(-1), update({kSlowEnter}));
    boardsim::set_mcu_reply_delay(50);
    Lines s = steps();
    ASSERT_LE(kSlowEnter, s.size());
    EXPECT_EQ("question", s[0]);
    EXPECT_EQ((Lines{"identity", "refused"}), Lines(s.begin() + kSlowEnter - 2, s.begin() + kSlowEnter));
    EXPECT_EQ("identity", s.back()) << "asked after the failure";
    EXPECT_EQ(0u, end_marks());
    expect_serving("5", "6");
}

// A failure after the enter command: the update asks again, finds the MCU in
// its loop and ends it, so the MCU serves at once and the update can run
// again.
TEST_F(FpgaUpdateMode, FailureInTheLoopEndsIt) {
    std::vector<unsigned> erase_reads;
    for (unsigned i = 0; i < 100; ++i) erase_reads.push_back(kFirstEraseRead + i);
    const struct {
        const char* what;
        bool after_hardware_version_14;  // the channel then holds 0E 00, as the erase status begins
        std::vector<unsigned> refused;
        bool stuck_erasing;
    } cases[] = {
        {"every status read of the erase wait refused", false, erase_reads, false},
        {"an erase that never ends, after hardware version 14.0", true, {}, true},
    };
    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const auto& c = cases[i];
        use_image((uint8_t)(i + 1));
        if (c.after_hardware_version_14) {
            ASSERT_EQ(flags(0), rigman({"--mcu_set_hwver", "14", "0"}).lines);
            ASSERT_EQ(Lines{"INFO[RIGMAN]: hwver = 14.0"}, rigman({"--mcu_hwver"}).lines);
        }
        boardsim::set_fpga_stuck_erasing(c.stuck_erasing);
        EXPECT_EQ(flags(-1), update(c.refused)) << c.what;
        boardsim::set_fpga_stuck_erasing(false);
        Lines s = steps(), ended = loop_found_and_ended();
        ASSERT_LE(ended.size(), s.size()) << c.what;
        EXPECT_EQ(ended, Lines(s.end() - (long)ended.size(), s.end())) << c.what;
        expect_serving("5", "6");

        EXPECT_EQ(flags(0), update()) << c.what;
        expect_programmed();
    }
}

}  // namespace

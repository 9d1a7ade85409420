// The FPGA flash update against the simulated MCU's update loop: the image
// check, the erase wait, the acknowledged chunks and the progress file.
#include "fpga_update.h"

#include <regex>

#include "boardsim/maintenance_backdoor.h"
#include "boardsim/sim_root.h"
#include "maintenance_images.h"
#include "maintenance_test.h"

using namespace __rigman_detail__;

namespace {

// The update's transfers on the MCU's command channel.
Lines channel_traffic() { return transfers_of(boardsim::trace_lines(), "0x66"); }

std::string progress_file() {
    std::string text;
    boardsim::read_file(boardsim::host_path("/var/xo3_progress.log"), &text);
    return text;
}

class FpgaUpdate : public MaintenanceTest {
protected:
    Exchange burn(const Bytes& image) { return run({"--mcu_burn_fpga_image", file_of("xo3.bit", image)}); }
    // The timing line closes every update.
    static bool spent(const Lines& daemon) {
        static const std::regex timing(R"(INFO\[RIGMAN\]: Spends \d+\.\d\d s to upgrade XO3)");
        return !daemon.empty() && std::regex_match(daemon.back(), timing);
    }
};

TEST_F(FpgaUpdate, DataLengthEndsAfterTheFirstAlignedAllOnesBlock) {
    Bytes unaligned = bitstream(4);
    std::fill(unaligned.begin() + 8, unaligned.begin() + 24, 0xFF);  // 16 x 0xFF at offset 8
    Bytes wrong = bitstream(4);
    wrong[3] = 0xB4;
    Bytes last_only = bitstream(4, 0);
    Bytes none = bitstream(4);
    none[4 * 16 - 1] = 0;
    const struct {
        const char* what;
        Bytes image;
        unsigned len;
    } cases[] = {
        {"end block at 48", bitstream(4), 64},
        {"all-0xFF bytes off the 16-byte grid", unaligned, 64},
        {"wrong preamble", wrong, 0},
        {"end block is the last 16 bytes", last_only, 0},
        {"no end block", none, 0},
        {"shorter than the preamble", Bytes(kXo3Preamble.begin(), kXo3Preamble.begin() + 7), 0},
    };
    for (auto c : cases) EXPECT_EQ(c.len, CheckXO3Binary(c.image.data(), (unsigned)c.image.size())) << c.what;
}

TEST_F(FpgaUpdate, ParserSendsThePath) {
    req_t req;
    memset(&req, 0xEE, sizeof req);
    for (Words args :
         {Words{"--mcu_burn_fpga_image", "/x.bit"}, Words{"--mcu_burn_fpga_image", "/x.bit", "a", "b"}}) {
        ASSERT_TRUE(parse(args, req));
        EXPECT_EQ(0x118u, req.h.id);
        Bytes expected = {'/', 'x', '.', 'b', 'i', 't'};
        expected.resize(4096);
        EXPECT_EQ(expected, payload(req));
    }
    EXPECT_FALSE(parse({"--mcu_burn_fpga_image", "/x.bit", "a"}, req));
}

TEST_F(FpgaUpdate, ValidBitstreamIsProgrammedWithItsProgress) {
    start();
    Bytes image = bitstream(32, 40);  // 512 bytes of data: 32 chunks
    Exchange r = burn(image);
    EXPECT_EQ(0, r.resp.u.flags);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, r.client);
    Bytes programmed(image.begin(), image.begin() + 512);
    programmed.resize(528, 0xFF);  // erased beyond
    EXPECT_EQ(programmed, boardsim::fpga_flash(528));
    EXPECT_EQ("0%\n0.00%\n50.00%\n100%\n", progress_file());
    EXPECT_TRUE(spent(r.daemon));
    Lines info = r.daemon;
    info.erase(std::remove_if(info.begin(), info.end(),
                              [](const std::string& l) { return l.compare(0, 13, "INFO[RIGMAN]:") != 0; }),
               info.end());
    ASSERT_EQ(3u, info.size());
    EXPECT_EQ("INFO[RIGMAN]: Progress... 0.00 %", info[0]);
    EXPECT_EQ("INFO[RIGMAN]: Progress... 50.00 %", info[1]);
    // The erase: "In erasing" and 2 s, while the loop reports 0x0E, until 0x70.
    EXPECT_EQ((Lines{"DEBUG[RIGMAN]: 1. Let MCU enter updating XO3 while loop", "DEBUG[RIGMAN]: (0xe, 0x0, 0x0)",
                     "DEBUG[RIGMAN]: 2. MCU is erasing the XO3 flash, it needs 4 or 5 seconds.",
                     "DEBUG[RIGMAN]: The current handle XO3 command, index (0xe, 0x0, 0x0)", "DEBUG[RIGMAN]: In erasing"}),
              Lines(r.daemon.begin(), r.daemon.begin() + 5));
    auto send = std::find(r.daemon.begin(), r.daemon.end(), "DEBUG[RIGMAN]: 3, send the binary to MCU");
    ASSERT_NE(r.daemon.end(), send);
    EXPECT_EQ((Lines{"DEBUG[RIGMAN]: The current handle XO3 command, index (0x70, 0x0, 0x0)",
                     "DEBUG[RIGMAN]: Out erasing"}),
              Lines(send - 2, send));
    Lines sleeps = boardsim::trace_lines();
    EXPECT_EQ(3, std::count(sleeps.begin(), sleeps.end(), "sleep 2000000"));  // the erase takes 4.5 s
    // The application asked for its identification before the enter command.
    Lines channel = channel_traffic();
    ASSERT_LE(3u, channel.size());
    EXPECT_EQ((Lines{"i2c w 0x66 AB 07 12 34 57", "i2c r 0x66 4D 43 03 00 00 00 00", "i2c w 0x66 AB 03 12 34 61"}),
              Lines(channel.begin(), channel.begin() + 3));
    // Each chunk, then its acknowledgement read at once; the end mark is the
    // first two bytes, and the last transfer.
    EXPECT_EQ("i2c w 0x66 FF FF", channel.back());
    Lines trace = boardsim::trace_lines();
    auto first = std::find(trace.begin(), trace.end(), "i2c w 0x66 FF FF BD B3 FF FF 3B 00 08 09 0A 0B 0C 0D 0E 0F");
    ASSERT_NE(trace.end(), first);
    EXPECT_EQ((Lines{"sleep 8000", "i2c r 0x66 70 01 00"}), Lines(first + 1, first + 3));
    auto end = std::find(trace.begin(), trace.end(), "i2c w 0x66 FF FF");
    ASSERT_NE(trace.end(), end);
    EXPECT_EQ("fpga update ends, 32 chunks", end[1]);
}

TEST_F(FpgaUpdate, UnusableImagesAreRefusedWithoutTouchingTheProgressFile) {
    start();
    boardsim::write_file(boardsim::host_path("/var/xo3_progress.log"), "earlier\n");
    Bytes wrong = bitstream(4);
    wrong[0] = 0;
    for (const Bytes& image : {wrong, bitstream(4, 0)}) {
        Exchange r = burn(image);
        EXPECT_EQ(-1, r.resp.u.flags);
        ASSERT_EQ(2u, r.daemon.size());
        EXPECT_EQ("ERROR[RIGMAN]: UpdateXO3(N): UpdateXO3 wrong data file", r.daemon[0]);
        EXPECT_TRUE(spent(r.daemon));
        EXPECT_EQ("earlier\n", progress_file());
        EXPECT_EQ(Lines{}, boardsim::trace_lines());
    }
    Exchange r = run({"--mcu_burn_fpga_image", "/no/such.bit"});
    EXPECT_EQ(-1, r.resp.u.flags);
    EXPECT_EQ("ERROR[RIGMAN]: file_accessible(N): File \"/no/such.bit\" access failed, errno=2", r.daemon[0]);
    EXPECT_TRUE(spent(r.daemon));
}

// A status read that failed shows nothing: after the first erase status
// (0x0E), refused reads are polled as any other status, without the erase's
// 2 s. On the channel: the question and its reply (1, 2), the enter command
// and its reply (3, 4), the erase wait's 100 status reads (from 5).
void erase_reads_refused_after_the_first(bool on) {
    std::vector<unsigned> refused;
    for (unsigned read = 6; read < 5 + 100; ++read) refused.push_back(read);
    if (on)
        boardsim::set_i2c_nak(0x66, refused);
    else
        boardsim::clear_i2c_faults(0x66);
}

TEST_F(FpgaUpdate, MissingAcknowledgementOrEndlessEraseFails) {
    start();
    Bytes image = bitstream(40);
    const struct {
        const char* what;
        void (*inject)(bool on);
        const char* progress;
        const char* failing;  // the function that reports it
        const char* ends;     // the update loop, left at the end mark
        const char* status;   // what the loop answers the question with
        long erase_waits;     // of 2 s, each after a status 0x0E
    } cases[] = {
        {"chunk 3 never taken", [](bool on) { boardsim::set_fpga_no_ack(on, 3); }, "0%\n0.00%\n", "chunk_taken",
         "fpga update ends, 3 chunks", "i2c r 0x66 70 03 00 00 00 00 00", 3},
        {"erase never ends", boardsim::set_fpga_stuck_erasing, "0%\n", "wait_erase", "fpga update ends, 0 chunks",
         "i2c r 0x66 0E 00 00 00 00 00 00", 100},
        {"every erase status read after the first refused", erase_reads_refused_after_the_first, "0%\n",
         "wait_erase", "fpga update ends, 0 chunks", "i2c r 0x66 70 00 00 00 00 00 00", 1},
    };
    for (const auto& c : cases) {
        c.inject(true);
        boardsim::clear_trace();
        Exchange r = burn(image);
        EXPECT_EQ(-1, r.resp.u.flags) << c.what;
        EXPECT_EQ("ERROR[RIGMAN]: " + std::string(c.failing) + "(N): Something wrong here", r.daemon.end()[-2]);
        EXPECT_TRUE(spent(r.daemon));
        EXPECT_EQ(c.progress, progress_file()) << c.what;
        Lines sleeps = boardsim::trace_lines();
        EXPECT_EQ(c.erase_waits, std::count(sleeps.begin(), sleeps.end(), "sleep 2000000")) << c.what;
        c.inject(false);
        // Asked again, the MCU answers with its status at every read; out of
        // the loop as after a finished update: the end mark, then the wait
        // for the MCU.
        Lines channel = channel_traffic();
        ASSERT_LE(22u, channel.size());
        EXPECT_EQ("i2c w 0x66 AB 07 12 34 57", channel.end()[-22]) << c.what;
        for (auto read = channel.end() - 21; read != channel.end() - 1; ++read)
            EXPECT_EQ(0u, read->find(c.status)) << c.what;
        Lines trace = boardsim::trace_lines();
        EXPECT_EQ((Lines{"i2c w 0x66 FF FF", c.ends, "sleep 8000", "sleep 200000"}), Lines(trace.end() - 4, trace.end()))
            << c.what;
    }
}

// An MCU that does not show it runs its application, asked before the enter
// command, gets no enter command and no end mark: one that answers nothing in
// time, one that names itself with revision 0 (no application has it), one
// in its update loop of which a reply is not its status, or one in its loop
// that its end mark does not reach. The flash stays as it was.
TEST_F(FpgaUpdate, McuNotFoundInItsApplicationGetsNoEnterCommand) {
    start();
    Bytes image = bitstream(40);
    const unsigned char kRevision = 3;  // the simulated application's
    const struct {
        const char* what;
        bool in_loop;                   // entered by the generic tunnel command
        std::vector<unsigned> refused;  // transfers on the channel, from the update on; {0}: every one
        unsigned reply_delay_ms;
        unsigned char revision;  // in the application's identification
        const char* error;
    } cases[] = {
        {"every transfer refused", false, {0}, 0, kRevision, "the MCU did not tell whether it runs its application"},
        {"replies 3 s late", false, {}, 3000, kRevision, "the MCU did not tell whether it runs its application"},
        {"revision 0", false, {}, 0, 0, "the MCU did not tell whether it runs its application"},
        // The question (1), the loop's status at every read (2 to 21), three end marks.
        {"in its loop, every end mark refused", true, {22, 23, 24}, 0, kRevision,
         "the MCU did not leave its update loop"},
        {"in its loop, one of its replies refused", true, {11}, 0, kRevision,
         "the MCU did not tell whether it runs its application"},
    };
    for (const auto& c : cases) {
        if (c.in_loop) {
            ASSERT_EQ(0, run({"--mcu_i2c_access", "0x55", "0", "0x12", "0x34", "0x61"}).resp.u.flags);
        }
        Bytes before = boardsim::fpga_flash(640);
        boardsim::clear_trace();
        boardsim::set_mcu_identification(0x4D, 0x43, c.revision);
        if (c.reply_delay_ms) boardsim::set_mcu_reply_delay(c.reply_delay_ms);
        if (c.refused == std::vector<unsigned>{0}) {
            boardsim::set_i2c_nak(0x66);
        } else if (!c.refused.empty()) {
            boardsim::set_i2c_nak(0x66, c.refused);
        }
        Exchange r = burn(image);
        boardsim::clear_i2c_faults(0x66);
        boardsim::set_mcu_reply_delay(50);
        boardsim::set_mcu_identification(0x4D, 0x43, kRevision);
        EXPECT_EQ(-1, r.resp.u.flags) << c.what;
        EXPECT_EQ(Lines{"ERROR[RIGMAN]: application_ready(N): " + std::string(c.error)},
                  with_prefix(r.daemon, "ERROR[RIGMAN]: application_ready"))
            << c.what;
        EXPECT_EQ("0%\n", progress_file()) << c.what;
        EXPECT_EQ(before, boardsim::fpga_flash(640)) << c.what;
        for (const std::string& l : channel_traffic()) {
            EXPECT_NE("i2c w 0x66 AB 03 12 34 61", l) << c.what;
            EXPECT_TRUE(l.compare(0, 14, "i2c w 0x66 AB ") == 0 || l.compare(0, 10, "i2c r 0x66") == 0 ||
                        l == "i2c w 0x66 nak")
                << c.what << ": " << l;
        }
        // The next update finds the MCU as the failure left it, and programs the image.
        EXPECT_EQ(0, burn(image).resp.u.flags) << c.what;
    }
}

// A loop found before the enter command is ended, and the MCU is given its
// 200 ms to leave it before the second question.
TEST_F(FpgaUpdate, LoopFoundBeforeTheEnterCommandGetsItsTimeBeforeTheSecondQuestion) {
    start();
    ASSERT_EQ(0, run({"--mcu_i2c_access", "0x55", "0", "0x12", "0x34", "0x61"}).resp.u.flags);
    boardsim::clear_trace();
    EXPECT_EQ(0, burn(bitstream(40)).resp.u.flags);
    Lines trace = boardsim::trace_lines();
    auto end_mark = std::find(trace.begin(), trace.end(), "i2c w 0x66 FF FF");
    auto question = std::find(end_mark, trace.end(), "i2c w 0x66 AB 07 12 34 57");
    ASSERT_NE(trace.end(), question);
    EXPECT_EQ((Lines{"i2c w 0x66 FF FF", "fpga update ends, 0 chunks", "sleep 8000", "sleep 200000"}),
              Lines(end_mark, question));
}

}  // namespace

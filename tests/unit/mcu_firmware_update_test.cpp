// The MCU firmware update against the simulated MCU: the application hands
// over to its boot loader, which erases and programs its flash page by page
// and runs the new application.
#include "mcu_firmware_update.h"

#include <sstream>

#include "boardsim/maintenance_backdoor.h"
#include "maintenance_images.h"
#include "maintenance_test.h"

using namespace __rigman_detail__;

namespace {

// One page as the trace shows it: its packets' data bytes and the trailer's count.
struct Page {
    int number;
    unsigned bytes;
    unsigned packets;
    bool operator==(const Page& o) const { return number == o.number && bytes == o.bytes && packets == o.packets; }
};

std::ostream& operator<<(std::ostream& os, const Page& p) {
    return os << "{" << p.number << ", " << p.bytes << ", " << p.packets << "}";
}

std::vector<unsigned> hex_bytes(const std::string& line, size_t from) {
    std::istringstream in(line.substr(from));
    std::vector<unsigned> out;
    unsigned v;
    while (in >> std::hex >> v) out.push_back(v);
    return out;
}

// The pages written, checked packet by packet: 16 bytes each, the page number
// in the first, 0xFF in the others, at most 13 data bytes; the trailer counts
// the page's bytes in 8 bits.
std::vector<Page> page_stream(const Lines& trace) {
    const std::string packet = "i2c w 0x6C A0 ", trailer = "i2c w 0x6C A7 ";
    std::vector<Page> pages;
    Page current = {-1, 0, 0};
    for (const std::string& l : trace) {
        if (l.compare(0, packet.size(), packet) == 0) {
            std::vector<unsigned> b = hex_bytes(l, packet.size());
            EXPECT_EQ(15u, b.size()) << l;
            if (b[0] != 0xFF) current = {(int)b[0], 0, 0};
            EXPECT_LE(b[1], 13u) << l;
            current.bytes += b[1];
            ++current.packets;
        } else if (l.compare(0, trailer.size(), trailer) == 0) {
            EXPECT_EQ(current.bytes & 0xFF, hex_bytes(l, trailer.size())[0]) << l;
            pages.push_back(current);
        }
    }
    return pages;
}

// What the MCU's flash holds after programming data: the data, then erased flash.
Bytes flash_with(const Bytes& data) {
    Bytes flash(32768, 0xFF);
    std::copy(data.begin(), data.end(), flash.begin());
    return flash;
}

bool has(const Lines& lines, const std::string& line) {
    return std::find(lines.begin(), lines.end(), line) != lines.end();
}

class McuFirmwareUpdate : public MaintenanceTest {
protected:
    Exchange burn(const Bytes& image) { return run({"--mcu_burn_image", file_of("aprom.bin", image)}); }
    // UpdateAPROM on an image, with its log.
    int update(const Bytes& image, Lines* log) {
        std::string path = file_of("aprom.bin", image);
        int r = -1;
        *log = without_source_lines(logged([&] { r = UpdateAPROM(path.c_str()); }));
        return r;
    }
};

TEST_F(McuFirmwareUpdate, ParserSendsThePath) {
    req_t req;
    memset(&req, 0xEE, sizeof req);
    ASSERT_TRUE(parse({"--mcu_burn_image", "/tmp/a.bin", "ignored"}, req));
    EXPECT_EQ(0x10Cu, req.h.id);
    Bytes expected = {'/', 't', 'm', 'p', '/', 'a', '.', 'b', 'i', 'n'};
    expected.resize(4096);
    EXPECT_EQ(expected, payload(req));
}

TEST_F(McuFirmwareUpdate, ImagesLeaveExactlyTheirBytesWithTheirPageStreams) {
    start();
    auto full_pages = [](int count) {
        std::vector<Page> pages;
        for (int i = 0; i < count; ++i) pages.push_back({i, 512, 40});
        return pages;
    };
    std::vector<Page> pages_1024 = full_pages(2), pages_32768 = full_pages(64);
    pages_1024.push_back({2, 16, 2});  // the closing page of 16 zeros
    pages_32768.push_back({64, 0, 1});  // an empty page: no room for a closing one
    const struct {
        size_t n;
        std::vector<Page> pages;
        Bytes programmed;  // beyond the image
    } cases[] = {
        {1000, {{0, 512, 40}, {1, 488, 38}}, {}},
        {1024, pages_1024, Bytes(16, 0)},
        {32768, pages_32768, {}},
    };
    for (const auto& c : cases) {
        Bytes image = aprom_image(c.n);
        Exchange r = burn(image);
        EXPECT_EQ(0, r.resp.u.flags) << c.n;
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, r.client);
        Bytes programmed = image;
        programmed.insert(programmed.end(), c.programmed.begin(), c.programmed.end());
        EXPECT_EQ(flash_with(programmed), boardsim::mcu_application_flash()) << c.n;
        EXPECT_EQ(c.pages, page_stream(boardsim::trace_lines())) << c.n;
        EXPECT_TRUE(has(r.daemon, "INFO[RIGMAN]: Success to update APROM")) << c.n;
        // The checksum verifies, and the configuration bit set for the update
        // is cleared again, every other bit of both words as they were.
        EXPECT_EQ(Lines{}, with_prefix(r.daemon, "ERROR[RIGMAN]"));
        EXPECT_EQ(2u, with_prefix(boardsim::trace_lines(), "i2c w 0x6C A1 55 AA A5").size());
        EXPECT_EQ(boardsim::kFactoryMcuConfig[0], boardsim::mcu_config_word(0));
        EXPECT_EQ(boardsim::kFactoryMcuConfig[1], boardsim::mcu_config_word(1));
        boardsim::clear_trace();
    }
}

TEST_F(McuFirmwareUpdate, ActionsInOrderOnABoardThatPollsTheErase) {
    start();
    Exchange r = burn(aprom_image(1000));
    std::string path = root_ + "/aprom.bin";
    EXPECT_EQ((Lines{"INFO[RIGMAN]: Checking APROM update file " + path + "...",
                     "INFO[RIGMAN]: Check APROM update file " + path + " end",
                     "INFO[RIGMAN]: Updating APROM " + path + "...",
                     "DEBUG[RIGMAN]: Jump2LDROM, 55 aa 15",
                     "DEBUG[RIGMAN]: Action 1:",
                     "DEBUG[RIGMAN]: CheckLD_ROM_Idle: 49 44 4c",
                     "DEBUG[RIGMAN]: Already in the LD ROM",
                     "DEBUG[RIGMAN]: Action 3:",
                     "DEBUG[RIGMAN]: CheckLD_ROM_Idle: 49 44 4c",
                     "INFO[RIGMAN]: flength = 1000 bytes",
                     "DEBUG[RIGMAN]: Action 4",
                     "DEBUG[RIGMAN]: Update config ...",
                     "DEBUG[RIGMAN]: CheckLD_ROM_Idle: 49 44 4c",
                     "DEBUG[RIGMAN]: Action 5",
                     "DEBUG[RIGMAN]: In Erase All...",
                     "DEBUG[RIGMAN]: Erasing(0)... ff ff ff",
                     "DEBUG[RIGMAN]: Erasing(1)... 45 44 4e",
                     "INFO[RIGMAN]: Erase finish...",
                     "DEBUG[RIGMAN]: Out Erase All...",
                     "DEBUG[RIGMAN]: CheckLD_ROM_Idle: 49 44 4c",
                     "DEBUG[RIGMAN]: Action 6",
                     "DEBUG[RIGMAN]: Erasing(0)... 42 50 53",
                     "DEBUG[RIGMAN]: Blank Check Success",
                     "DEBUG[RIGMAN]: CheckLD_ROM_Idle: 49 44 4c",
                     "DEBUG[RIGMAN]: Action 7",
                     "INFO[RIGMAN]: Update page 1 (512 / 1000) ...",
                     "DEBUG[RIGMAN]: Action 8",
                     "DEBUG[RIGMAN]: Update config ...",
                     "DEBUG[RIGMAN]: CheckLD_ROM_Idle: 49 44 4c",
                     "DEBUG[RIGMAN]: Action 9",
                     "DEBUG[RIGMAN]: Run APROM",
                     "INFO[RIGMAN]: Success to update APROM"}),
              r.daemon);
    EXPECT_EQ(0, r.resp.u.flags);
}

TEST_F(McuFirmwareUpdate, FixedWaitBoardsSkipTheBlankCheckAndTheVerification) {
    start();
    identify("BASALTA_V10");
    Bytes image = aprom_image(1500);
    Exchange r = burn(image);
    EXPECT_EQ(0, r.resp.u.flags);
    EXPECT_EQ(flash_with(image), boardsim::mcu_application_flash());
    Lines steps = with_prefix(r.daemon, "DEBUG[RIGMAN]: A");
    EXPECT_EQ((Lines{"DEBUG[RIGMAN]: Action 1:", "DEBUG[RIGMAN]: Already in the LD ROM", "DEBUG[RIGMAN]: Action 3:",
                     "DEBUG[RIGMAN]: Action 4", "DEBUG[RIGMAN]: Action 5", "DEBUG[RIGMAN]: Action 7",
                     "DEBUG[RIGMAN]: Action 8", "DEBUG[RIGMAN]: Action 9"}),
              steps);
    EXPECT_EQ(Lines{}, with_prefix(r.daemon, "DEBUG[RIGMAN]: Erasing("));
    auto in_erase = std::find(r.daemon.begin(), r.daemon.end(), "DEBUG[RIGMAN]: In Erase All...");
    ASSERT_NE(r.daemon.end(), in_erase);
    EXPECT_EQ("DEBUG[RIGMAN]: Action 7", in_erase[1]);
    // The erase gets 17 s; the information block is read once (action 4), and
    // the configuration bit stays set.
    Lines trace = boardsim::trace_lines();
    auto erase = std::find(trace.begin(), trace.end(), "i2c w 0x6C A2");
    ASSERT_NE(trace.end(), erase);
    EXPECT_EQ((Lines{"sleep 8000", "sleep 2000000", "sleep 15000000"}), Lines(erase + 1, erase + 4));
    EXPECT_EQ(2u, with_prefix(trace, "i2c w 0x6C A8").size());  // with the jump's
    EXPECT_EQ(1u, with_prefix(trace, "i2c w 0x6C A1").size());
}

TEST_F(McuFirmwareUpdate, McuInItsBootLoaderIsUpdatedWithoutAJump) {
    boardsim::set_mcu_in_boot_loader(true);
    start();
    Exchange r = burn(aprom_image(600));
    EXPECT_EQ(0, r.resp.u.flags);
    EXPECT_FALSE(has(r.daemon, "DEBUG[RIGMAN]: Jump2LDROM, 55 aa 15"));
    EXPECT_TRUE(has(r.daemon, "DEBUG[RIGMAN]: Already in the LD ROM"));
    EXPECT_EQ(Lines{}, with_prefix(boardsim::trace_lines(), "i2c w 0x66 AB 03 12 34 5A"));
    EXPECT_EQ("mcu runs its application", with_prefix(boardsim::trace_lines(), "mcu runs").back());
}

TEST_F(McuFirmwareUpdate, UnusableFilesAreRefusedBeforeAnyTraffic) {
    start();
    Bytes marked = aprom_image(1000), short_image = aprom_image(43);
    marked[30] = 1;
    const struct {
        std::string path;
        Lines daemon;
    } cases[] = {
        {"/no/such/image", {"ERROR[RIGMAN]: file_accessible(N): File \"/no/such/image\" access failed, errno=2"}},
        {file_of("marked.bin", marked),
         {"INFO[RIGMAN]: Checking APROM update file " + root_ + "/marked.bin...", "ERROR[RIGMAN]: Wrong APROM file"}},
        {file_of("short.bin", short_image),
         {"INFO[RIGMAN]: Checking APROM update file " + root_ + "/short.bin...", "ERROR[RIGMAN]: Wrong APROM file"}},
        {file_of("long.bin", aprom_image(32769)),
         {"INFO[RIGMAN]: Checking APROM update file " + root_ + "/long.bin...",
          "ERROR[RIGMAN]: read_regular_file(N): File \"" + root_ + "/long.bin\" is too large (32769 > 32768 bytes)"}},
        {file_of("empty.bin", {}), {"INFO[RIGMAN]: Checking APROM update file " + root_ + "/empty.bin..."}},
    };
    for (const auto& c : cases) {
        Exchange r = run({"--mcu_burn_image", c.path});
        EXPECT_EQ(-1, r.resp.u.flags) << c.path;
        EXPECT_EQ(c.daemon, r.daemon);
        EXPECT_EQ(Lines{}, boardsim::trace_lines()) << c.path;
    }
}

// The lines equal to mark, or starting with it when it ends with '*'.
size_t count_marks(const Lines& lines, const std::string& mark) {
    if (mark.back() == '*') return count_prefix(lines, mark.substr(0, mark.size() - 1));
    return (size_t)std::count(lines.begin(), lines.end(), mark);
}

// Whether the application answered when the daemon started: when it did not,
// the update asks for the jump only in its own loop.
void answered_at_start(bool yes) {
    static unsigned char version0 = 0;
    if (!yes) version0 = s_mcu.mAPROMVersion[0];
    s_mcu.mAPROMVersion[0] = yes ? version0 : 0;
}

TEST_F(McuFirmwareUpdate, FaultPathsEndWithTheirResultCodesAndLastLines) {
    using boardsim::JumpAnswer;
    Bytes image = aprom_image(1000);
    uint32_t sum = 0;
    for (uint8_t b : image) sum += b;
    const unsigned kStuck = 100;  // a flash byte that keeps its erased value
    const std::string mismatch = "ERROR[RIGMAN]: FAIL_CHECKSUM, checksum = (" +
                                 std::to_string(sum - image[kStuck] + 0xFF) + " ?= " + std::to_string(sum) +
                                 "), len = (0 ?= 1000)";
    const std::string success = "INFO[RIGMAN]: Success to update APROM";
    const struct {
        const char* name;
        void (*inject)(bool on);
        int result;
        std::string last;  // the daemon's last line
        std::string mark;  // a line of the log or of the bus trace that tells the path taken (prefix*)
        size_t times;      // how many times it appears
    } cases[] = {
        {"boot loader busy", [](bool on) { boardsim::set_boot_loader_stays_busy(on); }, 1,
         "ERROR[RIGMAN]: Fail to jump LD ROM", "DEBUG[RIGMAN]: Action 3:", 1},
        {"jump never acknowledged", [](bool on) { boardsim::set_mcu_jump_answer(on, JumpAnswer::kNone); }, 1,
         "ERROR[RIGMAN]: Fail to jump LD ROM", "i2c w 0x66 AB 03 12", 50},
        {"jump acknowledged late, in the loop",
         [](bool on) { boardsim::set_mcu_jump_answer(on, JumpAnswer::kLate, 300); }, 0, success,
         "DEBUG[RIGMAN]: Action 2:", 1},
        {"boot loader turns idle unacknowledged",
         [](bool on) {
             boardsim::set_mcu_jump_answer(on, JumpAnswer::kSilent);
             answered_at_start(!on);
         },
         0, success, "DEBUG[RIGMAN]: Action 2:", 1},
        {"configuration bit already set",
         [](bool on) {
             if (on) boardsim::set_mcu_config_words(0x7F, 0x12345678);
         },
         0, success, "DEBUG[RIGMAN]: Update config ...", 1},
        {"erase restarts twice", [](bool on) { boardsim::set_mcu_erase_restarts(on ? 2 : 0); }, 0, success, "i2c w 0x6C A2", 3},
        {"erase never ends", boardsim::set_mcu_erase_never_ends, 3, "ERROR[RIGMAN]: Time out erase finish...",
         "DEBUG[RIGMAN]: Erasing(*", 2001},
        {"busy after the erase", [](bool on) { boardsim::set_boot_loader_stays_busy(on, 0xA2); }, 9,
         "ERROR[RIGMAN]: Busy in LDROM", "DEBUG[RIGMAN]: Out Erase All...", 1},
        {"blank check fails", [](bool on) { boardsim::set_mcu_blank_check_fails(on); }, 0, success,
         "ERROR[RIGMAN]: Blank Check Fail", 1},
        {"blank check times out", [](bool on) { boardsim::set_mcu_blank_check_fails(on, true); }, 0, success,
         "DEBUG[RIGMAN]: Time out blank check ...", 1},
        {"packet not acknowledged", boardsim::set_mcu_packets_refused, 5, "ERROR[RIGMAN]: Fail to write page..",
         "ERROR[RIGMAN]: FAIL_PAGE_TRANSFER*", 1},
        {"page status A", [](bool on) { boardsim::set_page_status(on, 'A'); }, 5,
         "ERROR[RIGMAN]: Fail to write page..", "i2c r 0x6C EE 01", 1},
        {"page status B", [](bool on) { boardsim::set_page_status(on, 'B'); }, 5,
         "ERROR[RIGMAN]: Fail to write page..", "i2c r 0x6C EE 02", 1},
        {"page status unknown after its rereads", [](bool on) { boardsim::set_page_status(on, '?'); }, 5,
         "ERROR[RIGMAN]: Fail to write page..", "i2c r 0x6C EE EE", 12},
        {"checksum mismatch", [](bool on) { boardsim::set_mcu_flash_stuck_byte(on, kStuck); }, 6,
         "INFO[RIGMAN]: The APROM runs", mismatch, 1},
        {"application silent", boardsim::set_mcu_image_does_not_start, 8, "ERROR[RIGMAN]: Fail to run APROM",
         "DEBUG[RIGMAN]: UpdateAP_Rx(*", 51},
        // Found in its boot loader by a daemon that read a version; the new
        // application names itself with revision 0, which no application has
        // (the simulated one has 3).
        {"application of revision 0",
         [](bool on) {
             boardsim::set_mcu_in_boot_loader(on);
             boardsim::set_mcu_identification(0x4D, 0x43, on ? 0 : 3);
         },
         8, "ERROR[RIGMAN]: Fail to run APROM", "DEBUG[RIGMAN]: UpdateAP_Rx(N): 4D 43 00", 51},
    };
    start();
    for (const auto& c : cases) {
        boardsim::set_mcu_in_boot_loader(false);
        boardsim::clear_trace();
        c.inject(true);
        Lines log;
        EXPECT_EQ(c.result, update(image, &log)) << c.name;
        EXPECT_EQ(c.last, log.back()) << c.name;
        Lines seen = log, trace = boardsim::trace_lines();
        seen.insert(seen.end(), trace.begin(), trace.end());
        EXPECT_EQ(c.times, count_marks(seen, c.mark)) << c.name;
        c.inject(false);
    }
    // The last one once more on the command's road: flags -1, and the 51
    // version queries after the run command.
    boardsim::set_mcu_in_boot_loader(false);
    boardsim::set_mcu_image_does_not_start(true);
    Exchange r = burn(image);
    EXPECT_EQ(-1, r.resp.u.flags);
    // The queries fail, so the buffer keeps the boot loader's last idle answer.
    EXPECT_EQ(Lines(51, "DEBUG[RIGMAN]: UpdateAP_Rx(N): 49 44 4C"), with_prefix(r.daemon, "DEBUG[RIGMAN]: UpdateAP_Rx("));
    EXPECT_EQ("ERROR[RIGMAN]: Fail to run APROM", r.daemon.back());
}

// One transfer refused, at each position of an update of image B over image A,
// on a board that gives the erase a fixed time and checks nothing after it and
// on one that polls the erase and verifies: the update answers 0 only with
// exactly B in the flash and the configuration words as the MCU came with
// them, the bit that starts the boot loader clear where the board clears it;
// the same update run again leaves both so.
struct SweptBoard {
    const char* board;
    bool clears_bit;
};

void PrintTo(const SweptBoard& b, std::ostream* os) { *os << b.board; }

class OneRefusedTransfer : public McuFirmwareUpdate, public ::testing::WithParamInterface<SweptBoard> {};

INSTANTIATE_TEST_SUITE_P(Boards, OneRefusedTransfer,
                         ::testing::Values(SweptBoard{"BASALTB_V11", false}, SweptBoard{"WREN4HDMI_V14", true}),
                         [](const ::testing::TestParamInfo<SweptBoard>& info) { return info.param.board; });

TEST_P(OneRefusedTransfer, AnywhereAnswersZeroOnlyWithTheImageInPlace) {
    start();
    identify(GetParam().board);
    const bool clears_bit = GetParam().clears_bit;
    const Bytes a = aprom_image(1500), b = aprom_image(1500, 0x58);
    auto refused = [] {
        Lines trace = boardsim::trace_lines();
        return std::any_of(trace.begin(), trace.end(),
                           [](const std::string& l) { return l.find(" nak") != std::string::npos; });
    };
    auto in_place = [&] {
        const uint32_t word0 = boardsim::kFactoryMcuConfig[0] | (clears_bit ? 0 : 2);
        return boardsim::mcu_application_flash() == flash_with(b) && boardsim::mcu_config_word(0) == word0 &&
               boardsim::mcu_config_word(1) == boardsim::kFactoryMcuConfig[1];
    };
    Lines log;
    for (uint8_t dev : {0x6C, 0x66}) {
        for (unsigned nth = 1;; ++nth) {
            ASSERT_LT(nth, 1000u) << "an update without end";
            ASSERT_EQ(0, update(a, &log));
            boardsim::clear_trace();
            boardsim::set_i2c_nak(dev, nth);
            int r = update(b, &log);
            boardsim::clear_i2c_faults(dev);
            if (!refused()) break;  // past the update's last transfer
            char where[48];
            snprintf(where, sizeof where, "transfer %u to 0x%02X refused", nth, dev);
            // Flashes compared whole, shown only by the position.
            EXPECT_TRUE(r != 0 || in_place()) << where << ": flags 0";
            EXPECT_EQ(0, update(b, &log)) << where << ", run again";
            EXPECT_TRUE(in_place()) << where << ", run again";
        }
    }
}

}  // namespace

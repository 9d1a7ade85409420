// The MCU firmware update and the boot loader's configuration on the boards
// that poll the erase: bit 1 of configuration word 0, which makes the boot
// loader start itself after a reset, is set for the update and cleared at its
// end, or after an erase the boot loader did not take. The update answers 0
// only with the bit seen clear, and a failed one never logs its success; its
// line says what was seen of the bit.
#include <algorithm>

#include "boardsim/backdoor.h"
#include "boardsim/maintenance_backdoor.h"
#include "boardsim/mcu_backdoor.h"
#include "boardsim/sim_root.h"
#include "daemon_fixture.h"
#include "maintenance_images.h"

namespace {

const uint32_t kLoaderStarts = 2;  // the bit of configuration word 0
const uint32_t kWord0 = boardsim::kFactoryMcuConfig[0], kWord1 = boardsim::kFactoryMcuConfig[1];
const char kSuccess[] = "INFO[RIGMAN]: Success to update APROM";
const char kNotCleared[] = "ERROR[RIGMAN]: Fail to clear bit 1 of configuration word 0: ";
// What the line says was seen.
const char kReadBackSet[] = "it read back set; the boot loader would start after a reset";
const char kNotReadBack[] =
    "the configuration was written but not read back; if the bit is set, the boot loader would start after a reset";
const char kNotWritten[] =
    "the configuration was not written; if the bit is set, the boot loader would start after a reset";

// The boot loader's transfers in the trace, in the order that set_i2c_nak
// counts them.
Lines loader_transfers() { return transfers_of(boardsim::trace_lines(), "0x6C"); }

// The number (from 1) of the boot loader's first or last transfer that is
// line; 0 when none is.
unsigned transfer_number(const Lines& transfers, const std::string& line, bool last) {
    unsigned found = 0;
    for (size_t k = 0; k < transfers.size() && (last || found == 0); ++k)
        if (transfers[k] == line) found = (unsigned)k + 1;
    return found;
}

// The boot loader's transfers from number `from` to the run command: a
// write's opcode, "r" a read, "nak" a refused transfer.
std::string sent_from(const Lines& transfers, unsigned from) {
    std::string out;
    for (size_t k = from - 1; k < transfers.size(); ++k) {
        const std::string& l = transfers[k];
        const std::string what = l.compare(11, 3, "nak") == 0 ? "nak" : l[4] == 'r' ? "r" : l.substr(11, 2);
        out += (out.empty() ? "" : " ") + what;
        if (what == "A4") break;
    }
    return out;
}

class McuUpdateConfig : public DaemonTest, public ::testing::WithParamInterface<const char*> {
protected:
    std::string board() const override { return GetParam(); }
    // One update of image, with the trace before it put aside.
    Command update(const Bytes& image) {
        const std::string path = root_ + "/aprom.bin";
        boardsim::write_file(path, std::string(image.begin(), image.end()));
        boardsim::clear_trace();
        return command({"--mcu_burn_image", path});
    }
};

INSTANTIATE_TEST_SUITE_P(Boards, McuUpdateConfig,
                         ::testing::Values("WREN4HDMI_V14", "WREN4KOI_V20", "WREN1DUNE_V20", "WREN2MINI_V10"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return info.param; });

// Refused transfers of the boot loader, counted from the configuration write
// of action 8 or from the erase command. After action 8's write come its read
// back (2 transfers), and after a failure the idle query (2) and the write
// again; a refused read of action 8 before the write counts as its first try.
// A refused write of a query ends it (1 transfer). After a refused erase the
// configuration is written back the same way. The words are compared whole:
// only bit 1 of word 0 may differ from what the update found.
TEST_P(McuUpdateConfig, AnswersZeroOnlyWithTheBitClearAndTheSameUpdateClearsIt) {
    enum Anchor { kAction8Write, kErase };
    const struct {
        const char* name;
        Anchor anchor;
        std::vector<int> refused;  // offsets from the anchor
        bool action4_read_refused;  // 5 transfers before the erase; action 4 then writes nothing
        int flags;
        bool bit_set;      // at the end
        const char* seen;  // what the update's failure line says, if any
        bool new_image;    // in the flash, else the one before
        std::string sent;  // from the anchor or an earlier refused transfer to the run command
    } cases[] = {
        {"action 8's write", kAction8Write, {0}, false, 0, false, nullptr, true, "nak A8 r AC r A1 A8 r AC r A4"},
        {"action 8's write and its second try", kAction8Write, {0, 5}, false, -1, true, kReadBackSet, true,
         "nak A8 r AC r nak A8 r AC r A4"},
        {"action 8's write and its read back, at both tries", kAction8Write, {0, 1, 4, 5}, false, -1, true,
         kNotWritten, true, "nak nak AC r nak nak AC r A4"},
        {"action 8's read back", kAction8Write, {2}, false, 0, false, nullptr, true, "A1 A8 nak AC r A1 A8 r AC r A4"},
        {"action 8's read back and the second one", kAction8Write, {2, 7}, false, -1, false, kNotReadBack, true,
         "A1 A8 nak AC r A1 A8 nak AC r A4"},
        {"action 8's first read (no checksum)", kAction8Write, {-2}, false, -1, false, nullptr, true,
         "nak AC r A1 A8 r AC r A4"},
        {"action 8's first read and the idle queries of its second try", kAction8Write, {-2, -1, 0, 1, 2, 3, 4}, false,
         -1, true, kNotWritten, true, "nak nak nak nak nak nak nak AC r A4"},
        // Without action 4's write, action 8's first read comes one transfer earlier.
        {"the reads of action 4 and of action 8", kAction8Write, {-3}, true, -1, false, kNotWritten, true,
         "nak AC r A4"},
        {"the erase and the write back", kErase, {0, 1}, false, -1, false, nullptr, false,
         "nak nak A8 r AC r A1 A8 r A4"},
        {"the erase, the write back and its second try", kErase, {0, 1, 6}, false, -1, true, kReadBackSet, false,
         "nak nak A8 r AC r nak A8 r A4"},
    };
    start_daemon();
    // Where the anchors stand in an update of an image of this length.
    ASSERT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, update(aprom_image(1500)).client);
    const Lines transfers = loader_transfers();
    const unsigned anchors[] = {transfer_number(transfers, "i2c w 0x6C A1 55 AA A5 7D FF FF F7 FF FF 34 12", true),
                                transfer_number(transfers, "i2c w 0x6C A2", false)};
    ASSERT_NE(0u, anchors[1]);
    ASSERT_LT(anchors[1], anchors[0]);

    for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
        const auto& c = cases[i];
        Bytes before = boardsim::mcu_application_flash();
        Bytes image = aprom_image(1500, (uint8_t)(0x20 + i));  // no image is the one before it
        std::vector<unsigned> refused;
        if (c.action4_read_refused) refused.push_back(anchors[kErase] - 5);
        for (int offset : c.refused) refused.push_back((unsigned)((int)anchors[c.anchor] + offset));
        boardsim::set_i2c_nak(0x6C, refused);
        const Command failed = update(image);
        boardsim::clear_i2c_faults(0x6C);
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = " + std::to_string(c.flags)}, failed.client) << c.name;
        EXPECT_EQ(kWord0 | (c.bit_set ? kLoaderStarts : 0), boardsim::mcu_config_word(0)) << c.name;
        EXPECT_EQ(kWord1, boardsim::mcu_config_word(1)) << c.name;
        const unsigned from = std::min(anchors[c.anchor], refused[c.action4_read_refused ? 1 : 0]);
        EXPECT_EQ(c.sent, sent_from(loader_transfers(), from)) << c.name;
        EXPECT_EQ(c.seen ? Lines{kNotCleared + std::string(c.seen)} : Lines{}, with_prefix(failed.daemon, kNotCleared))
            << c.name;
        EXPECT_EQ(c.flags == 0, count_prefix(failed.daemon, kSuccess) == 1) << c.name;
        Bytes flash = image;
        flash.resize(32768, 0xFF);
        EXPECT_TRUE(boardsim::mcu_application_flash() == (c.new_image ? flash : before)) << c.name;
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, rigman({"--mcu_set_hwver", "5", "6"}).lines) << c.name;
        EXPECT_EQ(Lines{"INFO[RIGMAN]: hwver = 5.6"}, rigman({"--mcu_hwver"}).lines) << c.name << ": it runs";

        const Command again = update(image);
        EXPECT_EQ(Lines{"INFO[RIGMAN]: flags = 0"}, again.client) << c.name << ", run again";
        EXPECT_EQ(kWord0, boardsim::mcu_config_word(0)) << c.name << ", run again";
        EXPECT_EQ(kWord1, boardsim::mcu_config_word(1)) << c.name << ", run again";
        EXPECT_TRUE(boardsim::mcu_application_flash() == flash) << c.name << ", run again";
    }
}

}  // namespace

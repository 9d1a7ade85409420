// The built pinpoke against the simulated GPIO groups.
#include "boardsim/backdoor.h"
#include "boardsim/gpio_backdoor.h"
#include "files_under.h"
#include "program.h"
#include "sim_test.h"

namespace {

using Lines = std::vector<std::string>;

// A fresh simulated root per test; the tool runs against it as its own process.
class PinpokeTool : public ::testing::Test {
protected:
    void SetUp() override { root_ = boardsim::make_root(); }

    // One run at the given log level, whatever the caller's environment holds.
    static ProgramRun pinpoke(const std::vector<std::string>& args, const char* level = "4") {
        // The variable is set for every run, so a level in the caller's shell cannot add or hide
        // lines. Level 4 prints INFO and ERROR lines without DEBUG, which lets the tests compare
        // the whole output.
        return run_program("pinpoke/pinpoke", args, {std::string("TARN_LOG_LEVEL=") + level});
    }

    // Every page of physical memory that the simulated board holds.
    std::map<std::string, std::string> physical_pages() const { return files_under(root_ + "/sim/phys"); }
    // The pages made, changed or gone since before.
    std::vector<std::string> pages_changed_since(const std::map<std::string, std::string>& before) const {
        // Two passes are needed because neither map alone shows all differences. Walking the new
        // snapshot finds pages that were made or whose bytes differ.
        std::map<std::string, std::string> now = physical_pages();
        std::vector<std::string> changed;
        for (const auto& page : now)
            if (!before.count(page.first) || before.at(page.first) != page.second) changed.push_back(page.first);
        // Walking the old snapshot adds the pages that are gone. A changed page exists in both
        // maps and was listed by the first pass, so no page is named twice.
        for (const auto& page : before)
            if (!now.count(page.first)) changed.push_back(page.first);
        return changed;
    }

    std::string root_;
};

// The pin is driven high by a first run, so that the low level checked later must come from the
// second run and not from a pin that was low all along.
TEST_F(PinpokeTool, OutputRunDrivesThePinAndQuietsTheGroup) {
    boardsim::gpio_seed(12, 0x01, 0xFF, 0xFF);
    ASSERT_EQ(0, pinpoke({"12", "2", "4"}).status);  // drive it high first
    ASSERT_EQ(1, boardsim::gpio_driven_level(12, 2));
    // The group is seeded again because the first run has already quieted its interrupts; without
    // this, the zeros checked below would prove nothing about the second run. Direction 0x05 has
    // pins 0 and 2 as outputs.
    boardsim::gpio_seed(12, 0x05, 0xFF, 0xFF);
    // Drops the first run's writes, since the trace is compared as a whole at the end.
    boardsim::clear_trace();

    ProgramRun run = pinpoke({"12", "2", "0"});
    EXPECT_EQ(0, run.status);
    // The bracketed number is the pin's mask: pin 2 gives 1 << 2 = 0x4.
    EXPECT_EQ((Lines{"INFO[pinpoke]: Group, Pin = 12, 2(0x4)", "INFO[pinpoke]: Output = 0"}), run.lines);
    EXPECT_EQ(0, boardsim::gpio_driven_level(12, 2));
    EXPECT_EQ(0x05u, boardsim::gpio_direction(12));  // pin 0 keeps its direction
    EXPECT_EQ(0u, boardsim::gpio_interrupt_enable(12));
    EXPECT_EQ(0u, boardsim::gpio_pending(12));
    // The pin is an output before the value reaches it.
    const Lines traffic = {"gpio 12 w ie 0x00", "gpio 12 w ic 0xFF", "gpio 12 w dir 0x05",
                           "gpio 12 w data[0x04] 0x00"};
    // Order matters here as well as content: interrupts are disabled, then cleared, then the
    // direction is set, then the data written. The data write is addressed by the pin's mask,
    // 0x04, so the other pins of the group are left alone.
    EXPECT_EQ(traffic, boardsim::trace_lines());
}

TEST_F(PinpokeTool, OnlyThePinsOwnBitOfTheValueCounts) {
    // Pin 3 has mask 0x8, so 8 and 255 drive it high while 1, whose bit 3 is clear, drives it low.
    // -1 has all bits set and is printed as unsigned. The expected levels alternate, so from the
    // second row on a run that did nothing would fail.
    const struct {
        const char* value;
        const char* line;
        int level;
    } cases[] = {
        {"8", "INFO[pinpoke]: Output = 8", 1},
        {"1", "INFO[pinpoke]: Output = 1", 0},
        {"255", "INFO[pinpoke]: Output = 255", 1},
        {"0", "INFO[pinpoke]: Output = 0", 0},
        {"-1", "INFO[pinpoke]: Output = 4294967295", 1},
    };
    for (const auto& c : cases) {
        ProgramRun run = pinpoke({"5", "3", c.value});
        EXPECT_EQ(0, run.status);
        EXPECT_EQ((Lines{"INFO[pinpoke]: Group, Pin = 5, 3(0x8)", c.line}), run.lines);
        EXPECT_EQ(c.level, boardsim::gpio_driven_level(5, 3)) << c.value;
    }
}

TEST_F(PinpokeTool, InputRunPrintsTheOutsideLevel) {
    // All eight pins start as outputs, so that a pin turned to input shows as a cleared direction
    // bit.
    boardsim::gpio_seed(0, 0xFF, 0, 0);
    const struct {
        std::vector<std::string> args;
        unsigned group, pin;
        bool high;
        const char* header;
        const char* input;
    } cases[] = {
        {{"0", "0"}, 0, 0, true, "INFO[pinpoke]: Group, Pin = 0, 0(0x1)", "INFO[pinpoke]: Input: 1"},
        {{"0", "0"}, 0, 0, false, "INFO[pinpoke]: Group, Pin = 0, 0(0x1)", "INFO[pinpoke]: Input: 0"},
        {{"5", "3"}, 5, 3, true, "INFO[pinpoke]: Group, Pin = 5, 3(0x8)", "INFO[pinpoke]: Input: 8"},
        {{"00", "03"}, 0, 3, true, "INFO[pinpoke]: Group, Pin = 0, 3(0x8)", "INFO[pinpoke]: Input: 8"},
    };
    for (const auto& c : cases) {
        // The outside level must be set before the run, because the tool reads the pin once and
        // exits. The printed input is the masked bit and not 0 or 1: pin 3 high reads as 8.
        boardsim::gpio_set_input(c.group, c.pin, c.high);
        ProgramRun run = pinpoke(c.args);
        EXPECT_EQ(0, run.status);
        EXPECT_EQ((Lines{c.header, c.input}), run.lines);
        // -1 means that the pin is not driven, as opposed to 0 for driven low and 1 for driven
        // high.
        EXPECT_EQ(-1, boardsim::gpio_driven_level(c.group, c.pin));
    }
    // 0xFF without bit 0 (0x01) and bit 3 (0x08) leaves 0xF6. The last row is what clears bit 3,
    // as its "00" "03" reaches group 0.
    EXPECT_EQ(0xF6u, boardsim::gpio_direction(0));  // only pins 0 and 3 turned input
}

TEST_F(PinpokeTool, WrongArgumentCountPrintsUsage) {
    // Covers zero, one, four and five arguments; two mean a read and three a write. The first
    // element spells out its type because the loop deduces the element type from it, and a bare
    // braced list has none.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{}, {"12"}, {"12", "2", "0", "1"}, {"1", "2", "3", "4", "5"}}) {
        ProgramRun run = pinpoke(args);
        EXPECT_EQ(1, run.status) << args.size();
        EXPECT_EQ(Lines{"INFO[pinpoke]: Usage: group pin value | group pin"}, run.lines);
    }
}

TEST_F(PinpokeTool, LogLevelDecidesWhatIsPrinted) {
    // One run of each kind: output, input and usage.
    for (const std::vector<std::string>& args : {std::vector<std::string>{"12", "2", "0"}, {"0", "0"}, {}}) {
        ProgramRun run = pinpoke(args, "5");
        EXPECT_EQ("", run.out);
    }
    EXPECT_EQ(0, boardsim::gpio_driven_level(12, 2));  // silent, but done

    ProgramRun run = pinpoke({"12", "2", "0"}, "3");
    // Stops the test before the indexing below could run past the end. More lines than three are
    // accepted at this level.
    ASSERT_GE(run.lines.size(), 3u);
    EXPECT_EQ("INFO[pinpoke]: Group, Pin = 12, 2(0x4)", run.lines[0]);
    EXPECT_EQ("DEBUG[Pinpoke]: GPIO[0xC.0x4]: 0x4 0x10", run.lines[1]);
    EXPECT_EQ("INFO[pinpoke]: Output = 0", run.lines[2]);
}

TEST_F(PinpokeTool, UnmappableGroupIsReportedAndStillEndsWithZero) {
    // This is the page that the tool maps for group 0, so both cases below use that group.
    boardsim::set_fault("unmappable_pages", "0x12150000");
    const struct {
        std::vector<std::string> args;
        Lines lines;
    } cases[] = {
        {{"0", "0"},
         {"INFO[pinpoke]: Group, Pin = 0, 0(0x1)", "ERROR[memmap]: memmap():mmap @ 0x12150000 error!",
          "ERROR[Pinpoke]: Create(N): map dir address failed",
          "ERROR[Pinpoke]: SetInput(N): unexpected value, mDir = NULL",
          "ERROR[Pinpoke]: Read(N): unexpected value, mData = NULL", "INFO[pinpoke]: Input: 4294967295"}},
        {{"0", "1", "2"},
         {"INFO[pinpoke]: Group, Pin = 0, 1(0x2)", "ERROR[memmap]: memmap():mmap @ 0x12150000 error!",
          "ERROR[Pinpoke]: Create(N): map dir address failed",
          "ERROR[Pinpoke]: SetOutput(N): unexpected value, mDir = NULL", "INFO[pinpoke]: Output = 2",
          "ERROR[Pinpoke]: Write(N): unexpected value, mData = NULL"}},
    };
    for (const auto& c : cases) {
        ProgramRun run = pinpoke(c.args);
        // The status stays 0 although nothing was mapped, so the failure shows in the log alone.
        // The read yields -1, printed unsigned as 4294967295.
        EXPECT_EQ(0, run.status);
        EXPECT_EQ(c.lines, without_source_lines(run.lines));
    }
    EXPECT_TRUE(boardsim::trace_lines().empty());
}

TEST_F(PinpokeTool, AnythingButANumberInRangeIsRefusedWithEveryPageUntouched) {
    const std::string group = "ERROR[pinpoke]: Main(N): group ";
    const std::string pin = "ERROR[pinpoke]: Main(N): pin ";
    const std::string value = "ERROR[pinpoke]: Main(N): value ";
    const std::string not_decimal = " is not a decimal number";
    // Each argument is checked in full before the next, so "9" as pin is reported ahead of "y" as
    // value. The large numbers are chosen to land in range if cut to 32 bits: 4294967299 and
    // -4294967293 become 3, 4294967296 becomes 0 and 4294967319 becomes 23.
    const struct {
        std::vector<std::string> args;
        std::string line;
    } cases[] = {
        // Not a whole decimal number: read as atoi reads it, each would drive
        // or read a pin of group 0 or 5.
        {{"0x10", "1", "1"}, group + "\"0x10\"" + not_decimal},
        {{"abc", "2", "1"}, group + "\"abc\"" + not_decimal},
        {{"", "2", "1"}, group + "\"\"" + not_decimal},
        {{"3rd", "2", "1"}, group + "\"3rd\"" + not_decimal},
        {{"5", "3", "0x8"}, value + "\"0x8\"" + not_decimal},
        {{"5", "3", "8x"}, value + "\"8x\"" + not_decimal},
        {{"5", "1e1", "8"}, pin + "\"1e1\"" + not_decimal},
        {{"5", "3", ""}, value + "\"\"" + not_decimal},
        {{"none", "3rd"}, group + "\"none\"" + not_decimal},
        {{"5", "3 "}, pin + "\"3 \"" + not_decimal},
        {{" 5", "3", "8"}, group + "\" 5\"" + not_decimal},
        {{"-", "3", "8"}, group + "\"-\"" + not_decimal},
        {{"5", "+-3", "8"}, pin + "\"+-3\"" + not_decimal},
        // The first bad argument is named, after a good one or before another.
        {{"5", "x", "y"}, pin + "\"x\"" + not_decimal},
        {{"5", "9", "y"}, pin + "9 out of range 0 to 7"},
        {{"12", "8", "0"}, pin + "8 out of range 0 to 7"},
        {{"12", "31"}, pin + "31 out of range 0 to 7"},
        {{"12", "-1", "0"}, pin + "-1 out of range 0 to 7"},
        {{"-1", "2", "0"}, group + "-1 out of range 0 to 23"},
        // Past the SoC's groups: other blocks of the SoC, or memory.
        {{"24", "3", "8"}, group + "24 out of range 0 to 23"},
        {{"60906", "3", "8"}, group + "60906 out of range 0 to 23"},
        // Past what an int holds, where atoi would wrap them into range.
        {{"5", "4294967299", "8"}, pin + "4294967299 out of range 0 to 7"},
        {{"5", "-4294967293", "8"}, pin + "-4294967293 out of range 0 to 7"},
        {{"4294967296", "3", "8"}, group + "4294967296 out of range 0 to 23"},
        {{"4294967319", "3"}, group + "4294967319 out of range 0 to 23"},
        {{"99999999999999999999", "3", "8"}, group + "99999999999999999999 out of range 0 to 23"},
        {{"5", "3", "4294967299"}, value + "4294967299 out of range -2147483648 to 2147483647"},
        {{"5", "3", "-2147483649"}, value + "-2147483649 out of range -2147483648 to 2147483647"},
    };
    // The groups that the wrapped numbers reach, as a board leaves them.
    for (unsigned g : {0u, 5u, 23u}) boardsim::gpio_seed(g, 0, 0xFF, 0xFF);
    // Comes after the seeding, so that the trace checked behind the loop covers the refused runs
    // alone.
    boardsim::clear_trace();
    for (const auto& c : cases) {
        // Taken anew for each case, so that a changed page is blamed on the arguments that changed
        // it.
        const auto pages = physical_pages();
        ProgramRun run = pinpoke(c.args);
        EXPECT_EQ(1, run.status) << c.line;
        // A single line is expected, so the refusal also has to come before the "Group, Pin"
        // header.
        EXPECT_EQ(Lines{c.line}, without_source_lines(run.lines));
        EXPECT_EQ(std::vector<std::string>{}, pages_changed_since(pages)) << c.line;
    }
    EXPECT_TRUE(boardsim::trace_lines().empty());

    // Decimal numbers with a sign or leading zeros (never octal) drive the pin.
    for (const std::vector<std::string>& args :
         {std::vector<std::string>{"5", "3", "8"}, {"05", "3", "8"}, {"+5", "03", "08"}}) {
        // Direction goes back to 0 before each spelling, so the 0x08 checked below must come from
        // this run and shows that no other pin became an output.
        boardsim::gpio_seed(5, 0, 0xFF, 0xFF);
        ProgramRun run = pinpoke(args);
        EXPECT_EQ(0, run.status) << ::testing::PrintToString(args);
        EXPECT_EQ((Lines{"INFO[pinpoke]: Group, Pin = 5, 3(0x8)", "INFO[pinpoke]: Output = 8"}), run.lines);
        EXPECT_EQ(1, boardsim::gpio_driven_level(5, 3)) << ::testing::PrintToString(args);
        EXPECT_EQ(0x08u, boardsim::gpio_direction(5)) << ::testing::PrintToString(args);
    }
}

TEST_F(PinpokeTool, EveryPinOfTheFirstAndLastGroupReadsAndDrives) {
    // The two ends of the accepted range, 0 to 23.
    for (unsigned group : {0u, 23u}) {
        for (unsigned pin = 0; pin < 8; ++pin) {
            // The value passed is the pin's own bit in decimal, which is also what the tool prints
            // back: pin 5 gives 32, with (0x20) in the header.
            const std::string g = std::to_string(group), p = std::to_string(pin), bit = std::to_string(1u << pin);
            SCOPED_TRACE(g + " " + p);
            char mask[16];
            snprintf(mask, sizeof mask, "(0x%X)", 1u << pin);
            const std::string header = "INFO[pinpoke]: Group, Pin = " + g + ", " + p + mask;
            ProgramRun run = pinpoke({g, p, bit});
            EXPECT_EQ(0, run.status);
            EXPECT_EQ((Lines{header, "INFO[pinpoke]: Output = " + bit}), run.lines);
            EXPECT_EQ(1, boardsim::gpio_driven_level(group, pin));

            // The pin is still an output from the run above; the read has to turn it to input
            // before this outside level counts, and the -1 below confirms that the drive ended.
            boardsim::gpio_set_input(group, pin, true);
            run = pinpoke({g, p});
            EXPECT_EQ(0, run.status);
            EXPECT_EQ((Lines{header, "INFO[pinpoke]: Input: " + bit}), run.lines);
            EXPECT_EQ(-1, boardsim::gpio_driven_level(group, pin));
        }
    }
}

}  // namespace

/*
 * Checks Pinpoke, which drives the pins of one GPIO group selected by a mask, against the
 * simulated registers. A test sets mGroup and mMask, then calls Create, which validates them, maps
 * a direction and a data register through memmap and silences the group's interrupts; reads,
 * writes and direction changes need those mappings. Results are compared with the simulator's view
 * of the pins, its register trace, the log and the global mapping list pTMMAPNode.
 */
#include <functional>

#include "Pinpoke.h"
#include "boardsim/backdoor.h"
#include "boardsim/gpio_backdoor.h"
#include "memmap.h"
#include "sim_test.h"

namespace {

class PinpokeClass : public SimTest {
protected:
    // Most tests here never call Destroy, so the empty list also proves that a Pinpoke going out
    // of scope gives back its mappings.
    void TearDown() override {
        EXPECT_EQ(nullptr, pTMMAPNode) << "a test left a mapping behind";
        SimTest::TearDown();
    }
    // Log lines with the source line numbers made N.
    template <typename F>
    static std::vector<std::string> log_of(F f) {
        return without_source_lines(logged(f));
    }
};

TEST_F(PinpokeClass, CreateMapsTheMasksWindowAndQuietsTheWholeGroup) {
    const struct {
        // The base is 0x12150000 plus 0x10000 for each group, so group 5 gives 0x121A0000. The
        // offset is the mask shifted left by two: 0x08 gives 0x20 and 0xFF gives 0x3FC. The data
        // register's address thus selects the pins that an access reaches.
        uint32_t group, mask, base, offset;
        const char* debug;
    } cases[] = {
        {5, 0x08, 0x121A0000, 0x20, "DEBUG[Pinpoke]: GPIO[0x5.0x8]: 0x8 0x20"},
        {12, 0x04, 0x12210000, 0x10, "DEBUG[Pinpoke]: GPIO[0xC.0x4]: 0x4 0x10"},
        {0, 0xFF, 0x12150000, 0x3FC, "DEBUG[Pinpoke]: GPIO[0x0.0xFF]: 0xFF 0x3FC"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.group);
        // Interrupts start out enabled and pending on all eight pins, so the zeros checked below
        // must come from Create.
        boardsim::gpio_seed(c.group, 0, 0xFF, 0xFF);
        boardsim::clear_trace();
        Pinpoke gpio;
        gpio.mGroup = c.group;
        if (c.mask != 0xFF) gpio.mMask = c.mask;  // 0xFF: the constructor's mask
        EXPECT_EQ(std::vector<std::string>{c.debug}, log_of([&] { EXPECT_TRUE(gpio.Create()); }));
        EXPECT_EQ(c.base, gpio.mBase);
        EXPECT_EQ(c.mask, gpio.mDirMask);
        EXPECT_EQ(c.offset, gpio.mDataOffset);

        // Both registers lie in the bank's first page: one mapping, one reference each.
        ASSERT_NE(nullptr, pTMMAPNode);
        EXPECT_EQ(nullptr, pTMMAPNode->next);
        EXPECT_EQ(c.base, pTMMAPNode->base);
        EXPECT_EQ(2u, pTMMAPNode->refs);
        EXPECT_EQ((char*)pTMMAPNode->addr + 0x400, (char*)gpio.mDir);
        EXPECT_EQ((char*)pTMMAPNode->addr + c.offset, (char*)gpio.mData);
        EXPECT_EQ(gpio.mDirMap, (void*)gpio.mDir);
        EXPECT_EQ(gpio.mDataMap, (void*)gpio.mData);

        const std::string g = std::to_string(c.group);
        // The order matters: interrupts are disabled before the pending ones are cleared. Both
        // writes cover all eight pins, even when the mask names one.
        EXPECT_EQ((std::vector<std::string>{"gpio " + g + " w ie 0x00", "gpio " + g + " w ic 0xFF"}),
                  boardsim::trace_lines());
        EXPECT_EQ(0u, boardsim::gpio_interrupt_enable(c.group));
        EXPECT_EQ(0u, boardsim::gpio_pending(c.group));

        gpio.Destroy();
        EXPECT_EQ(nullptr, gpio.mDir);
        EXPECT_EQ(nullptr, gpio.mData);
        EXPECT_EQ(nullptr, pTMMAPNode);
        gpio.Destroy();  // again: nothing left to give back
    }
}

TEST_F(PinpokeClass, DirectionChangesOnlyTheMasksPins) {
    boardsim::gpio_seed(7, 0x81, 0, 0);
    Pinpoke gpio;
    gpio.mGroup = 7;
    gpio.mMask = 0x0C;
    ASSERT_TRUE(gpio.Create());
    gpio.SetOutput();
    // Setting the mask's bits turns 0x81 into 0x8D, and clearing them restores 0x81. Pins 0 and 7
    // were outputs before and must stay so in both steps.
    EXPECT_EQ(0x8Du, gpio.Dir());
    EXPECT_EQ(0x8Du, boardsim::gpio_direction(7));
    gpio.SetInput();
    EXPECT_EQ(0x81u, gpio.Dir());
}

TEST_F(PinpokeClass, OnlyTheMasksPinIsReadAndWritten) {
    // This second object holds the neighbours high, so a write through pin3 that spilled over
    // would show as a low level on one of them.
    Pinpoke all;  // every pin of group 5 an output driving high
    all.mGroup = 5;
    ASSERT_TRUE(all.Create());
    all.SetOutput();
    all.Write(0xFF);

    Pinpoke pin3;
    pin3.mGroup = 5;
    pin3.mMask = 0x08;
    ASSERT_TRUE(pin3.Create());
    const struct {
        uint32_t value;
        // Only bit 3 of the value counts: 1 leaves the pin low and 0xFF makes it high, while
        // 0xFFFFFFF7 has every bit but that one and drives it low.
        int level;
    } writes[] = {{1, 0}, {8, 1}, {0, 0}, {0xFF, 1}, {0xFFFFFFF7, 0}};
    for (const auto& w : writes) {
        pin3.Write(w.value);
        EXPECT_EQ(w.level, boardsim::gpio_driven_level(5, 3)) << w.value;
        EXPECT_EQ(w.level ? 8u : 0u, pin3.Read()) << w.value;
        for (unsigned other : {0u, 2u, 4u, 7u}) EXPECT_EQ(1, boardsim::gpio_driven_level(5, other));
    }

    // As an input the pin reads the outside level; its neighbours never show.
    pin3.SetInput();
    boardsim::gpio_set_input(5, 3, true);
    EXPECT_EQ(8u, pin3.Read());
    boardsim::gpio_set_input(5, 3, false);
    EXPECT_EQ(0u, pin3.Read());
    // Pin 3 is now an input held low from outside while the other seven still drive high: 0xFF
    // without 0x08 is 0xF7.
    EXPECT_EQ(0xF7u, all.Read());
}

TEST_F(PinpokeClass, WithoutMappingsEveryOperationReportsAndDoesNothing) {
    boardsim::clear_trace();
    Pinpoke gpio;  // never created
    const struct {
        // Each lambda has a type of its own; std::function lets them share one table.
        std::function<void()> call;
        const char* line;
    } cases[] = {
        {[&] { EXPECT_EQ(0xFFFFFFFFu, gpio.Read()); }, "ERROR[Pinpoke]: Read(N): unexpected value, mData = NULL"},
        {[&] { gpio.Write(1); }, "ERROR[Pinpoke]: Write(N): unexpected value, mData = NULL"},
        {[&] { EXPECT_EQ(0u, gpio.Dir()); }, "ERROR[Pinpoke]: Dir(N): unexpected value, mDir = NULL"},
        {[&] { gpio.SetOutput(); }, "ERROR[Pinpoke]: SetOutput(N): unexpected value, mDir = NULL"},
        {[&] { gpio.SetInput(); }, "ERROR[Pinpoke]: SetInput(N): unexpected value, mDir = NULL"},
    };
    // Exactly one line per call is expected. Read answers all ones and Dir answers 0 when there is
    // no register to ask.
    for (const auto& c : cases) EXPECT_EQ(std::vector<std::string>{c.line}, log_of(c.call));
    EXPECT_TRUE(boardsim::trace_lines().empty());
}

TEST_F(PinpokeClass, FailedMappingGivesBackEverything) {
    void* other = memmap(0x120E0000, 4);  // somebody else's mapping stays as it was
    ASSERT_NE(nullptr, other);
    boardsim::gpio_seed(0, 0, 0xFF, 0xFF);
    // This is the page of group 0, the group a Pinpoke has when mGroup is not set, so both of its
    // registers are out of reach.
    boardsim::set_fault("unmappable_pages", "0x12150000");
    boardsim::clear_trace();
    Pinpoke gpio;
    auto lines = log_of([&] { EXPECT_FALSE(gpio.Create()); });
    const std::vector<std::string> expected = {
        "DEBUG[Pinpoke]: GPIO[0x0.0xFF]: 0xFF 0x3FC",
        "ERROR[memmap]: memmap():mmap @ 0x12150000 error!",
        "ERROR[Pinpoke]: Create(N): map dir address failed",
    };
    EXPECT_EQ(expected, lines);
    EXPECT_EQ(nullptr, gpio.mDirMap);
    EXPECT_EQ(nullptr, gpio.mDataMap);
    ASSERT_NE(nullptr, pTMMAPNode);
    EXPECT_EQ(nullptr, pTMMAPNode->next);
    // Only the unrelated mapping is left, with its single reference, so the failed Create neither
    // leaked a node nor released one that was not its own.
    EXPECT_EQ(1u, pTMMAPNode->refs);
    EXPECT_TRUE(boardsim::trace_lines().empty());
    // The seeded interrupt enables are intact: Create gives up on the mapping before it writes to
    // the group.
    EXPECT_EQ(0xFFu, boardsim::gpio_interrupt_enable(0));
    EXPECT_EQ(std::vector<std::string>{"ERROR[Pinpoke]: Read(N): unexpected value, mData = NULL"},
              log_of([&] { EXPECT_EQ(0xFFFFFFFFu, gpio.Read()); }));
    EXPECT_EQ(0, memunmap(other));
}

TEST_F(PinpokeClass, SecondCreateGivesBackTheFirstMappings) {
    Pinpoke gpio;
    gpio.mGroup = 3;
    ASSERT_TRUE(gpio.Create());
    gpio.mGroup = 4;
    gpio.mMask = 0x01;
    // Create is called again without Destroy. The one remaining node is group 4's with two
    // references, so both of group 3's were released.
    ASSERT_TRUE(gpio.Create());
    ASSERT_NE(nullptr, pTMMAPNode);
    EXPECT_EQ(nullptr, pTMMAPNode->next);
    EXPECT_EQ(0x12190000u, pTMMAPNode->base);
    EXPECT_EQ(2u, pTMMAPNode->refs);

    // A failing Create on a created object ends with nothing held.
    boardsim::set_fault("unmappable_pages", "0x121A0000");
    gpio.mGroup = 5;
    // The log lines are captured just to keep them out of the test output; what counts is the
    // result and the empty list.
    logged([&] { EXPECT_FALSE(gpio.Create()); });
    EXPECT_EQ(nullptr, pTMMAPNode);
}

TEST_F(PinpokeClass, OutOfRangeGroupOrMaskIsRefusedBeforeAnyAccess) {
    // A mask may use the low eight bits and a group may be 0 to 23. Group 0xEDEB shows why the
    // number is checked before the address is computed: 0xEDEB0000 plus 0x12150000 is exactly 2 to
    // the power 32, which is 0 in 32 bits.
    const struct {
        uint32_t group, mask;
        const char* line;
    } cases[] = {
        {12, 0x100, "ERROR[Pinpoke]: Create(N): unexpected value, mMask = 0x100"},
        {0, 0xFFFFFFFF, "ERROR[Pinpoke]: Create(N): unexpected value, mMask = 0xFFFFFFFF"},
        {24, 0x01, "ERROR[Pinpoke]: Create(N): unexpected value, mGroup = 24"},  // past the SoC's groups
        {0xEDEA, 0x01, "ERROR[Pinpoke]: Create(N): unexpected value, mGroup = 60906"},
        {0xEDEB, 0x01, "ERROR[Pinpoke]: Create(N): unexpected value, mGroup = 60907"},  // bank would wrap to 0
    };
    boardsim::clear_trace();
    for (const auto& c : cases) {
        Pinpoke gpio;
        gpio.mGroup = c.group;
        gpio.mMask = c.mask;
        EXPECT_EQ(std::vector<std::string>{c.line}, log_of([&] { EXPECT_FALSE(gpio.Create()); }));
        EXPECT_EQ(nullptr, pTMMAPNode);
    }
    // Checked once after the loop, as the trace was cleared before it: none of the refused groups
    // or masks led to a register write.
    EXPECT_TRUE(boardsim::trace_lines().empty());

    Pinpoke last;  // the SoC's last group
    last.mGroup = 23;
    last.mMask = 0x01;
    EXPECT_TRUE(last.Create());
    // The upper limit is inclusive: 0x12150000 plus 23 times 0x10000 is 0x122C0000.
    EXPECT_EQ(0x122C0000u, last.mBase);
}

}  // namespace

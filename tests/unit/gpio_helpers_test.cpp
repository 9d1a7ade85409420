/*
 * Runs the GPIO and GPIOButton helpers against a simulated board and checks both what the objects
 * hold and what reached the registers. The simulator seeds register values, makes chosen pages
 * unmappable and records register writes, while the pTMMAPNode list shows which pages are mapped
 * and how often they are referenced. A test fills in the base, mask and data offset before calling
 * Create(), and uses the pins after it. What Create() maps has to be given back by Destroy() or
 * when the object goes out of scope, which the fixture checks after each test.
 */
#include <functional>

#include "boardsim/backdoor.h"
#include "boardsim/gpio_backdoor.h"
#include "gpio_helpers.h"
#include "memmap.h"
#include "sim_test.h"

namespace {

using _helper_detail_::GPIO;
using _helper_detail_::GPIOButton;

class GpioHelpers : public SimTest {
protected:
    void TearDown() override {
        // Runs after the test body, so the helpers local to it are already destroyed and must have
        // released their pages.
        EXPECT_EQ(nullptr, pTMMAPNode) << "a test left a mapping behind";
        SimTest::TearDown();
    }
};

// The error lines among the log lines.
std::vector<std::string> errors(const std::vector<std::string>& lines) {
    // Searching backwards from position 0 can match only at the start of a line, so this keeps
    // lines that begin with ERROR, not those that merely contain it.
    std::vector<std::string> out;
    for (const std::string& l : lines)
        if (l.rfind("ERROR", 0) == 0) out.push_back(l);
    return out;
}

// Banks lie 0x10000 apart with group 0 at 0x12150000, so group 15 is 0x12150000 + 0xF0000.
const uint32_t kGroup15 = 0x12240000;  // the bank of the LYNX40 SATA LED and lock input

TEST_F(GpioHelpers, GpioCreateMapsItsRegistersAndQuietsTheBank) {
    // Seeds the direction with 0x05 and sets every interrupt enable and pending bit, so that
    // clearing them shows.
    boardsim::gpio_seed(15, 0x05, 0xFF, 0xFF);
    boardsim::clear_trace();
    GPIO led;
    led.mBase = kGroup15;
    led.mMask = 2;
    // The offset is the pin mask shifted left by two, 2 << 2 = 8, which selects the pins that an
    // access to the data register reaches.
    led.mDataOffset = 8;
    EXPECT_TRUE(logged([&] { EXPECT_TRUE(led.Create()); }).empty());
    // Interrupts are disabled before the pending ones are cleared; the other way round, a new one
    // could arise in between.
    EXPECT_EQ((std::vector<std::string>{"gpio 15 w ie 0x00", "gpio 15 w ic 0xFF"}), boardsim::trace_lines());
    EXPECT_EQ(0u, boardsim::gpio_interrupt_enable(15));
    EXPECT_EQ(0u, boardsim::gpio_pending(15));

    // Both registers lie in the bank's first page: one mapping, two references.
    ASSERT_NE(nullptr, pTMMAPNode);
    EXPECT_EQ(nullptr, pTMMAPNode->next);
    EXPECT_EQ(kGroup15, pTMMAPNode->base);
    EXPECT_EQ(2u, pTMMAPNode->refs);
    EXPECT_EQ((char*)pTMMAPNode->addr + 0x400, (char*)led.mDir);
    EXPECT_EQ((char*)pTMMAPNode->addr + 8, (char*)led.mData);
    EXPECT_EQ(led.mDirMap, (void*)led.mDir);
    EXPECT_EQ(led.mDataMap, (void*)led.mData);

    led.SetOutput();
    // Only the LED's own bit is added: 0x05 | 0x02 = 0x07. SetInput below removes just bit 0 and
    // leaves 0x06.
    EXPECT_EQ(0x07u, boardsim::gpio_direction(15));
    GPIO lock;
    lock.mBase = kGroup15;
    lock.mMask = 1;
    lock.mDataOffset = 4;
    ASSERT_TRUE(lock.Create());
    lock.SetInput();
    EXPECT_EQ(0x06u, boardsim::gpio_direction(15));

    // Both objects share one mapped page, so the first Destroy() must leave it usable for the
    // other and the second must give it back.
    lock.Destroy();
    led.Destroy();
    EXPECT_EQ(nullptr, led.mDirMap);
    EXPECT_EQ(nullptr, led.mDir);
    EXPECT_EQ(nullptr, led.mDataMap);
    EXPECT_EQ(nullptr, led.mData);
}

TEST_F(GpioHelpers, GpioWriteChangesOnlyTheWindowsPins) {
    GPIO all;  // every pin of the bank an output driving high
    all.mBase = kGroup15;
    // The data offset keeps its default of 0x3FC, 0xFF << 2, the window onto all eight pins.
    all.mMask = 0xFF;
    ASSERT_TRUE(all.Create());
    all.SetOutput();
    all.Write(0xFF);

    GPIO led;
    led.mBase = kGroup15;
    led.mMask = 2;
    led.mDataOffset = 8;
    ASSERT_TRUE(led.Create());
    // Only bit 1 of the value matters: 0 drives the pin low, 0xFF high, and 0xFFFFFFFD, with every
    // bit but that one set, low again.
    for (unsigned value : {0u, 0xFFu, 0xFFFFFFFDu}) {
        led.Write(value);
        EXPECT_EQ(value & 2 ? 1 : 0, boardsim::gpio_driven_level(15, 1)) << value;
        for (unsigned other : {0u, 2u, 3u, 7u}) EXPECT_EQ(1, boardsim::gpio_driven_level(15, other)) << value;
    }
}

TEST_F(GpioHelpers, DestroyIsSafeOnAnyObject) {
    GPIO gpio;
    GPIOButton button;
    // Neither object was ever created, and the second round repeats the call on objects already
    // destroyed.
    for (int i = 0; i < 2; ++i) {
        gpio.Destroy();
        button.Destroy();
    }
    EXPECT_EQ(nullptr, gpio.mDirMap);
    EXPECT_EQ(nullptr, gpio.mDataMap);
    EXPECT_EQ(nullptr, button.mDataMap);
    EXPECT_EQ(0x3FCu, gpio.mDataOffset);
    EXPECT_EQ(0x3FCu, button.mDataOffset);
    EXPECT_EQ(0u, gpio.mMask);
    EXPECT_EQ(0u, button.mDirValue);
}

TEST_F(GpioHelpers, GpioWithoutMappingsReportsAndTouchesNothing) {
    // This page holds both the direction and the data register, and Create() stops at the first,
    // so a single mapping error is logged.
    boardsim::set_fault("unmappable_pages", "0x12240000");
    GPIO gpio;
    gpio.mBase = kGroup15;
    gpio.mMask = 2;
    gpio.mDataOffset = 8;
    EXPECT_EQ((std::vector<std::string>{"ERROR[memmap]: memmap():mmap @ 0x12240000 error!",
                                        "ERROR[RIGMAN]: map dir address failed"}),
              logged([&] { EXPECT_FALSE(gpio.Create()); }));
    EXPECT_EQ(nullptr, pTMMAPNode);

    // With the page mappable again, the refusals below can come only from the null pointers the
    // failed Create() left, and the cleared trace shows that no register was written.
    boardsim::clear_fault("unmappable_pages");
    boardsim::clear_trace();
    const struct {
        std::function<void()> call;
        const char* line;
    } cases[] = {
        {[&] { gpio.SetOutput(); }, "ERROR[RIGMAN]: SetOutput failed, NULL pointer"},
        {[&] { gpio.SetInput(); }, "ERROR[RIGMAN]: SetInput failed, NULL pointer"},
        {[&] { gpio.Write(0); }, "ERROR[RIGMAN]: Write failed, NULL pointer"},
    };
    for (const auto& c : cases) EXPECT_EQ(std::vector<std::string>{c.line}, logged(c.call));
    EXPECT_TRUE(boardsim::trace_lines().empty());
}

TEST_F(GpioHelpers, GpioCreateFailingLateGivesBackItsMappings) {
    // A base whose interrupt-clear register lies one page above the others,
    // so that only that last mapping can fail.
    boardsim::set_fault("unmappable_pages", "0x12151000");
    GPIO gpio;
    // With 4 KiB pages, direction lies at base + 0x400 = 0x12150FE8 and the default data window at
    // 0x12150FE4, but base + 0x41C = 0x12151004 falls into the next page.
    gpio.mBase = 0x12150BE8;
    gpio.mMask = 1;
    auto lines = logged([&] { EXPECT_FALSE(gpio.Create()); });
    EXPECT_EQ((std::vector<std::string>{"ERROR[memmap]: memmap():mmap @ 0x12151000 error!",
                                        "ERROR[RIGMAN]: map 0x41C address failed"}),
              errors(lines));
    EXPECT_EQ(nullptr, gpio.mDirMap);
    EXPECT_EQ(nullptr, gpio.mDataMap);
    EXPECT_EQ(nullptr, pTMMAPNode);
}

TEST_F(GpioHelpers, ButtonCreateMakesTheWholeBankInputAndHoldsItsWindow) {
    // The offsets are data windows as above: 0x3FC covers all pins, 0x30 pins 2 and 3, 0x300 pins
    // 6 and 7, and 0x200 pin 7.
    const struct {
        uint32_t base, offset;
        unsigned group;
    } buttons[] = {
        {0x12150000, 0x3FC, 0},
        {0x12270000, 0x30, 18},
        {0x122C0000, 0x300, 23},
        {0x12220000, 0x200, 13},
    };
    for (const auto& b : buttons) {
        SCOPED_TRACE(b.group);
        // Every pin starts as an output, so a bank turned to input as a whole is visible.
        boardsim::gpio_seed(b.group, 0xFF, 0, 0);
        boardsim::clear_trace();
        GPIOButton button;
        button.mBase = b.base;
        button.mDataOffset = b.offset;
        EXPECT_TRUE(errors(logged([&] { EXPECT_TRUE(button.Create()); })).empty());
        EXPECT_EQ(std::vector<std::string>{"gpio " + std::to_string(b.group) + " w dir 0x00"},
                  boardsim::trace_lines());
        EXPECT_EQ(0u, boardsim::gpio_direction(b.group));
        ASSERT_NE(nullptr, pTMMAPNode);
        EXPECT_EQ(nullptr, pTMMAPNode->next);
        // Direction and data share the page, yet one reference remains: the direction mapping is
        // released once written, and only the data window is held.
        EXPECT_EQ(1u, pTMMAPNode->refs);
        EXPECT_EQ((char*)pTMMAPNode->addr + b.offset, (char*)button.mData);
        EXPECT_EQ(button.mDataMap, (void*)button.mData);
        button.Destroy();
        EXPECT_EQ(nullptr, button.mData);
        EXPECT_EQ(nullptr, pTMMAPNode);
    }
}

TEST_F(GpioHelpers, ButtonCreateFailures) {
    boardsim::gpio_seed(18, 0xFF, 0, 0);
    boardsim::set_fault("unmappable_pages", "0x12270000");
    GPIOButton button;
    button.mBase = 0x12270000;
    button.mDataOffset = 0x30;
    EXPECT_EQ((std::vector<std::string>{"ERROR[memmap]: memmap():mmap @ 0x12270000 error!",
                                        "ERROR[RIGMAN]: map dir address failed"}),
              logged([&] { EXPECT_FALSE(button.Create()); }));
    // The direction register could not be mapped, so the seeded value is still there.
    EXPECT_EQ(0xFFu, boardsim::gpio_direction(18));

    // A window in another page that cannot be mapped: the direction is written all the same.
    boardsim::set_fault("unmappable_pages", "0x12280000");
    // 0x12270000 + 0x10030 = 0x12280030, which puts the window in the page that now fails while
    // the direction register can be mapped.
    button.mDataOffset = 0x10030;
    EXPECT_EQ((std::vector<std::string>{"ERROR[memmap]: memmap():mmap @ 0x12280000 error!",
                                        "ERROR[RIGMAN]: map reg data address failed"}),
              errors(logged([&] { EXPECT_FALSE(button.Create()); })));
    EXPECT_EQ(0u, boardsim::gpio_direction(18));
    EXPECT_EQ(nullptr, button.mDataMap);
    EXPECT_EQ(nullptr, button.mData);
}

}  // namespace

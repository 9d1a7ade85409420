/*
 * Checks the reference-counted list of physical memory mappings that memmap and memunmap keep
 * behind the global head pTMMAPNode, then the register accessors readl and writel that map through
 * it. A request that fits an existing node raises its count; otherwise a new node of whole pages
 * is made, and the last release removes it. The list is global, so what one test leaves mapped
 * would be found by the next. A separate test covers arming a one-shot timer.
 */
#include <ctime>
#include <sys/timerfd.h>
#include <unistd.h>

#include "ZzUtils.h"
#include "memmap.h"
#include "sim_test.h"

namespace {

class Memmap : public SimTest {
protected:
    // An EXPECT rather than an ASSERT, so that the base class teardown still runs when a mapping
    // was left behind.
    void TearDown() override {
        EXPECT_EQ(nullptr, pTMMAPNode) << "a test left a mapping behind";
        SimTest::TearDown();
    }
    static int nodes() {
        int n = 0;
        for (TMMAPNode* p = pTMMAPNode; p; p = p->next) ++n;
        return n;
    }
};

TEST_F(Memmap, SamePageIsSharedAndCounted) {
    void* a = memmap(0x120C0000, 4);
    void* b = memmap(0x120C0000, 4);
    ASSERT_NE(nullptr, a);
    EXPECT_EQ(a, b);
    ASSERT_EQ(1, nodes());
    // The count is 2 here and becomes 3 with the request at offset 0x40. Releasing inside and a
    // brings it to 1, and releasing b removes the node.
    EXPECT_EQ(2u, pTMMAPNode->refs);
    EXPECT_EQ(0x120C0000u, pTMMAPNode->base);
    EXPECT_EQ(4096u, pTMMAPNode->length);

    void* inside = memmap(0x120C0040, 4);  // any word of the page: no new node
    EXPECT_EQ((char*)a + 0x40, inside);
    EXPECT_EQ(1, nodes());
    // A release is matched by the range a node covers, so an address in the middle of the page
    // gives back a reference just as its start does.
    EXPECT_EQ(0, memunmap(inside));
    EXPECT_EQ(0, memunmap(a));
    EXPECT_EQ(1u, pTMMAPNode->refs);
    EXPECT_EQ(0, memunmap(b));
    EXPECT_EQ(0, nodes());
}

TEST_F(Memmap, LastReferenceLogsAndUnmaps) {
    void* a = memmap(0x120C0000, 4);
    auto lines = logged([&] { EXPECT_EQ(0, memunmap(a)); });
    EXPECT_EQ(std::vector<std::string>{"DEBUG[memmap]: memunmap(): map node will be remove!"}, lines);
}

TEST_F(Memmap, RequestAcrossPageEndMapsTwoPages) {
    // The four bytes end at 0x12151002, past the page end at 0x12151000, so the node must cover
    // two pages although the request is tiny.
    char* p = (char*)memmap(0x12150FFE, 4);
    ASSERT_NE(nullptr, p);
    ASSERT_EQ(1, nodes());
    EXPECT_EQ(0x12150000u, pTMMAPNode->base);
    EXPECT_EQ(8192u, pTMMAPNode->length);
    EXPECT_EQ((char*)pTMMAPNode->addr + 0xFFE, p);
    EXPECT_EQ(0, memunmap(p));
}

TEST_F(Memmap, PartialOverlapMakesSecondNodeAndOlderIsFoundFirst) {
    char* first = (char*)memmap(0x12150000, 4);
    // The range 0x12150FF0 to 0x12151010 is not wholly inside the first node, so that node cannot
    // serve it. The shared page is then mapped twice, at two different addresses.
    char* wide = (char*)memmap(0x12150FF0, 0x20);  // reaches into the next page
    ASSERT_EQ(2, nodes());
    EXPECT_NE(first + 0xFF0, wide);
    // The head is still the first node after the second was added. It is remembered just to be
    // compared with the head later, since the release below removes it.
    TMMAPNode* older = pTMMAPNode;
    // An address of the older node's page: its count drops, not the newer's.
    EXPECT_EQ(0, memunmap(first + 0x10));
    EXPECT_EQ(1, nodes());
    EXPECT_NE(older, pTMMAPNode);
    EXPECT_EQ(0, memunmap(wide));
}

TEST_F(Memmap, UnknownAddressesAreRefused) {
    auto lines = logged([] { EXPECT_EQ(-1, memunmap((void*)0x1000)); });
    EXPECT_EQ(std::vector<std::string>{"ERROR[memmap]: memunmap(): address have not been mmaped!"}, lines);

    char* p = (char*)memmap(0x120E0000, 4);
    // The end of a range is exclusive: p + 4095 would still belong to the node. The refused call
    // must not touch the count, so the release that follows succeeds.
    EXPECT_EQ(-1, memunmap(p + 4096));  // one past the end of the mapping
    EXPECT_EQ(0, memunmap(p));
}

TEST_F(Memmap, ZeroSizeAndUnmappablePage) {
    EXPECT_EQ(std::vector<std::string>{"ERROR[memmap]: memmap():size can't be zero!"},
              logged([] { EXPECT_EQ(nullptr, memmap(0x120C0000, 0)); }));
    boardsim::set_fault("unmappable_pages", "0x120E0000");
    // The request is for 0x120E0110, but the message names the start of the page, which is also
    // the form the fault setting takes. No node may remain after the failure.
    EXPECT_EQ(std::vector<std::string>{"ERROR[memmap]: memmap():mmap @ 0x120e0000 error!"},
              logged([] { EXPECT_EQ(nullptr, memmap(0x120E0110, 4)); }));
    EXPECT_EQ(0, nodes());
}

TEST_F(Memmap, MappingsOfOneAddressShareMemory) {
    volatile uint32_t* a = (volatile uint32_t*)memmap(0x12345678 & ~3u, 4);
    *a = 0xCAFEF00D;
    EXPECT_EQ(0, memunmap((void*)a));
    // Physical memory outlives the mapping: a later owner sees the same word.
    EXPECT_EQ(0xCAFEF00Du, ZzUtils::readl(0x12345678 & ~3u));
    EXPECT_EQ(0xCAFEF00Du, boardsim::phys_peek(0x12345678 & ~3u));
}

TEST_F(Memmap, RegisterAccessorsReportUnmappableAddress) {
    boardsim::set_fault("unmappable_pages", "0x120E0000");
    auto lines = logged([] {
        // When the mapping fails, readl returns all ones and writel returns false. Each logs its
        // own line after the one from memmap, so the two calls give four lines.
        EXPECT_EQ(0xFFFFFFFFu, ZzUtils::readl(0x120E0110));
        EXPECT_FALSE(ZzUtils::writel(0x120E0110, 1));
    });
    lines = without_source_lines(lines);
    const std::vector<std::string> expected = {
        "ERROR[memmap]: memmap():mmap @ 0x120e0000 error!",
        "ERROR[ZzUtils_Hisiv]: readl(N): map register address(120E0110) failed",
        "ERROR[memmap]: memmap():mmap @ 0x120e0000 error!",
        "ERROR[ZzUtils_Hisiv]: writel(N): map register address(120E0110) failed",
    };
    EXPECT_EQ(expected, lines);
}

TEST_F(Memmap, WritelReachesTheRegisterModel) {
    // Clearing the trace first means that exactly one write, with this address and value, must be
    // in it afterwards.
    boardsim::clear_trace();
    EXPECT_TRUE(ZzUtils::writel(0x120E0110, 0x20010000));
    EXPECT_EQ(std::vector<std::string>{"reg w 0x120E0110 0x20010000"}, boardsim::trace_lines());
    EXPECT_EQ(128u, ZzUtils::readl(0x120E0114));  // the sensor's reset code
}

// The time left is read some time after the timer was armed: however long
// that took (an emulator, a loaded machine), it lies between the time armed
// and that time less what passed meanwhile.
TEST(SetNextTimer, ArmsOneShotExpiry) {
    int fd = timerfd_create(CLOCK_MONOTONIC, 0);
    // The cast comes before the multiplication so that it is done in 64 bits; 3 seconds in
    // nanoseconds no longer fit a signed 32-bit integer.
    auto ns = [](const timespec& t) { return (long long)t.tv_sec * 1000000000 + t.tv_nsec; };
    // The second value has to be split into 2 seconds and 500000000 nanoseconds, as a timer with
    // nanoseconds of a full second or more is rejected by the kernel.
    for (long long us : {100000LL, 2500000LL}) {
        timespec before, after;
        clock_gettime(CLOCK_MONOTONIC, &before);
        ZzUtils::SetNextTimer(fd, us);
        itimerspec now;
        timerfd_gettime(fd, &now);
        clock_gettime(CLOCK_MONOTONIC, &after);
        // A zero interval is what makes the timer fire once instead of repeating.
        EXPECT_EQ(0, now.it_interval.tv_sec);
        EXPECT_EQ(0, now.it_interval.tv_nsec);
        EXPECT_LT(now.it_value.tv_nsec, 1000000000L);
        EXPECT_LE(ns(now.it_value), us * 1000) << us;
        EXPECT_GE(ns(now.it_value), us * 1000 - (ns(after) - ns(before))) << us;
    }
    // An expiry of zero disarms a timerfd, so this call also stops the timer armed by the last
    // round of the loop.
    ZzUtils::SetNextTimer(fd, 0);
    itimerspec now;
    timerfd_gettime(fd, &now);
    EXPECT_EQ(0, now.it_value.tv_sec);
    EXPECT_EQ(0, now.it_value.tv_nsec);
    close(fd);
}

}  // namespace

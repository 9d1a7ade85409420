/*
 * Checks the counting semaphore with and without a time limit, and the benaphore that puts an
 * atomic counter in front of one. The benaphore tests read mCounter and mSem directly to see
 * whether a call stopped at the counter or went on to the semaphore. Threads are joined before
 * their results are read, so the plain bool flags need no lock.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "ZzBenaphore.h"
#include "ZzSemaphore.h"

namespace {

using Clock = std::chrono::steady_clock;

long long ms_since(Clock::time_point start) {
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

TEST(Semaphore, TimedWaits) {
    const struct {
        unsigned int count;
        unsigned long ms;
        bool taken;
    } cases[] = {{0, 10, false}, {1, 10, true}, {2, 0, true}, {0, 0, false}};
    for (const auto& c : cases) {
        ZzSemaphore sem(c.count);
        auto start = Clock::now();
        EXPECT_EQ(c.taken, sem.Wait(c.ms)) << c.count << " " << c.ms;
        if (!c.taken) {
            EXPECT_GE(ms_since(start), (long long)c.ms);  // it did wait
        }
        // Only a successful wait takes a count: 2 becomes 1, while a timed-out 0 stays 0 and does
        // not wrap.
        EXPECT_EQ(c.taken ? c.count - 1 : c.count, sem.GetCount());
    }
}

TEST(Semaphore, SignalThenWait) {
    ZzSemaphore sem(0);
    sem.Signal();
    EXPECT_EQ(1u, sem.GetCount());
    EXPECT_TRUE(sem.Wait(10));
    EXPECT_EQ(0u, sem.GetCount());
    sem.Signal();
    EXPECT_TRUE(sem.Wait());
    EXPECT_EQ(0u, sem.GetCount());
}

TEST(Semaphore, ASignalWakesASleepingWaiter) {
    ZzSemaphore sem(0);
    bool untimed = false, timed = false;
    std::thread a([&] { untimed = sem.Wait(); });
    std::thread b([&] { timed = sem.Wait(60000); });
    // It does not matter whether the threads are asleep yet, since a signal that comes early stays
    // in the count.
    sem.Signal();
    sem.Signal();
    a.join();
    b.join();
    EXPECT_TRUE(untimed);
    EXPECT_TRUE(timed);
    EXPECT_EQ(0u, sem.GetCount());
}

TEST(Benaphore, UncontendedNeverTouchesTheSemaphore) {
    // With one count in the semaphore any use of it would show.
    ZzBenaphore ben(1);
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(ben.Wait());
        EXPECT_EQ(1u, ben.mSem.GetCount());
        EXPECT_EQ(1, ben.mCounter.load());
        ben.Signal();
        EXPECT_EQ(1u, ben.mSem.GetCount());
        EXPECT_EQ(0, ben.mCounter.load());
    }
    ZzBenaphore empty(0);  // would sleep for ever if Wait reached the semaphore
    EXPECT_TRUE(empty.Wait());
    empty.Signal();
    EXPECT_EQ(0u, empty.mSem.GetCount());
}

TEST(Benaphore, ContendedWaitersGoThroughTheSemaphore) {
    ZzBenaphore ben(1);
    EXPECT_TRUE(ben.Wait());
    EXPECT_TRUE(ben.Wait());  // the initial count lets one contended waiter through unslept
    EXPECT_EQ(0u, ben.mSem.GetCount());
    EXPECT_EQ(2, ben.mCounter.load());

    bool third = false;
    std::thread t([&] { third = ben.Wait(); });  // sleeps until a Signal
    // May run before the thread's Wait; the count it adds to the semaphore then lets that Wait
    // through.
    ben.Signal();
    t.join();
    EXPECT_TRUE(third);
    // The counter falls from 2 to 1 to 0. The first call still finds another holder and raises the
    // semaphore to 1; the second finds none and leaves it alone.
    ben.Signal();
    ben.Signal();
    EXPECT_EQ(0, ben.mCounter.load());
    EXPECT_EQ(1u, ben.mSem.GetCount());  // back to its initial count
}

}  // namespace

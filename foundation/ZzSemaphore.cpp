/*
 * Keeps one count under one mutex: Signal raises it and wakes a sleeper, and both Wait forms take
 * one from it. A waiter tests the count again after each wake-up, because another thread may have
 * taken it first.
 */
#include "ZzSemaphore.h"

#include <boost/chrono/duration.hpp>

// Longer waits would overflow the clock arithmetic; this is over 30 years.
static const unsigned long long kLongestWaitMs = 1000000000000ULL;

unsigned int ZzSemaphore::GetCount() {
    boost::unique_lock<boost::mutex> lock(mMutex);
    return mCount;
}

void ZzSemaphore::Signal() {
    boost::unique_lock<boost::mutex> lock(mMutex);
    ++mCount;
    // Notified with the mutex held, so the woken waiter goes on only after this returns.
    mCond.notify_one();
}

bool ZzSemaphore::Wait() {
    boost::unique_lock<boost::mutex> lock(mMutex);
    while (mCount == 0) mCond.wait(lock);
    --mCount;
    return true;
}

bool ZzSemaphore::Wait(unsigned long ms) {
    boost::chrono::milliseconds span((long long)(ms < kLongestWaitMs ? (unsigned long long)ms : kLongestWaitMs));
    boost::unique_lock<boost::mutex> lock(mMutex);
    for (;;) {
        if (mCount > 0) {
            --mCount;
            return true;
        }
        if (mCond.wait_for(lock, span) == boost::cv_status::timeout) return false;
    }
}

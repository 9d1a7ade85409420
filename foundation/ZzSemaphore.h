// A counting semaphore on boost's mutex and condition variable.
#pragma once
#include <boost/thread/condition_variable.hpp>
#include <boost/thread/mutex.hpp>

class ZzSemaphore {
public:
    explicit ZzSemaphore(unsigned int count) : mCount(count) {}

    unsigned int GetCount();
    void Signal();  // count + 1, wakes one waiter
    bool Wait();    // sleeps until the count is above 0, then takes one; true
    // As Wait, but false once a wait of ms milliseconds passes without a
    // count (a wake-up without one starts a full wait again).
    bool Wait(unsigned long ms);

private:
    unsigned int mCount;
    boost::mutex mMutex;
    boost::condition_variable mCond;
};

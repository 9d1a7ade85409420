// A benaphore: an atomic counter in front of a semaphore, so an uncontended
// Wait/Signal pair costs two atomic operations and never takes the lock.
#pragma once
#include <atomic>

#include "ZzSemaphore.h"

class ZzBenaphore {
public:
    // count: how many contended waiters the semaphore lets through unslept.
    explicit ZzBenaphore(unsigned int count) : mSem(count), mCounter(0) {}

    bool Wait();
    void Signal();

    ZzSemaphore mSem;
    std::atomic<int> mCounter;
};

/*
 * Calls reach the semaphore only when the counter shows another holder or waiter.
 */
#include "ZzBenaphore.h"

bool ZzBenaphore::Wait() {
    if (mCounter.fetch_add(1) > 0) return mSem.Wait();
    return true;
}

void ZzBenaphore::Signal() {
    if (mCounter.fetch_sub(1) > 1) mSem.Signal();
}

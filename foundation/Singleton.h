// A single-instance lock: an exclusive advisory lock on "/var/run/<name>.pid",
// held for the object's lifetime, with the holder's process id written in.
#pragma once

namespace ZzUtils {

class Singleton {
public:
    explicit Singleton(const char* name);
    ~Singleton();  // unlocks; the file stays
    Singleton(const Singleton&) = delete;
    Singleton& operator=(const Singleton&) = delete;

    int mFd;  // the locked pid file; -1 when the lock is not held
};

}  // namespace ZzUtils

/*
 * Takes an exclusive lock on a pid file and keeps its descriptor open until destruction. The
 * constructor reports failure only through the log and an mFd of -1, so the caller must check mFd.
 */
#include "Singleton.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/file.h>
#include <unistd.h>

#include "platform.h"

#define ZZ_LOG_TAG "ZzUtils"
#include "log_printers.h"

namespace ZzUtils {

static const int kPathMax = 4096;

Singleton::Singleton(const char* name) : mFd(-1) {
    if (!name) {
        __log_print_error("%s(%d): unexpected value, name = NULL", __FUNCTION__, __LINE__);
        return;
    }
    char path[kPathMax];
    int n = snprintf(path, sizeof path, "/var/run/%s.pid", name);
    if (n < 0 || n >= kPathMax) {
        __log_print_error("%s(%d): unexpected value, the pid file path of %d characters does not fit in %d", __FUNCTION__,
                          __LINE__, n, kPathMax - 1);
        return;
    }
    int fd = open(platform::path(path).c_str(), O_RDWR | O_CREAT, 0666);
    if (fd < 0) {
        __log_print_error("%s(%d): open failed, err=%d", __FUNCTION__, __LINE__, errno);
        return;
    }
    // Fails at once instead of waiting for the holder. The lock belongs to this open of the file,
    // so a second object in the same process is refused too.
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // Saved because close may change errno.
        int err = errno;
        close(fd);
        __log_print_error("%s(%d): flock failed, err=%d", __FUNCTION__, __LINE__, err);
        return;
    }
    mFd = fd;
    // Not truncated: a longer old id leaves its tail after the new line.
    char text[16];
    int len = snprintf(text, sizeof text, "%d\n", (int)getpid());
    int written = (int)write(fd, text, (size_t)len);
    // A failed write is only logged; the lock is still held.
    if (written != len) __log_print_error("%s(%d): write failed, %d != %d", __FUNCTION__, __LINE__, written, len);
    fsync(fd);
}

Singleton::~Singleton() {
    if (mFd < 0) return;
    flock(mFd, LOCK_UN);
    close(mFd);
}

}  // namespace ZzUtils

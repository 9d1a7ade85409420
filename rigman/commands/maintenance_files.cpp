/*
 * Carries file paths from the client to the daemon and opens the files there. The client turns the
 * typed path into an absolute one and writes it into a fixed field; the daemon first checks with
 * request_path that the text ends inside what was received, and only then uses it as a string.
 * Opening and loading share open_regular_file, so both refuse anything but regular files.
 */
#include "maintenance_files.h"

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <new>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "board_command.h"
#include "printable_text.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {

using ZzUtils::printable;

bool put_request_path(char* field, const char* path) {
    // The daemon runs in a directory of its own: a relative path is the
    // client's, joined to its working directory as typed.
    // An empty path would name the client's directory, which the user never named.
    if (!*path) {
        __log_print_error("%s(%d): empty path: no file is named", kParser, __LINE__);
        return false;
    }
    std::string whole;
    if (path[0] != '/') {
        char cwd[kPathFieldSize];
        if (!getcwd(cwd, sizeof cwd)) {
            // Saved at once, because building the log text may change errno.
            const int error = errno;
            __log_print_error("%s(%d): getcwd failed, errno=%d, so the relative path \"%s\" cannot be sent", kParser,
                              __LINE__, error, printable(path).c_str());
            return false;
        }
        whole = std::string(cwd) + "/";
    }
    whole += path;
    // The limit leaves room for the closing NUL: 4095 bytes fit, 4096 do not. Nothing has been
    // written to the field before this point.
    if (whole.size() >= kPathFieldSize) {
        __log_print_error("%s(%d): path too long: %zu bytes, the request holds at most %zu", kParser, __LINE__,
                          whole.size(), kPathFieldSize - 1);
        return false;
    }
    strncpy(field, whole.c_str(), kPathFieldSize);
    return true;
}

bool put_path_request(req_t& req, uint32_t id) {
    req.h.id = id;
    req.h.payload_size = kPathFieldSize;
    return put_request_path(reinterpret_cast<char*>(req.u.raw), g_argv[2]);
}

const char* request_path(const req_t& req, const char* field) {
    size_t at = (size_t)(field - (const char*)req.u.raw);
    // Only bytes that really came are searched. For a field at offset 4, a payload of 4100 gives
    // 4096 bytes to search, while a payload of 4 gives 0, and the path is refused.
    size_t came = req.h.payload_size > at ? req.h.payload_size - at : 0;
    if (memchr(field, 0, came < kPathFieldSize ? came : kPathFieldSize)) return field;
    __log_print_error("%s(%d): unexpected value, the path has no end within its field", __FUNCTION__, __LINE__);
    return nullptr;
}

// This shows only that the path leads to something; it may still be a directory or not be
// readable.
bool file_accessible(const char* path) {
    struct stat st;
    if (stat(path, &st) == 0) return true;
    __log_print_error("%s(%d): File \"%s\" access failed, errno=%d", __FUNCTION__, __LINE__, printable(path).c_str(),
                      errno);
    return false;
}

int open_regular_file(const char* path, size_t* size) {
    // Not blocking in the open itself: a FIFO without a writer would hold it.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    // Type and size are asked of the open descriptor, not of the path, so they belong to the file
    // that will be read even if the path is replaced meanwhile. On success the caller has to close
    // the descriptor.
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        __log_print_error("%s(%d): File \"%s\" is not a regular file", __FUNCTION__, __LINE__, printable(path).c_str());
        close(fd);
        return kNotRegularFile;
    }
    *size = (size_t)st.st_size;
    return fd;
}

FileImage read_regular_file(const char* path, size_t max) {
    FileImage image{false, nullptr, 0};
    size_t size = 0;
    int fd = open_regular_file(path, &size);
    if (fd < 0) return image;
    image.opened = true;
    // Checked before allocating, so the file's size cannot force a larger buffer than max.
    if (size > max) {
        __log_print_error("%s(%d): File \"%s\" is too large (%zu > %zu bytes)", __FUNCTION__, __LINE__,
                          printable(path).c_str(), size, max);
    } else if (size > 0) {
        image.data.reset(new (std::nothrow) unsigned char[size]);
        if (!image.data) __log_print_error("%s(%d): out of memory for %zu bytes", __FUNCTION__, __LINE__, size);
        // A file that shrank since its size was taken gives what it still holds.
        while (image.data && image.len < size) {
            ssize_t n = read(fd, image.data.get() + image.len, size - image.len);
            // End of file and a read error both stop the loop, and what came before is kept. The
            // caller must go by len; bytes added after the size was taken are not read.
            if (n <= 0) break;
            image.len += (size_t)n;
        }
    }
    close(fd);
    // Keeps one rule for callers: data is set exactly when len is above 0.
    if (image.len == 0) image.data.reset();
    return image;
}

}  // namespace __rigman_detail__

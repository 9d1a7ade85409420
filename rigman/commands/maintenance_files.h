// Files named in maintenance requests: the path travels in a 4096-byte field
// of the request, made absolute by the client (the daemon runs in a directory
// of its own), and is opened by the daemon as given.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>

#include "command.h"

namespace __rigman_detail__ {

const size_t kPathFieldSize = 4096;

// Client: path into the field, a relative one after the working directory
// and "/" (nothing resolved), the rest zero-filled; false (logged) when the
// working directory is unknown or the path and its end do not fit the field.
bool put_request_path(char* field, const char* path);
// Client: request id carrying only the path given after the option.
bool put_path_request(req_t& req, uint32_t id);

// Daemon: the path in the field of req, or null (logged) when no NUL ends
// it within the field and the payload that came.
const char* request_path(const req_t& req, const char* field);

// Daemon: whether the file can be reached; logs errno when not.
bool file_accessible(const char* path);

// Daemon: path opened for reading when it is a regular file, with its size
// from that open; -1 when it cannot be opened, kNotRegularFile when it is not
// a regular file (a FIFO, a device or a directory: refused and logged, never
// waited on).
const int kNotRegularFile = -2;
int open_regular_file(const char* path, size_t* size);

// A whole file in memory: len bytes at data; data is null when the file
// could not be opened (opened false), was refused, or held nothing.
struct FileImage {
    bool opened;
    std::unique_ptr<unsigned char[]> data;
    size_t len;
};
// Daemon: the regular file at path, read through one open; a file larger
// than max bytes is refused unread (logged).
FileImage read_regular_file(const char* path, size_t max);

}  // namespace __rigman_detail__

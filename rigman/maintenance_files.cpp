/*
 * Packs a file path from the command line into a request, and on the receiving side checks that
 * path and reads the file it names. A received path is usable as a string only once request_path
 * has found its terminator.
 */
#include "maintenance_files.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <new>
#include <sys/stat.h>

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {

// strncpy zero-fills the rest of the field but writes no terminator when the path fills it;
// request_path refuses such a field.
void put_request_path(char* field, const char* path) { strncpy(field, path, kPathFieldSize); }

// g_argv[2] must exist before this is called.
void put_path_request(req_t& req, uint32_t id) {
    req.h.id = id;
    req.h.payload_size = kPathFieldSize;
    put_request_path(reinterpret_cast<char*>(req.u.raw), g_argv[2]);
}

const char* request_path(const req_t& req, const char* field) {
    size_t at = (size_t)(field - (const char*)req.u.raw);
    // Only bytes that came count: with the field at payload offset 4 and a payload of 10, six
    // bytes are searched; with 4 or fewer, none, and the path is refused.
    size_t came = req.h.payload_size > at ? req.h.payload_size - at : 0;
    if (memchr(field, 0, came < kPathFieldSize ? came : kPathFieldSize)) return field;
    __log_print_error("%s(%d): unexpected value, the path has no end within its field", __FUNCTION__, __LINE__);
    return nullptr;
}

bool file_accessible(const char* path) {
    struct stat st;
    if (stat(path, &st) == 0) return true;
    __log_print_error("%s(%d): File \"%s\" access failed, errno=%d", __FUNCTION__, __LINE__, path, errno);
    return false;
}

FileImage read_whole_file(const char* path) {
    FileImage image{false, nullptr, 0};
    FILE* f = fopen(path, "rb");
    if (!f) return image;
    image.opened = true;
    long size = fseek(f, 0, SEEK_END) == 0 ? ftell(f) : -1;
    if (size > 0 && fseek(f, 0, SEEK_SET) == 0) {
        image.data.reset(new (std::nothrow) unsigned char[(size_t)size]);
        if (image.data)
            image.len = fread(image.data.get(), 1, (size_t)size, f);
        else
            __log_print_error("%s(%d): out of memory for %ld bytes", __FUNCTION__, __LINE__, size);
    }
    fclose(f);
    // An empty or unreadable file ends as opened with null data, so data is non-null only when len
    // is above zero.
    if (image.len == 0) image.data.reset();
    return image;
}

}  // namespace __rigman_detail__

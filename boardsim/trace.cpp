// The trace is text in the root's file "trace", its length a shared word: a
// line costs no system call, and every process of the root appends to the one
// trace. A process opens the file when it first traces and maps only a small
// window of it, where its lines go. The file is as long as its room; the bytes
// after the text are zeros (tr -d '\0' < trace shows it).
#include "boardsim/trace.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "boardsim/shared_words.h"
#include "boardsim/sim_root.h"

namespace boardsim {

namespace {

const size_t kRoom = 64u << 20;  // the file is sparse: only what is written takes space
const size_t kLineMax = 1024;
// Lines that start in one window are written through one mapping, which
// reaches a line's length past the window.
const size_t kWindow = 64u << 10;
const size_t kMapped = kWindow + kLineMax;

struct TraceFile {
    unsigned epoch = 0;
    int fd = -1;
    char* window = nullptr;
    uint64_t start = 0;  // the window's offset in the file
};

// The root's trace file, opened once per root; -1 when it cannot be.
TraceFile& trace_file() {
    static TraceFile f;
    if (f.epoch != root_epoch()) {
        if (f.window) munmap(f.window, kMapped);
        if (f.fd >= 0) close(f.fd);
        f = TraceFile{};
        f.fd = open_state("trace", kRoom);
        if (f.fd >= 0) f.epoch = root_epoch();
    }
    return f;
}

// Where the text at `at` goes, its window mapped.
char* place(TraceFile& f, uint64_t at) {
    uint64_t start = at - at % kWindow;
    if (!f.window || f.start != start) {
        if (f.window) munmap(f.window, kMapped);
        void* p = mmap(nullptr, kMapped, PROT_READ | PROT_WRITE, MAP_SHARED, f.fd, (off_t)start);
        f.window = p == MAP_FAILED ? nullptr : static_cast<char*>(p);
        f.start = start;
    }
    return f.window ? f.window + (at - start) : nullptr;
}

uint64_t* length() {
    SharedWords* w = shared_words();
    return w ? &w->trace_length : nullptr;
}

}  // namespace

void trace(const char* format, ...) {
    char line[kLineMax];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n < 0) return;
    if (n > (int)sizeof line - 2) n = (int)sizeof line - 2;
    line[n++] = '\n';
    TraceFile& f = trace_file();
    uint64_t* len = length();
    if (f.fd < 0 || !len) return;
    // Each line takes its own room at once, so lines of several processes never mix.
    uint64_t at = __atomic_fetch_add(len, (uint64_t)n, __ATOMIC_SEQ_CST);
    if (at + (uint64_t)n > kRoom) return;  // a full trace loses the line
    if (char* to = place(f, at)) memcpy(to, line, (size_t)n);
}

std::vector<std::string> trace_lines() {
    std::vector<std::string> lines;
    TraceFile& f = trace_file();
    uint64_t* len = length();
    if (f.fd < 0 || !len) return lines;
    std::string text((size_t)std::min<uint64_t>(__atomic_load_n(len, __ATOMIC_SEQ_CST), kRoom), '\0');
    ssize_t got = pread(f.fd, &text[0], text.size(), 0);
    text.resize(got > 0 ? (size_t)got : 0);
    // Zeros are no text: room a line has taken but not written yet, or lines
    // a clear that ran beside another process's tracing wiped, newline too.
    text.erase(std::remove(text.begin(), text.end(), '\0'), text.end());
    size_t start = 0;
    while (start < text.size()) {
        size_t stop = std::min(text.find('\n', start), text.size());
        lines.push_back(text.substr(start, stop - start));
        start = stop + 1;
    }
    return lines;
}

void clear_trace() {
    TraceFile& f = trace_file();
    uint64_t* len = length();
    if (f.fd < 0 || !len) return;
    uint64_t used = std::min<uint64_t>(__atomic_exchange_n(len, 0, __ATOMIC_SEQ_CST), kRoom);
    static const char zeros[kWindow] = {};
    for (uint64_t at = 0; at < used; at += kWindow)
        if (pwrite(f.fd, zeros, (size_t)std::min<uint64_t>(kWindow, used - at), (off_t)at) < 0) return;
}

}  // namespace boardsim

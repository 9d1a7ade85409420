// The trace is text in a shared mapping of the file "trace", its length a
// shared word: a line costs no system call, and every process of the root
// appends to the one trace. The file is as long as its room; the bytes after
// the text are zeros (tr -d '\0' < trace shows it).
#include "boardsim/trace.h"

#include <cstdarg>
#include <cstdio>
#include <algorithm>
#include <cstring>

#include "boardsim/backdoor.h"
#include "boardsim/shared_words.h"
#include "boardsim/sim_root.h"

namespace boardsim {

namespace {

const size_t kRoom = 64u << 20;  // the file is sparse: only what is written takes space

char* text() {
    static StateMap<char> file("trace", kRoom);
    return file.get();
}

uint64_t* length() {
    SharedWords* w = shared_words();
    return w ? &w->trace_length : nullptr;
}

}  // namespace

void trace(const char* format, ...) {
    char line[1024];
    va_list args;
    va_start(args, format);
    int n = vsnprintf(line, sizeof line - 1, format, args);
    va_end(args);
    if (n < 0) return;
    if (n > (int)sizeof line - 2) n = (int)sizeof line - 2;
    line[n++] = '\n';
    char* t = text();
    uint64_t* len = length();
    if (!t || !len) return;
    // Each line takes its own room at once, so lines of several processes never mix.
    uint64_t at = __atomic_fetch_add(len, (uint64_t)n, __ATOMIC_SEQ_CST);
    if (at + (uint64_t)n <= kRoom) memcpy(t + at, line, (size_t)n);  // a full trace loses the line
}

std::vector<std::string> trace_lines() {
    std::vector<std::string> lines;
    const char* t = text();
    uint64_t* len = length();
    if (!t || !len) return lines;
    size_t n = (size_t)std::min<uint64_t>(__atomic_load_n(len, __ATOMIC_SEQ_CST), kRoom);
    size_t start = 0;
    while (start < n) {
        const char* end = static_cast<const char*>(memchr(t + start, '\n', n - start));
        size_t stop = end ? (size_t)(end - t) : n;
        lines.emplace_back(t + start, stop - start);
        start = stop + 1;
    }
    return lines;
}

void clear_trace() {
    char* t = text();
    uint64_t* len = length();
    if (!t || !len) return;
    uint64_t used = __atomic_exchange_n(len, 0, __ATOMIC_SEQ_CST);
    memset(t, 0, (size_t)std::min<uint64_t>(used, kRoom));
}

}  // namespace boardsim

#include "boardsim/backdoor.h"

#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <unistd.h>

#include "boardsim/physmem.h"
#include "boardsim/sim_root.h"

namespace boardsim {

std::string make_root(const std::string& board) {
    char dir[] = "/tmp/rigsim.XXXXXX";  // short: the socket path must fit in 107 characters
    if (!mkdtemp(dir)) abort();
    setenv("RIGMAN_SIM_ROOT", dir, 1);
    reload_root();
    write_file(host_path("/etc/board_info"), board + "\n");
    write_file(host_path("/var/run/.keep"), "");
    write_file(host_path("/dev/.keep"), "");
    return dir;
}

void write_board_file(const char* system_path, const std::string& data) { write_file(host_path(system_path), data); }

std::vector<std::string> trace_lines() {
    std::string text;
    std::vector<std::string> lines;
    if (!read_file(state_path("trace"), &text)) return lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

void clear_trace() { unlink(state_path("trace").c_str()); }

void set_fault(const std::string& name, const std::string& value) { write_file(state_path("faults/" + name), value); }

void clear_fault(const std::string& name) { unlink(state_path("faults/" + name).c_str()); }

template <typename F>
static void with_page(uint32_t phys, F f) {
    uint32_t base = phys & ~0xFFFu;
    volatile uint32_t* page = page_view(base);
    if (!page) abort();
    f(page + (phys - base) / 4);
    munmap((void*)page, 4096);
}

uint32_t phys_peek(uint32_t phys) {
    uint32_t v = 0;
    with_page(phys, [&](volatile uint32_t* w) { v = *w; });
    return v;
}

void phys_poke(uint32_t phys, uint32_t value) {
    with_page(phys, [&](volatile uint32_t* w) { *w = value; });
}

}  // namespace boardsim

/*
 * Makes simulated board roots for a test process and reaches into them through files and mapped
 * memory. make_root registers the new directory through adopt_root before it lays any file in it,
 * so a root is already listed for removal when its first file is written. The list is tied to the
 * process that filled it; remove_made_roots empties it on request or at exit.
 */
#include "boardsim/backdoor.h"

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sys/mman.h>
#include <unistd.h>

#include "boardsim/board_fitting.h"
#include "boardsim/faults.h"
#include "boardsim/physmem.h"
#include "boardsim/sim_root.h"

namespace boardsim {

namespace {

// The socket's path in a root must fit in 107 characters.
const size_t kMaxTmpDir = 64;

struct MadeRoots {
    pid_t maker = 0;  // a forked child leaves its parent's roots alone
    std::vector<std::string> paths;
    void (*observer)(const std::string&) = nullptr;
};

MadeRoots& made_roots() {
    static auto& roots = *new MadeRoots;  // read at exit, after static objects are gone
    return roots;
}

void remove_at_exit() { remove_made_roots(); }

}  // namespace

std::string make_root(const std::string& board) {
    const char* tmp = getenv("TMPDIR");
    // A TMPDIR of 63 characters is used; one of 64, like an empty or unset one, gives way to /tmp.
    std::string dir = std::string(tmp && *tmp && strlen(tmp) < kMaxTmpDir ? tmp : "/tmp") + "/rigsim.XXXXXX";
    if (!mkdtemp(&dir[0])) abort();
    adopt_root(dir);
    setenv("RIGMAN_SIM_ROOT", dir.c_str(), 1);
    reload_root();
    lay_out_root(dir, board + "\n");
    return dir;
}

void adopt_root(const std::string& root) {
    MadeRoots& made = made_roots();
    // In a forked child the pid differs from the maker, so the inherited paths are dropped and the
    // child starts its own list. The exit handler is registered only while maker is 0, because a
    // child inherits its parent's handlers.
    if (made.maker != getpid()) {
        if (made.maker == 0) atexit(remove_at_exit);
        made.maker = getpid();
        made.paths.clear();
    }
    made.paths.push_back(root);
    if (made.observer) made.observer(root);
}

void remove_made_roots() {
    MadeRoots& made = made_roots();
    if (made.maker != getpid()) return;
    const char* env = getenv("RIGMAN_SIM_ROOT");
    std::string current = env ? env : "";
    for (const std::string& dir : made.paths) {
        if (dir == current) {
            // Nothing of this process may make it again as a default root.
            unsetenv("RIGMAN_SIM_ROOT");
            reload_root();
        }
        // With an error code remove_all reports a failure instead of throwing, so one stubborn
        // directory does not keep the others from being removed.
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
    made.paths.clear();
}

std::vector<std::string> keep_made_roots() {
    std::vector<std::string> kept;
    // The swap leaves the list empty, so the exit handler finds nothing of these roots to remove.
    kept.swap(made_roots().paths);
    return kept;
}

void observe_made_roots(void (*observer)(const std::string&)) { made_roots().observer = observer; }

void write_board_file(const char* system_path, const std::string& data) { write_file(host_path(system_path), data); }

void set_fault(const std::string& name, const std::string& value) { set_fault_file(name, value); }

void clear_fault(const std::string& name) { clear_fault_file(name); }

template <typename F>
static void with_page(uint32_t phys, F f) {
    // The view starts on a 4096-byte boundary: 0x12345084 gives base 0x12345000 and word 0x84 / 4
    // = 33.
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

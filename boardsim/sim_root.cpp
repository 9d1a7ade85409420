#include "boardsim/sim_root.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <filesystem>
#include <map>
#include <set>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include "board_codes.h"
#include "boardsim/board_fitting.h"
#include "printable_text.h"

namespace boardsim {

namespace fs = std::filesystem;

namespace {

// The board of a root made on first use.
const char* const kDefaultBoardInfo = "WREN4HDMI_V14\n";
const uint32_t kDefaultBoard = boards::WREN4HDMI_V14;

const char* const kDaemonSocket = "/var/rigman_mq";

// State that lives until the process ends: the roots a process made are removed
// at exit, after static objects are destroyed, and that still reaches these.
std::string& s_root = *new std::string;
unsigned s_epoch = 1;

struct StateMapping {
    void* addr;
    size_t size;
    ino_t file;  // another file under the same name (taken away, put back) needs a new mapping
};
std::map<std::string, StateMapping>& state_mappings() {
    static auto& m = *new std::map<std::string, StateMapping>;
    return m;
}

// Directories known to exist, so that each is made once per root.
std::set<std::string>& made_dirs() {
    static auto& s = *new std::set<std::string>;
    return s;
}

void make_dirs(const std::string& path) {
    if (made_dirs().count(path)) return;
    std::error_code ec;
    fs::create_directories(path, ec);
    if (!ec) made_dirs().insert(path);
}

void forget_mapping(const std::string& rel) {
    auto it = state_mappings().find(rel);
    if (it == state_mappings().end()) return;
    munmap(it->second.addr, it->second.size);
    state_mappings().erase(it);
}

void make_parent(const std::string& path) {
    size_t slash = path.rfind('/');
    if (slash != std::string::npos && slash > 0) make_dirs(path.substr(0, slash));
}

// Builds the default board's root in a scratch directory and renames it into
// place, so that processes racing to create it all see a complete one.
void create_root(const std::string& dir) {
    make_parent(dir);
    std::string scratch = dir + ".new." + std::to_string(getpid());
    fit_board(scratch, kDefaultBoardInfo, kDefaultBoard);
    std::error_code ec;
    fs::rename(scratch, dir, ec);
    if (ec) fs::remove_all(scratch, ec);  // somebody else won the race: theirs stands
    made_dirs().clear();
}

// The directory a root's name stands for: "dir/" and "dir//" are "dir".
std::string directory_named(std::string name) {
    while (name.size() > 1 && name.back() == '/') name.pop_back();
    return name;
}

}  // namespace

std::string root_name() {
    const char* env = getenv("RIGMAN_SIM_ROOT");
    return directory_named((env && *env) ? env : RIGMAN_SIM_DEFAULT_ROOT);
}

const std::string& root() {
    if (s_root.empty()) {
        s_root = root_name();
        struct stat st;
        if (stat(s_root.c_str(), &st) != 0) create_root(s_root);
    }
    return s_root;
}

void reload_root() {
    for (auto& kv : state_mappings()) munmap(kv.second.addr, kv.second.size);
    state_mappings().clear();
    made_dirs().clear();
    s_root.clear();
    ++s_epoch;
}

unsigned root_epoch() { return s_epoch; }

std::string host_path(const char* system_path) {
    std::string p = system_path;
    if (p.empty() || p[0] != '/') return p;
    return root() + p;
}

bool is_host_root(const std::string& name) {
    std::error_code ec;
    const fs::path whole = fs::absolute(name, ec);
    // "//" stays "//" when cleaned: nothing but slashes is the host's root.
    const std::string clean = whole.lexically_normal().string();
    if (!ec && clean.find_first_not_of('/') == std::string::npos) return true;
    struct stat named, host;
    return stat(name.c_str(), &named) == 0 && stat("/", &host) == 0 && named.st_dev == host.st_dev &&
           named.st_ino == host.st_ino;
}

bool root_fits(const char* prog, const std::string& name, std::string* dir) {
    const std::string named = directory_named(name);
    if (dir) *dir = named;
    if (named.empty()) {  // its files would be the host's own: "/etc/board_info"
        fprintf(stderr, "%s: a root needs a name\n", prog);
        return false;
    }
    // Printed as every line of the simulator's tools prints a root.
    const std::string shown = ZzUtils::printable(named.c_str());
    if (is_host_root(named)) {
        fprintf(stderr, "%s: %s is the host's own root\n", prog, shown.c_str());
        return false;
    }
    if (named.size() + strlen(kDaemonSocket) < sizeof(sockaddr_un::sun_path)) return true;
    fprintf(stderr, "%s: %s is too long for the daemon's socket path\n", prog, shown.c_str());
    return false;
}

std::string state_path(const std::string& rel) { return root() + "/sim/" + rel; }

int open_state(const std::string& rel, size_t size, ino_t* file) {
    std::string p = state_path(rel);
    int fd = open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    if (fd < 0 && errno == ENOENT) {
        make_parent(p);
        fd = open(p.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644);
    }
    if (fd < 0) return -1;
    struct stat st;
    if (fstat(fd, &st) != 0 || ((size_t)st.st_size < size && ftruncate(fd, (off_t)size) != 0)) {
        close(fd);
        return -1;
    }
    if (file) *file = st.st_ino;
    return fd;
}

void* map_state(const std::string& rel, size_t size) {
    auto& cache = state_mappings();
    auto it = cache.find(rel);
    if (it != cache.end() && it->second.size == size) return it->second.addr;
    ino_t file;
    int fd = open_state(rel, size, &file);
    if (fd < 0) return nullptr;
    void* addr = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
    close(fd);
    if (addr == MAP_FAILED) return nullptr;
    cache[rel] = StateMapping{addr, size, file};
    return addr;
}

void* map_existing_state(const std::string& rel, size_t size) {
    struct stat st;
    if (stat(state_path(rel).c_str(), &st) != 0) return nullptr;
    auto it = state_mappings().find(rel);
    if (it != state_mappings().end() && it->second.file != st.st_ino) forget_mapping(rel);
    return map_state(rel, size);
}

void remove_state(const std::string& rel) {
    forget_mapping(rel);
    unlink(state_path(rel).c_str());
}

bool read_file(const std::string& path, std::string* out, size_t most) {
    // Opened without waiting: a FIFO put there (a script feeding it) never
    // holds the reader in open, and, like a device, it is no file to read.
    const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat st;
    std::string text;
    bool whole = fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && (uintmax_t)st.st_size <= most;
    char buf[4096];  // a file that grows past the bound meanwhile is read no further
    while (whole) {
        const ssize_t n = read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            whole = n == 0;
            break;
        }
        text.append(buf, (size_t)n);
        whole = text.size() <= most;
    }
    close(fd);
    if (whole) out->swap(text);
    return whole;
}

bool write_file(const std::string& path, const std::string& data) {
    make_parent(path);
    FILE* f = fopen(path.c_str(), "wbe");
    if (!f) return false;
    bool ok = fwrite(data.data(), 1, data.size(), f) == data.size();
    return fclose(f) == 0 && ok;
}

}  // namespace boardsim

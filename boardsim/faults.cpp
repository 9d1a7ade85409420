/*
 * Answers fault lookups from a process-wide copy of the root's fault files. Lookups go through
 * current, which rescans the directory only when the root epoch or the shared generation moved or
 * the last scan is too old. Setters change the file first and raise the generation after, so a
 * process that sees the new number also finds the new file.
 */
#include "boardsim/faults.h"

#include <cstdint>
#include <cstdlib>
#include <dirent.h>
#include <cstdio>
#include <map>
#include <time.h>
#include <unistd.h>

#include "boardsim/shared_words.h"
#include "boardsim/sim_root.h"

namespace boardsim {

namespace {

struct FaultSet {
    unsigned epoch = 0;
    uint64_t generation = 0;
    timespec scanned = {};
    std::map<std::string, std::string, std::less<>> text;  // by name
};

uint64_t generation() {
    SharedWords* w = shared_words();
    return w ? __atomic_load_n(&w->fault_generation, __ATOMIC_ACQUIRE) : 0;
}

void changed() {
    if (SharedWords* w = shared_words()) __atomic_add_fetch(&w->fault_generation, 1, __ATOMIC_RELEASE);
}

long ms_between(const timespec& a, const timespec& b) {
    return (b.tv_sec - a.tv_sec) * 1000 + (b.tv_nsec - a.tv_nsec) / 1000000;
}

std::string fault_dir() { return root() + "/sim/faults"; }

void scan(FaultSet& f) {
    f.text.clear();
    DIR* dir = opendir(fault_dir().c_str());
    if (!dir) return;
    while (dirent* e = readdir(dir)) {
        if (e->d_name[0] == '.') continue;  // ".", "..", and files being written
        std::string text;
        if (!read_file(fault_dir() + "/" + e->d_name, &text, kStateFileMost)) continue;
        while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
        f.text[e->d_name] = text;
    }
    closedir(dir);
}

// The faults as last read, read again when they changed.
const FaultSet& current() {
    static FaultSet f;
    // Read before the scan: a change made during it leaves the stored generation behind, and the
    // next call scans again.
    uint64_t g = generation();
    timespec now;
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    // Without shared words the generation reads 0, and only a new epoch or the scan's age brings a
    // rescan.
    if (f.epoch != root_epoch() || f.generation != g || ms_between(f.scanned, now) >= kFaultRescanMs) {
        scan(f);
        f.epoch = root_epoch();
        f.generation = g;
        f.scanned = now;
    }
    return f;
}

}  // namespace

bool fault(const char* name, std::string* value) {
    const FaultSet& f = current();
    auto it = f.text.find(name);
    if (it == f.text.end()) return false;
    if (value) *value = it->second;
    return true;
}

std::vector<unsigned long> fault_numbers(const char* name) {
    std::string text;
    std::vector<unsigned long> out;
    if (!fault(name, &text)) return out;
    const char* p = text.c_str();
    while (*p) {
        char* end;
        unsigned long v = strtoul(p, &end, 0);
        // Nothing was converted, so one character is skipped: "3, 0x10" gives 3, steps over the
        // comma, then reads 16 past the blank.
        if (end == p) {
            ++p;
            continue;
        }
        out.push_back(v);
        p = end;
    }
    return out;
}

void set_fault_file(const std::string& name, const std::string& value) {
    // scan passes over the dotted name, and the rename puts the finished file in place in one
    // step.
    std::string path = state_path("faults/" + name), scratch = state_path("faults/." + name);
    if (write_file(scratch, value)) rename(scratch.c_str(), path.c_str());
    changed();
}

void clear_fault_file(const std::string& name) {
    unlink(state_path("faults/" + name).c_str());
    changed();
}

}  // namespace boardsim

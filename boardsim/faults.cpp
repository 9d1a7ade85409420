#include "boardsim/faults.h"

#include <cstdlib>

#include "boardsim/sim_root.h"

namespace boardsim {

bool fault(const char* name, std::string* value) {
    std::string text;
    if (!read_file(state_path(std::string("faults/") + name), &text)) return false;
    while (!text.empty() && (text.back() == '\n' || text.back() == ' ')) text.pop_back();
    if (value) *value = text;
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
        if (end == p) {
            ++p;
            continue;
        }
        out.push_back(v);
        p = end;
    }
    return out;
}

}  // namespace boardsim

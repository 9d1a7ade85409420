// The counters that every process of a root shares, in one small mapping of
// the root's file "words", so that a process that uses several pays for one.
#pragma once
#include <cstdint>

namespace boardsim {

struct SharedWords {
    uint64_t fault_generation;  // bumped at each fault set or cleared
    uint64_t trace_length;      // bytes of the trace's text
    uint64_t clock_us;          // the virtual clock
};

// Null when the root's file cannot be mapped.
SharedWords* shared_words();

}  // namespace boardsim

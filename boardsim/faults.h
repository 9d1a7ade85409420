// Faults injected from the test side: one small text file each under the
// root's sim/faults/, read when the simulated hardware reaches the point where
// the fault bites, so a running daemon sees a change at once.
#pragma once
#include <string>
#include <vector>

namespace boardsim {

// Whether the fault is set, and its text (empty when unset).
bool fault(const char* name, std::string* value = nullptr);

// The fault's text as numbers (decimal or 0x-hex, separated by blanks or commas).
std::vector<unsigned long> fault_numbers(const char* name);

}  // namespace boardsim

// Faults injected from the test side: one small text file each under the
// root's sim/faults/. Every process keeps the set it read and reads it again
// when a fault is set or cleared through set_fault_file/clear_fault_file (a
// generation counter shared by the root's processes), so a running daemon
// sees such a change at its next transfer; a file written by hand is seen
// within kFaultRescanMs.
#pragma once
#include <string>
#include <vector>

namespace boardsim {

const long kFaultRescanMs = 100;

// Whether the fault is set, and its text (empty when unset).
bool fault(const char* name, std::string* value = nullptr);

// The fault's text as numbers (decimal or 0x-hex, separated by blanks or commas).
std::vector<unsigned long> fault_numbers(const char* name);

// Sets (the file replaced whole) or clears a fault, and tells every process.
void set_fault_file(const std::string& name, const std::string& value);
void clear_fault_file(const std::string& name);

}  // namespace boardsim

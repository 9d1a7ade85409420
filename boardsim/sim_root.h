// The simulated root: a directory that stands for the board's file system and
// holds the simulated hardware's state, so that several processes (a daemon, its
// clients, a test) see one board.
#pragma once
#include <cstddef>
#include <string>

namespace boardsim {

// RIGMAN_SIM_ROOT when set, else the build's default; created with a default
// board on first use (an existing root is never altered).
const std::string& root();

// Forgets the cached root and every cached mapping of state files, so that the
// next use reads RIGMAN_SIM_ROOT again.
void reload_root();

// A system path ("/etc/board_info") under the simulated root.
std::string host_path(const char* system_path);

// A state file of the simulated hardware (relative to the root), its parent
// directories created.
std::string state_path(const std::string& rel);

// Shared read/write mapping of a state file, created zero-filled at size bytes
// when missing. Mappings are cached per process until reload_root().
void* map_state(const std::string& rel, size_t size);

// Whole-file helpers for small text state.
bool read_file(const std::string& path, std::string* out);
bool write_file(const std::string& path, const std::string& data);

}  // namespace boardsim

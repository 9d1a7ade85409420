// The test side of the simulated board: seed it, inspect it, inject faults.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace boardsim {

// Makes a fresh root (a new directory in $TMPDIR, else /tmp) with the given
// first line in /etc/board_info, points RIGMAN_SIM_ROOT of this process (and
// so of the programs it starts) at it and returns its path. Its EDID memories
// are those the test seeds.
std::string make_root(const std::string& board = "WREN4HDMI_V14");

// A root that a program this process started made (a script, say): from now
// on this process's as make_root's roots are, removed with them and told to
// the observer.
void adopt_root(const std::string& root);

// The roots that make_root made in this process: removed (those left are
// removed when the process exits), or kept for a person to look at (their
// paths returned, and left alone from then on).
void remove_made_roots();
std::vector<std::string> keep_made_roots();

// Called with each root that make_root makes in this process from now on: a
// test harness that removes them from another process learns of them so.
void observe_made_roots(void (*observer)(const std::string& root));

// The board's files, by system path ("/etc/board_info").
void write_board_file(const char* system_path, const std::string& data);

// The trace, one entry per line; clear_trace() empties it.
std::vector<std::string> trace_lines();
void clear_trace();

// Faults: set (with an optional text) and clear.
void set_fault(const std::string& name, const std::string& value = "");
void clear_fault(const std::string& name);

// Physical memory read and written behind the register models' backs.
uint32_t phys_peek(uint32_t phys);
void phys_poke(uint32_t phys, uint32_t value);

}  // namespace boardsim

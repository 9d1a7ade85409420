// The commands of rigman as one ordered table: the client's option chain walks
// it in order, and both id switches find their command in it.
#pragma once
#include <climits>
#include <cstddef>
#include <cstdint>

#include "command.h"

namespace __rigman_detail__ {

// The argument counts an option accepts: the union of two ranges.
struct argc_set {
    int lo, hi, lo2, hi2;
    constexpr bool accepts(int argc) const { return (lo <= argc && argc <= hi) || (lo2 <= argc && argc <= hi2); }
};
constexpr argc_set only(int n) { return argc_set{n, n, n, n}; }
constexpr argc_set either(int a, int b) { return argc_set{a, a, b, b}; }
constexpr argc_set span(int lo, int hi) { return argc_set{lo, hi, lo, hi}; }
constexpr argc_set at_least(int lo) { return argc_set{lo, INT_MAX, lo, INT_MAX}; }
// A row reached by its id only.
constexpr argc_set none() { return argc_set{1, 0, 1, 0}; }

struct command_row {
    const char* option;  // nullptr: no option produces this request
    argc_set argc;
    uint32_t id;
    bool impl;  // routed by on_parse_impl, on_req_impl and on_resp_impl themselves
    command_fn on_parse;
    command_fn on_req;
    command_fn on_resp;
};

struct command_list {
    const command_row* first;
    size_t count;
    const command_row* begin() const { return first; }
    const command_row* end() const { return first + count; }
};

// Every row, in the order of the option chain.
command_list command_table();

// The first row with impl as given whose option matches argv[1] with argc in its set.
const command_row* find_option(int argc, char** argv, bool impl);
// The row with impl as given that executes request id, or prints response id.
const command_row* find_request(uint32_t id, bool impl);
const command_row* find_response(uint32_t id, bool impl);

}  // namespace __rigman_detail__

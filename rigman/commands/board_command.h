// What the command groups share: their number arguments, the answer header,
// the status answer and its print, and the executor's steps from a request to
// the board package of the board we run on.
#pragma once
#include <cstdint>

#include "board_lookup.h"
#include "command.h"

namespace __rigman_detail__ {

// The command functions the shared steps report for.
extern const char kParser[];    // "on_parse"
extern const char kExecutor[];  // "on_req"
extern const char kPrinter[];   // "on_resp"

// Client: argv[arg] as a number (decimal, or hexadecimal after 0x); false past
// the last argument; a failure logs "failed to parse <argv[arg]> to number".
bool parse_number(int arg, uint32_t& value);
// Client: request id with the arguments from argv[2] on as words from byte 8
// on; payload_size the words' bytes.
bool parse_words(req_t& req, uint32_t id, int words);
// Client: the low bytes of argv[first] to the last argument, in order.
bool parse_bytes(int first, uint8_t* bytes);
// Client: request id with every argument after the option: the first `words`
// as words from byte 8 on, every further one a byte after them.
bool parse_words_and_bytes(req_t& req, uint32_t id, int words);
// Client: request id without arguments, its size payload bytes zero.
bool parse_nothing(req_t& req, uint32_t id, uint32_t size);

// Daemon: the answer header to req, with payload_size bytes.
void answer(const req_t& req, resp_t& resp, uint32_t payload_size);
// Daemon: the status answer to req, flags -1 until the operation succeeds.
void answer_flags(const req_t& req, resp_t& resp);
// Daemon: true when req carries the size payload bytes its executor reads;
// else logs the short payload.
bool carries(const req_t& req, uint32_t size);
// Daemon: the board we run on has no function for the request.
void no_board_function();

// Client: true when resp answers request id; else logs the id it has.
bool answers(const resp_t& resp, uint32_t id);
// Client: "flags = %d" of the status answer to request id.
bool print_flags(const resp_t& resp, uint32_t id);
// The parser or printer (where) of a request that no option builds.
bool reach_unexpectedly(const char* where);

// Daemon: the status answer of a command that hands a request of size bytes
// to its board's row of rows: call(row) tells whether the board function
// succeeded; missing reports a board without a row.
template <typename Rows, typename Call>
void set_board(const req_t& req, resp_t& resp, uint32_t size, const Rows& rows, Call call,
               void (*missing)() = no_board_function) {
    answer_flags(req, resp);
    if (!carries(req, size)) return;
    const auto* row = find_board(rows);
    if (!row)
        missing();
    else if (call(*row))
        resp.u.flags = 0;
}

}  // namespace __rigman_detail__

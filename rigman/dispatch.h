// The client's option chain and the two id switches: requests to their
// executors in the daemon, responses to their printers in the client.
#pragma once
#include "command.h"

namespace __rigman_detail__ {

// Client: fills req from g_argc/g_argv; false when no option matches or its
// command refuses the arguments.
bool on_parse_impl(req_t& req, resp_t& resp);
bool on_parse(req_t& req, resp_t& resp);

// Daemon: executes req into resp (cleared to id 0 by the caller); false closes
// the connection. An unknown id is logged, unanswered and closes it.
bool on_req_impl(req_t& req, resp_t& resp);
bool on_req(req_t& req, resp_t& resp);

// Client: prints resp; false for an unknown id or an unexpected answer.
bool on_resp_impl(req_t& req, resp_t& resp);
bool on_resp(req_t& req, resp_t& resp);

}  // namespace __rigman_detail__

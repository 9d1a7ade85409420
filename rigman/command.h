// What every command triple works with. A command is a namespace
// __rigman_detail__::on_<command> holding three functions of this signature:
//   on_parse (client) fills req from g_argc/g_argv; false when an argument is unusable;
//   on_req   (daemon) executes req and fills resp (id 0: no answer); false closes the connection;
//   on_resp  (client) prints resp; true when the exchange went as expected, with
//            req.h.id set to 0 to ask for further responses.
#pragma once
#include "protocol.h"

namespace __rigman_detail__ {

// main's arguments: argc counts the program name and the option.
extern int g_argc;
extern char** g_argv;

typedef bool (*command_fn)(req_t& req, resp_t& resp);

}  // namespace __rigman_detail__

// Declares the triple of the command namespace name (inside __rigman_detail__).
#define RIGMAN_COMMAND(name)                 \
    namespace name {                         \
    bool on_parse(req_t& req, resp_t& resp); \
    bool on_req(req_t& req, resp_t& resp);   \
    bool on_resp(req_t& req, resp_t& resp);  \
    }

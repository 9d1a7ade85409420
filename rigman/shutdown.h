// The per-connection goodbye (request 1, answered with id 1). The client side
// of it is disconnect_from_daemon; its parser and printer are never reached.
#pragma once
#include "command.h"

namespace __rigman_detail__ {
namespace on_shutdown {

bool on_parse(req_t& req, resp_t& resp);
bool on_req(req_t& req, resp_t& resp);
bool on_resp(req_t& req, resp_t& resp);

}  // namespace on_shutdown
}  // namespace __rigman_detail__

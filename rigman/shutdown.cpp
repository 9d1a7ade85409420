/*
 * Answers the goodbye that ends a connection; the parser and printer only log an error and return
 * false.
 */
#include "shutdown.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {
namespace on_shutdown {

bool on_parse(req_t&, resp_t&) {
    __log_print_error("%s(%d): reach unexpectedly", __FUNCTION__, __LINE__);
    return false;
}

// Answers, then the daemon closes the connection.
bool on_req(req_t& req, resp_t& resp) {
    resp.h.id = resp_id(req.h.id);  // 1 itself
    resp.h.payload_size = sizeof resp.u.shutdown;
    resp.u.shutdown.flags = 0;
    // False tells the caller to end the connection, not that the request failed; the answer is
    // already filled in.
    return false;
}

bool on_resp(req_t&, resp_t&) {
    __log_print_error("%s(%d): reach unexpectedly", __FUNCTION__, __LINE__);
    return false;
}

}  // namespace on_shutdown
}  // namespace __rigman_detail__

/*
 * Routes command-line options, request ids and response ids to the handlers in the command table.
 * Each _impl function looks among the rows found with flag true, then falls back to its plain
 * counterpart, which searches with false. A row found first is final: when its handler returns
 * false, the second search is not tried.
 */
#include "dispatch.h"

#include "command_table.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {

int g_argc = 0;
char** g_argv = nullptr;

bool on_parse_impl(req_t& req, resp_t& resp) {
    if (const command_row* row = find_option(g_argc, g_argv, true)) return row->on_parse(req, resp);
    return on_parse(req, resp);
}

bool on_parse(req_t& req, resp_t& resp) {
    const command_row* row = find_option(g_argc, g_argv, false);
    return row && row->on_parse(req, resp);
}

bool on_req_impl(req_t& req, resp_t& resp) {
    if (const command_row* row = find_request(req.h.id, true)) return row->on_req(req, resp);
    return on_req(req, resp);
}

bool on_req(req_t& req, resp_t& resp) {
    const command_row* row = find_request(req.h.id, false);
    if (!row) {
        __log_print_error("%s(%d): req.h.id = 0x%X, unexpected value", __FUNCTION__, __LINE__, req.h.id);
        // resp keeps id 0, so on_read() sends nothing for this request but still lets earlier
        // answers drain.
        return false;
    }
    return row->on_req(req, resp);
}

bool on_resp_impl(req_t& req, resp_t& resp) {
    // Looked up by the answer's id, not the request's.
    if (const command_row* row = find_response(resp.h.id, true)) return row->on_resp(req, resp);
    return on_resp(req, resp);
}

bool on_resp(req_t& req, resp_t& resp) {
    const command_row* row = find_response(resp.h.id, false);
    if (!row) {
        __log_print_error("%s(%d): resp.h.id = 0x%X, unexpected value", __FUNCTION__, __LINE__, resp.h.id);
        return false;
    }
    return row->on_resp(req, resp);
}

}  // namespace __rigman_detail__

// Input formats: the one-off query of one input (request 0x102) and the
// monitor (request 0x10D), which announces an input's format once two
// consecutive readings of it agree.
#pragma once
#include <vector>

#include "TARNBase.h"
#include "command.h"
#include "outbox.h"

namespace __rigman_detail__ {

namespace on_tarn_input_format {

bool on_parse(req_t& req, resp_t& resp);
bool on_req(req_t& req, resp_t& resp);
bool on_resp(req_t& req, resp_t& resp);

}  // namespace on_tarn_input_format

namespace on_monitor_tarn_input_format {

// Monitoring state of one daemon connection, whatever it asks; indexed by input.
struct daemon_client_t {
    int fd;  // where the announcements go
    std::vector<TARNInputFormat> reported;  // last announced, Reset while changing
    std::vector<TARNInputFormat> last;  // the previous reading
    std::vector<int> stable_count;  // 0: read once, not yet announced; 1: announced
};

bool on_parse(req_t& req, resp_t& resp);
bool on_req(req_t& req, resp_t& resp);
bool on_resp(req_t& req, resp_t& resp);

// A new connection's state, with one reading as the baseline.
daemon_client_t* client_added(int fd);
// One tick: a new reading, and the announcements it makes sent to the
// connection's answers. False when the reading or a send failed: the
// connection is to be dropped.
bool client_idle(daemon_client_t* client, outbox& answers);
// Frees the state; null is ignored.
void client_remove(daemon_client_t* client);

// Compares a reading with the state and queues the announcements it makes.
// Inputs beyond the state's count join it as newly read ones.
void take_reading(daemon_client_t& client, const std::vector<TARNInputFormat>& cur, std::vector<resp_t>& queue);

}  // namespace on_monitor_tarn_input_format
}  // namespace __rigman_detail__

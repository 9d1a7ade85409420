// One accepted connection of the daemon.
#pragma once
#include "input_format.h"
#include "protocol.h"

namespace __rigman_detail__ {

struct daemon_client {
    int fd;  // -1 once the object has closed it itself
    bool alive;  // false: dropped at the end of the pass
    req_t last_req;  // zero until the first request
    resp_t last_resp;  // the answer built for last_req
    on_monitor_tarn_input_format::daemon_client_t* monitor;
    int hook;  // from daemon_client_added

    // Zero-filled, with its descriptor.
    static daemon_client* accepted(int fd);

    // Joins the service: takes the baseline reading of the input formats.
    void on_added();
    // Reads and executes one request, answers it, and closes the connection
    // when the answer ends it.
    void on_read();
    // The tick: format monitoring while the last request asked for it.
    void on_idle();
    // Releases the hook and the monitoring state.
    void on_remove();
};

}  // namespace __rigman_detail__

// One accepted connection of the daemon.
#pragma once
#include <chrono>

#include "framing.h"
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
    partial_req arriving;  // what has come of the next request
    bool leaving;  // answered its last request; closed once its answers are out
    std::chrono::steady_clock::time_point due;  // for the rest of a request, or for leaving

    // Zero-filled, with its descriptor.
    static daemon_client* accepted(int fd);

    // Joins the service: takes the baseline reading of the input formats.
    void on_added();
    // Takes what has come of a request without waiting; once it is whole,
    // executes it, answers it, and closes the connection when the answer ends
    // it. A request still incomplete when due fails the connection.
    void on_read();
    // Sends what the peer now takes of its waiting answers; a leaving
    // connection closes once they are out, or is dropped when due.
    void on_write();
    // Whether the peer owes the rest of a request or the taking of its last
    // answers, and by when (time_point::max() when it owes nothing).
    std::chrono::steady_clock::time_point deadline() const;
    // The tick: format monitoring while the last request asked for it.
    void on_idle();
    // Releases the hook, the monitoring state and the outbox.
    void on_remove();

private:
    // Releases the connection and closes it; dropped at the end of the pass.
    void close_now();
};

}  // namespace __rigman_detail__

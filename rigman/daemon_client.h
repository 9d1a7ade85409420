// One accepted connection of the daemon.
#pragma once
#include <chrono>

#include "framing.h"
#include "input_format.h"
#include "outbox.h"
#include "protocol.h"

namespace __rigman_detail__ {

// The life of a connection. reading: it sends requests and is answered;
// leaving: it will send no more (a goodbye, a request that ended it, end of
// stream, a bad or overdue record), its waiting answers go out, then it closes; closed: its
// descriptor is closed and its state released, the object is deleted at the
// end of the pass.
enum class connection_state { reading, leaving, closed };

struct daemon_client {
    using time_point = std::chrono::steady_clock::time_point;

    int fd;  // -1 once closed
    connection_state state;
    // What the peer owes by when: the rest of a request it began (reading),
    // or the taking of its last answers (leaving); time_point::max() when it
    // owes nothing.
    time_point due;
    req_t last_req;  // zero until the first request
    resp_t last_resp;  // the answer built for last_req
    on_monitor_tarn_input_format::daemon_client_t* monitor;
    int hook;  // from daemon_client_added
    partial_req arriving;  // what has come of the next request
    outbox answers;  // what the peer has not taken yet

    // Zero-filled, with its descriptor.
    static daemon_client* accepted(int fd);

    // Joins the service: takes the baseline reading of the input formats.
    void on_added();
    // Takes what has come of a request without waiting; once it is whole,
    // executes it and answers it. A request that ends the connection, a bad
    // or failed read or end of stream make it leave; only a failed send
    // closes it at once.
    void on_read();
    // Sends what the peer takes now of its waiting answers; a leaving
    // connection closes once they are out.
    void on_write();
    // At or after due: a request overdue makes it leave, a taking overdue
    // closes it.
    void on_due(time_point now);
    // The tick: format monitoring while the last request asked for it.
    void on_idle();
    // The service ends: the peer gets what it takes at once of its waiting
    // answers, and the connection closes.
    void on_end();
    // Releases the hook and the monitoring state and closes the descriptor.
    void close_connection();

    bool open() const { return state != connection_state::closed; }

private:
    // Leaves while answers wait, else closes.
    void leave();
};

}  // namespace __rigman_detail__

/*
 * Runs one daemon connection as a small state machine driven by calls for readable, writable,
 * deadline, tick and shutdown. Bytes gather in arriving until a request is whole, dispatch
 * executes it, and its answer goes through answers, which keeps what the peer has not taken. The
 * single deadline, due, serves first the unfinished request and later the final drain. on_added()
 * has to come before the other events, because it fills monitor and hook, which on_idle() and
 * close_connection() use.
 */
#include "daemon_client.h"

#include <cerrno>
#include <unistd.h>

#include "daemon_hooks.h"
#include "dispatch.h"
#include "framing.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

namespace __rigman_detail__ {

namespace {

using Clock = std::chrono::steady_clock;

const uint32_t kMonitorRequest = 0x10D;

// How long a peer has for the rest of a request once its first byte came, and
// for taking its last answers once it leaves.
const std::chrono::seconds kPeerTime(3);

}  // namespace

daemon_client* daemon_client::accepted(int fd) {
    daemon_client* client = new daemon_client();
    client->fd = fd;
    // A zeroed due would count as already past, and on_due() would treat the new peer as overdue.
    client->due = time_point::max();
    return client;
}

void daemon_client::on_added() {
    state = connection_state::reading;
    monitor = on_monitor_tarn_input_format::client_added(fd);
    hook = daemon_client_added(fd);
}

void daemon_client::on_read() {
    if (state != connection_state::reading) return;
    // Sampled before the read changes have, so only a request's first bytes start the clock: with
    // 5 bytes at 0 s and 3 more at 2 s, due stays at 3 s.
    const bool fresh = arriving.have == 0;
    int n = recv_req_part(fd, arriving);
    if (n < 0 && errno == EAGAIN) {
        if (fresh && arriving.have > 0) due = Clock::now() + kPeerTime;
        return;
    }
    due = time_point::max();
    if (n == 0) {
        leave();  // a peer that half-closes still takes its answers
        return;
    }
    if (n < 0) {
        __log_print_error("%s(%d): recv_req failed, err=%d", __FUNCTION__, __LINE__, errno);
        leave();  // the answers owed for its earlier requests still go out
        return;
    }
    req_t& req = arriving.r;
    resp_t resp = {};  // id 0: an executor that fills nothing answers nothing
    const bool goes_on = on_req_impl(req, resp);
    // on_idle() chooses its work by this id, so a later request with another id ends the
    // monitoring ticks.
    last_req = req;
    last_resp = resp;
    if (resp.h.id != 0) {
        int sent = send_resp(fd, resp, answers);
        if (sent < 0) {
            __log_print_error("%s(%d): send_resp = %d, unexpected value", __FUNCTION__, __LINE__, sent);
            close_connection();
            return;
        }
    }
    if (!goes_on) leave();
}

void daemon_client::on_write() {
    if (!open()) return;
    if (!answers.flush(fd)) {
        __log_print_error("%s(%d): send_resp failed, err=%d", __FUNCTION__, __LINE__, errno);
        close_connection();
    } else if (state == connection_state::leaving && !answers.waiting()) {
        close_connection();
    }
}

void daemon_client::on_due(time_point now) {
    if (!open() || now < due) return;
    if (state == connection_state::reading) {
        // Leaves errno at ETIMEDOUT, which the next log prints.
        recv_req_overdue(fd, arriving);
        __log_print_error("%s(%d): recv_req failed, err=%d", "on_read", __LINE__, errno);
        leave();
        return;
    }
    __log_print_error("%s(%d): fd=%d, answers not taken, err=%d", "on_write", __LINE__, fd, ETIMEDOUT);
    close_connection();
}

void daemon_client::on_idle() {
    if (state != connection_state::reading) return;
    const bool goes_on = last_req.h.id == kMonitorRequest
                             ? on_monitor_tarn_input_format::client_idle(monitor, answers)
                             : daemon_client_idle(hook, last_req);
    // Closes at once, dropping answers still waiting, unlike leave().
    if (!goes_on) close_connection();
}

void daemon_client::on_end() {
    if (!open()) return;
    answers.flush(fd);
    close_connection();
}

void daemon_client::leave() {
    if (!answers.waiting()) {
        close_connection();
        return;
    }
    state = connection_state::leaving;
    due = Clock::now() + kPeerTime;
}

// A second call does nothing. The hook and monitor are released while fd still belongs to this
// connection; after close() the system may reuse its number.
void daemon_client::close_connection() {
    if (!open()) return;
    daemon_client_remove(hook);
    on_monitor_tarn_input_format::client_remove(monitor);
    monitor = nullptr;
    close(fd);
    fd = -1;
    state = connection_state::closed;
}

}  // namespace __rigman_detail__

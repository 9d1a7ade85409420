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
// for taking its last answers after the goodbye.
const std::chrono::seconds kPeerTime(3);

}  // namespace

daemon_client* daemon_client::accepted(int fd) {
    daemon_client* client = new daemon_client();
    client->fd = fd;
    return client;
}

void daemon_client::on_added() {
    alive = true;
    outbox_open(fd);
    monitor = on_monitor_tarn_input_format::client_added(fd);
    hook = daemon_client_added(fd);
}

void daemon_client::on_read() {
    if (!alive || leaving) return;
    const bool fresh = arriving.have == 0;
    int n = recv_req_part(fd, arriving);
    if (fresh && arriving.have > 0) due = Clock::now() + kPeerTime;
    if (n < 0 && errno == EAGAIN) {
        if (arriving.have == 0 || Clock::now() < due) return;
        n = recv_req_overdue(fd, arriving);
    }
    if (n == 0) {
        alive = false;
        return;
    }
    if (n < 0) {
        __log_print_error("%s(%d): recv_req failed, err=%d", __FUNCTION__, __LINE__, errno);
        alive = false;
        return;
    }
    req_t& req = arriving.r;
    resp_t resp = {};  // id 0: an executor that fills nothing answers nothing
    alive = on_req_impl(req, resp);
    if (resp.h.id != 0) {
        int sent = send_resp(fd, resp);
        if (sent < 0) {
            __log_print_error("%s(%d): send_resp = %d, unexpected value", __FUNCTION__, __LINE__, sent);
        } else if (!alive && outbox_waiting(fd)) {
            alive = leaving = true;
            due = Clock::now() + kPeerTime;
        }
        if (sent < 0 || !alive) close_now();
    }
    last_req = req;
    last_resp = resp;
}

void daemon_client::on_write() {
    if (!alive || fd < 0) return;
    if (!outbox_flush(fd)) {
        __log_print_error("%s(%d): send_resp failed, err=%d", __FUNCTION__, __LINE__, errno);
        alive = false;
    } else if (leaving && !outbox_waiting(fd)) {
        close_now();
    } else if (leaving && Clock::now() >= due) {
        __log_print_error("%s(%d): fd=%d, answers not taken, err=%d", __FUNCTION__, __LINE__, fd, ETIMEDOUT);
        alive = false;
    }
}

Clock::time_point daemon_client::deadline() const {
    return leaving || arriving.have > 0 ? due : Clock::time_point::max();
}

void daemon_client::on_idle() {
    if (!alive || leaving) return;
    if (last_req.h.id == kMonitorRequest)
        alive = on_monitor_tarn_input_format::client_idle(monitor);
    else
        alive = daemon_client_idle(hook, last_req);
}

void daemon_client::close_now() {
    on_remove();
    close(fd);
    fd = -1;
    alive = false;
}

void daemon_client::on_remove() {
    outbox_close(fd);
    daemon_client_remove(hook);
    on_monitor_tarn_input_format::client_remove(monitor);
    monitor = nullptr;
}

}  // namespace __rigman_detail__

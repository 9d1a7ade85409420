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

const uint32_t kMonitorRequest = 0x10D;

}  // namespace

daemon_client* daemon_client::accepted(int fd) {
    daemon_client* client = new daemon_client();
    client->fd = fd;
    return client;
}

void daemon_client::on_added() {
    alive = true;
    monitor = on_monitor_tarn_input_format::client_added(fd);
    hook = daemon_client_added(fd);
}

void daemon_client::on_read() {
    req_t req = {};  // payload bytes the peer did not send read as 0
    int n = recv_req(fd, req);
    if (n == 0) {
        alive = false;
        return;
    }
    if (n < 0) {
        __log_print_error("%s(%d): recv_req failed, err=%d", __FUNCTION__, __LINE__, errno);
        alive = false;
        return;
    }
    resp_t resp = {};  // id 0: an executor that fills nothing answers nothing
    alive = on_req_impl(req, resp);
    if (resp.h.id != 0) {
        int sent = send_resp(fd, resp);
        if (sent < 0) {
            __log_print_error("%s(%d): send_resp = %d, unexpected value", __FUNCTION__, __LINE__, sent);
            alive = false;
        }
        if (!alive) {
            on_remove();
            close(fd);
            fd = -1;
        }
    }
    last_req = req;
    last_resp = resp;
}

void daemon_client::on_idle() {
    if (!alive) return;
    if (last_req.h.id == kMonitorRequest)
        alive = on_monitor_tarn_input_format::client_idle(monitor);
    else
        alive = daemon_client_idle(hook, last_req);
}

void daemon_client::on_remove() {
    daemon_client_remove(hook);
    on_monitor_tarn_input_format::client_remove(monitor);
    monitor = nullptr;
}

}  // namespace __rigman_detail__

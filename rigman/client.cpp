/*
 * Runs one request over a connection of its own: connect, send, receive, print, and keep printing
 * while the printer holds the request id at 0. Monitor mode and an answer the printer rejects end
 * in a plain close; the other paths after connecting end in the goodbye.
 */
#include "client.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include "dispatch.h"
#include "framing.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

using namespace __rigman_detail__;

void run_req(req_t& req, resp_t& resp) {
    int fd = connect_to_daemon();
    if (fd < 0) {
        __log_print_error("%s(%d): connect_to_daemon failed, err=%d", __FUNCTION__, __LINE__, errno);
        return;
    }
    bool goodbye = true;
    int n;
    if (send_req(fd, req) < 0) {
        __log_print_error("%s(%d), send_req failed, err=%d", __FUNCTION__, __LINE__, errno);
    } else if ((n = recv_resp(fd, resp)) == 0) {
        __log_print_info("daemon closed.");
    } else if (n > 0) {
        bool ok = on_resp_impl(req, resp);
        // Decided once, before the loop, so later answers cannot bring the goodbye back.
        goodbye = ok && req.h.id != 0;
        // Monitor mode: the printer cleared req.h.id to ask for further answers.
        while (ok && req.h.id == 0) {
            pollfd wait = {fd, POLLIN, 0};
            if (poll(&wait, 1, -1) < 0) {
                // A signal ends monitoring without an error line.
                if (errno != EINTR) __log_print_error("%s(%d): select failed! err=%d", __FUNCTION__, __LINE__, errno);
                break;
            }
            if (recv_resp(fd, resp) <= 0) break;
            ok = on_resp_impl(req, resp);
        }
    }
    if (goodbye)
        disconnect_from_daemon(fd);
    else
        close(fd);
}

// rigman: the board daemon ("--daemon") or, with any other arguments, its
// command-line client.
#include <csignal>
#include <cstdio>
#include <cstring>

#include "client.h"
#include "daemon.h"
#include "dispatch.h"
#include "framing.h"
#include "modules.h"

#define ZZ_LOG_TAG "RIGMAN"
#include "log_printers.h"

int main(int argc, char** argv) {
    __zz_log__::open_standard_descriptors();
    // Both roles use the socket: a path that does not fit is refused before
    // anything opens, or makes, a file of the system.
    if (!__rigman_detail__::daemon_path_fits()) return 0;
    // Each log line reaches a pipe or file when it is printed: a monitoring
    // client ended by a signal loses nothing it has printed.
    setvbuf(stdout, nullptr, _IOLBF, 0);
    const bool daemon_role = argc == 2 && strcmp(argv[1], "--daemon") == 0;
    if (daemon_role) {
        // A daemon's log line to a reader that has gone is a failed write, not
        // its end; likewise a peer that has gone (framing sends without SIGPIPE too).
        signal(SIGPIPE, SIG_IGN);
        // A log output that stops reading loses lines, never the daemon.
        __zz_log__::never_wait();
    }
    __rigman_detail__::init_modules();

    __rigman_detail__::g_argc = argc;
    __rigman_detail__::g_argv = argv;
    __log_print_debug("rigman version %d.%d.%d (build time: %s %s)", 1, 9, 0, __DATE__, __TIME__);

    if (daemon_role) {
        run_daemon();
    } else {
        __rigman_detail__::req_t req = {};
        __rigman_detail__::resp_t resp = {};
        if (__rigman_detail__::on_parse_impl(req, resp))
            run_req(req, resp);
        else
            __log_print_error("%s(%d): unexpected arguments", __FUNCTION__, __LINE__);
    }

    __rigman_detail__::uninit_modules();
    return 0;
}

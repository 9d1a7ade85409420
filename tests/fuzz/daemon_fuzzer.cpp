// libFuzzer target: a peer's byte stream through the daemon's receive,
// dispatch, tick and answer path, on the simulated WREN4HDMI_V14 board. The
// stream goes in over a socket pair, as a connection's would; each record read
// is followed by a tick, and the answers are taken in as they come (those
// that waited in the connection's queue sent on).
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <poll.h>
#include <string>
#include <sys/socket.h>
#include <unistd.h>

#include "board_table.h"
#include "boardsim/backdoor.h"
#include "daemon.h"
#include "daemon_client.h"
#include "modules.h"

using namespace __rigman_detail__;

namespace {

std::string s_root;

void remove_root() { std::filesystem::remove_all(s_root); }

// Takes in whatever the daemon has answered so far.
void drain(int peer) {
    char buf[4096];
    while (recv(peer, buf, sizeof buf, MSG_DONTWAIT) > 0) {
    }
}

bool readable(int fd) {
    pollfd p = {fd, POLLIN, 0};
    return poll(&p, 1, 0) > 0;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Every log line is formatted, and none reaches the fuzzer's own output.
    if (!freopen("/dev/null", "w", stdout)) return 1;
    setenv("TARN_LOG_LEVEL", "0", 1);
    setenv("RIGMAN_SIM_TIME_SCALE", "0", 1);
    s_root = boardsim::make_root("WREN4HDMI_V14");
    atexit(remove_root);
    init_modules();
    return daemon_start() ? 0 : 1;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    boardsim::clear_trace();
    int fds[2];
    if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK, 0, fds) != 0) return 0;
    const int peer = fds[1];
    daemon_client* client = daemon_client::accepted(fds[0]);
    client->on_added();
    clients.push_back(client);

    // The whole stream fits the socket (max_len), then the peer stops
    // sending, so a partial record at its end reads as end of stream.
    size_t sent = 0;
    while (sent < size) {
        ssize_t n = send(peer, data + sent, size - sent, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n <= 0) break;
        sent += (size_t)n;
    }
    shutdown(peer, SHUT_WR);

    while (client->state == connection_state::reading && readable(client->fd)) {
        client->on_read();
        daemon_tick();
        drain(peer);
        client->on_write();
    }
    // A connection that leaves sends what waits, as the peer takes it.
    while (client->state == connection_state::leaving) {
        drain(peer);
        client->on_write();
    }

    client->close_connection();
    delete client;
    clients.clear();
    close(peer);
    return 0;
}

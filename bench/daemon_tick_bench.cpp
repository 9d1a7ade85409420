// The daemon's CPU time per tick with four monitoring connections on a
// simulated WREN4HDMI_V14 whose sleeps are recorded but not slept: the
// board's idle work and one full format reading and comparison per
// connection, as the loop runs them.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <sys/socket.h>
#include <unistd.h>

#include "board_codes.h"
#include "TARNBoardInfo.h"
#include "board_table.h"
#include "boardsim/backdoor.h"
#include "daemon.h"
#include "daemon_client.h"

extern int TARN_LOG_LEVEL;

using namespace __rigman_detail__;

namespace {

const int kMonitors = 4;

void TickWithFourMonitors(benchmark::State& state) {
    setenv("RIGMAN_SIM_TIME_SCALE", "0", 1);
    boardsim::make_root("WREN4HDMI_V14");
    TARN_LOG_LEVEL = 9;
    TARN_BOARD_TYPE = boards::WREN4HDMI_V14;
    if (!daemon_start()) state.SkipWithError("no board");
    std::vector<int> peers;
    for (int i = 0; i < kMonitors; ++i) {
        int fds[2];
        if (socketpair(AF_UNIX, SOCK_STREAM, 0, fds) != 0) state.SkipWithError("socketpair failed");
        daemon_client* client = daemon_client::accepted(fds[0]);
        client->on_added();
        client->last_req.h.id = 0x10D;  // monitoring
        clients.push_back(client);
        peers.push_back(fds[1]);
    }
    daemon_tick();  // the first tick announces every input; later ones compare only
    for (auto _ : state) {
        daemon_tick();
        state.PauseTiming();
        boardsim::clear_trace();  // keep the trace file from growing without bound
        state.ResumeTiming();
    }
    for (daemon_client* client : clients) {
        client->close_connection();
        delete client;
    }
    clients.clear();
    for (int fd : peers) close(fd);
    daemon_stop();
}

BENCHMARK(TickWithFourMonitors)->Unit(benchmark::kMicrosecond)->MeasureProcessCPUTime();

}  // namespace

BENCHMARK_MAIN();

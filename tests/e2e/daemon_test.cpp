// The built rigman daemon against a simulated board: start-up, serving,
// refusing bad records and ending on a signal.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "daemon_fixture.h"
#include "framing.h"
#include "peer_probes.h"

using namespace __rigman_detail__;

namespace {

using Daemon = DaemonTest;

TEST_F(Daemon, ServesTheTemperature) {
    start_daemon();
    ProgramRun run = rigman({"--tarn_tsensor_detect"});
    EXPECT_EQ(0, run.status);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: Temperature 50.000"}, run.lines);  // the sensor's code 128
}

TEST_F(Daemon, UnmappedSensorIsAnsweredAsUnavailable) {
    boardsim::set_fault("unmappable_pages", "0x120E0000");
    start_daemon();
    EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: _init_(N): map register address(120E0114) failed"));
    for (int twice = 0; twice < 2; ++twice) {
        Lines client = rigman({"--tarn_tsensor_detect"}).lines;  // which has no sensor mapping either
        EXPECT_EQ(1u, count_prefix(client, "ERROR[RIGMAN]: on_resp(N): temperature not available"))
            << ::testing::PrintToString(client);
        EXPECT_EQ(0u, count_prefix(client, "INFO[RIGMAN]: Temperature"));
    }
}

TEST_F(Daemon, WithoutATickRequestsAreStillServed) {
    const struct {
        const char* duration;
        const char* logged;
    } cases[] = {
        {"0", "DEBUG[RIGMAN]: TARN_RIGMAN_POLLING_DURATION = 0"},
        {"0xFFFFFFFB", "ERROR[ZzUtils]: SetNextTimer(N): timerfd_settime failed, err = 22"},  // -5
    };
    for (const auto& c : cases) {
        start_daemon({std::string("TARN_RIGMAN_POLLING_DURATION=") + c.duration});
        EXPECT_TRUE(daemon_logged(c.logged)) << ::testing::PrintToString(daemon_log());
        int monitor = connect_raw();
        ASSERT_GE(monitor, 0);
        req_t req = {};
        req.h = {0x10D, 4};
        ASSERT_EQ(12, send_req(monitor, req));
        // Served after the monitor request, which it finds read by then.
        EXPECT_EQ(Lines{"INFO[RIGMAN]: CH01: NO SIGNAL"}, rigman({"--tarn_input_format", "1"}).lines);
        ASSERT_TRUE(stop_daemon());
        EXPECT_TRUE(closed_without_answer(monitor)) << "no tick, no announcement";
        close(monitor);
    }
}

TEST_F(Daemon, AnswersTheGoodbyeWithIdOneAndCloses) {
    start_daemon();
    int fd = connect_raw();
    ASSERT_GE(fd, 0);
    req_t req = {};
    req.h = {REQ_ID_SHUTDOWN, 4};
    ASSERT_EQ(12, send_req(fd, req));
    resp_t resp = {};
    EXPECT_EQ(12, recv_resp(fd, resp));
    EXPECT_EQ(1u, resp.h.id);
    EXPECT_EQ(0u, resp.u.shutdown.flags);
    EXPECT_TRUE(closed_without_answer(fd));
    close(fd);
}

TEST_F(Daemon, BadRecordsCloseOnlyTheirConnection) {
    start_daemon();
    int watcher = connect_raw();  // an idle connection that must survive
    ASSERT_GE(watcher, 0);
    const struct {
        header_t header;
        const char* logged;
    } cases[] = {
        {{0x777, 0}, "ERROR[RIGMAN]: on_req(N): req.h.id = 0x777, unexpected value"},
        {{0x8123, 4}, "ERROR[RIGMAN]: on_req(N): req.h.id = 0x8123, unexpected value"},
        {{0x123, 4101}, "ERROR[RIGMAN-UTILS]: recv_req(N), fd="},
        {{0x123, 0xFFFFFFFF}, "ERROR[RIGMAN-UTILS]: recv_req(N), fd="},
    };
    for (const auto& c : cases) {
        int fd = connect_raw();
        ASSERT_GE(fd, 0);
        ASSERT_EQ((ssize_t)sizeof c.header, send(fd, &c.header, sizeof c.header, MSG_NOSIGNAL));
        std::vector<uint8_t> payload(c.header.payload_size > 64 ? 64 : c.header.payload_size);
        send(fd, payload.data(), payload.size(), MSG_NOSIGNAL);
        EXPECT_TRUE(closed_without_answer(fd)) << std::hex << c.header.id;
        close(fd);
        EXPECT_TRUE(daemon_logged(c.logged)) << c.logged;

        EXPECT_EQ(Lines{"INFO[RIGMAN]: Temperature 50.000"}, rigman({"--tarn_tsensor_detect"}).lines)
            << "the daemon keeps serving";
    }
    // The idle connection is still served.
    req_t req = {};
    req.h = {0x123, 4};
    resp_t resp = {};
    EXPECT_EQ(24, req_resp(watcher, req, resp_id_t{0x8123}, resp));
    EXPECT_EQ(50.0, resp.u.tarn_tsensor_detect.temperature);
    close(watcher);
}

// Peers that stall the daemon's loop unless it bounds its waits on them.
struct HostilePeer {
    const char* name;
    std::vector<uint8_t> (*bytes)();  // sent at once, as far as the socket takes them
    const char* logged;  // when the daemon gives the peer up
};

const HostilePeer kHostilePeers[] = {
    {"half a header", [] { return record_bytes(0x102, 4, 4); }, "ERROR[RIGMAN]: on_read(N): recv_req failed, err=110"},
    {"a header and half its payload", [] { return record_bytes(0x11F, 4100, 8 + 2050); },
     "ERROR[RIGMAN]: on_read(N): recv_req failed, err=110"},
    {"requests whose answers it never reads", unread_requests,
     "ERROR[RIGMAN]: on_read(N): send_resp = -1, unexpected value"},
};

TEST_F(Daemon, StalledPeersCostOnlyTheirOwnConnection) {
    for (const HostilePeer& peer : kHostilePeers) {
        start_daemon();
        int hostile = connect_raw();
        ASSERT_GE(hostile, 0);
        std::vector<uint8_t> bytes = peer.bytes();
        EXPECT_GT(send_what_fits(hostile, bytes), 0u) << peer.name;
        EXPECT_TRUE(served_within_a_second(connect_raw())) << peer.name;
        EXPECT_TRUE(daemon_logged(peer.logged)) << peer.name;
        EXPECT_TRUE(dropped(hostile)) << peer.name;
        close(hostile);
        EXPECT_TRUE(served_within_a_second(connect_raw())) << peer.name;

        // SIGTERM while the next one stalls.
        hostile = connect_raw();
        ASSERT_GE(hostile, 0);
        send_what_fits(hostile, bytes);
        EXPECT_TRUE(stop_daemon()) << peer.name;
        close(hostile);
    }
}

TEST_F(Daemon, SecondStartIsRefusedWhileTheFirstServes) {
    start_daemon();
    ASSERT_GT(launch_daemon(), 0);
    EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: run_daemon(N): a daemon already serves "));
    EXPECT_FALSE(service_ended(std::chrono::milliseconds(200))) << "no second service";
    int fd = connect_raw();
    ASSERT_GE(fd, 0);
    ucred cred = {};
    socklen_t len = sizeof cred;
    ASSERT_EQ(0, getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &cred, &len));
    EXPECT_EQ(daemon_pid_, cred.pid) << "the first daemon still owns the socket";
    close(fd);
    EXPECT_EQ(Lines{"INFO[RIGMAN]: Temperature 50.000"}, rigman({"--tarn_tsensor_detect"}).lines);
}

TEST_F(Daemon, SigtermEndsTheServiceAndStopsTheBoard) {
    start_daemon();
    int fd = connect_raw();  // open, waiting for nothing: closed without an answer
    ASSERT_GE(fd, 0);
    Background monitor("rigman/rigman", {"--monitor_tarn_input_format"}, {"TARN_LOG_LEVEL=4"});
    monitor.lines_until([](const Lines& l) { return l.size() >= 4; });
    pid_t pid = daemon_pid_;
    ASSERT_TRUE(stop_daemon());
    EXPECT_TRUE(closed_without_answer(fd));
    close(fd);
    EXPECT_EQ(0, monitor.wait()) << "the monitoring client ends quietly with the connection";
    EXPECT_EQ(4u, monitor.all_lines().size());

    Lines log = daemon_log();
    EXPECT_TRUE(in_order(log, {"DEBUG[RIGMAN]: Received signal 15", "INFO[RIGMAN]: Shutdown.",
                               "DEBUG[HI3531ASOC_MCU]: HI3531ASOC_MCU destroy.", "DEBUG[RIGMAN]: rigman daemon ends.",
                               "DEBUG[TARNBase]: TARN SDK exit"}))
        << ::testing::PrintToString(log);
    EXPECT_EQ(1u, count_prefix(log, "DEBUG[RIGMAN]: rigman daemon ends."));
    // Between the two, the board's Stop gives its four GPIO buttons back.
    auto from = std::find(log.begin(), log.end(), "INFO[RIGMAN]: Shutdown.");
    auto to = std::find(from, log.end(), "DEBUG[HI3531ASOC_MCU]: HI3531ASOC_MCU destroy.");
    EXPECT_EQ(4u, count_prefix(Lines(from, to), "DEBUG[memmap]: memunmap(): map node will be remove!"));
    EXPECT_TRUE(ended(pid)) << "the service process has ended";
}

TEST_F(Daemon, SigintEndsTheServiceToo) {
    start_daemon();
    ASSERT_TRUE(stop_daemon(SIGINT));
    EXPECT_TRUE(in_order(daemon_log(), {"DEBUG[RIGMAN]: Received signal 2", "INFO[RIGMAN]: Shutdown.",
                                        "DEBUG[RIGMAN]: rigman daemon ends."}));
}

class NoPackage : public DaemonTest {
protected:
    std::string board() const override { return "WREN4"; }  // 0x0004E104: no board package
};

TEST_F(NoPackage, ServiceEndsWhileTheStarterHasReturned) {
    if (!can_reap()) GTEST_SKIP() << "the service is not this process's to reap";
    ASSERT_GT(launch_daemon(), 0);
    EXPECT_TRUE(service_ended());
    Lines log = daemon_log();
    EXPECT_TRUE(in_order(log, {"DEBUG[RIGMAN]: rigman daemon started.",
                               "ERROR[RIGMAN]: daemon_start(N): unexpected borad type 0x0004E104",
                               "DEBUG[RIGMAN]: rigman daemon ends."}))
        << ::testing::PrintToString(log);
    EXPECT_EQ(0u, count_prefix(log, "DEBUG[RIGMAN]: Received signal"));
    EXPECT_EQ(0u, count_prefix(log, "DEBUG[HI3531ASOC_MCU]: HI3531ASOC_MCU destroy.")) << "the board is not stopped";
    struct stat st;
    EXPECT_NE(0, stat(daemon_address().sun_path, &st)) << "no socket left: clients find no daemon";
    EXPECT_EQ(Lines({"ERROR[RIGMAN-UTILS]: connect_to_daemon(N), connect failed, err=2",
                     "ERROR[RIGMAN]: run_req(N): connect_to_daemon failed, err=2"}),
              rigman({"--board_type"}).lines);
}

}  // namespace

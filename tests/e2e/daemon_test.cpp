// The built rigman daemon against a simulated board: start-up, serving,
// refusing bad records and ending on a signal.
#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <linux/sockios.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <fstream>
#include <functional>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "boardsim/backdoor.h"
#include "daemon_fixture.h"
#include "framing.h"
#include "hang_bounds.h"
#include "peer_probes.h"
#include "traced_writes.h"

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

TEST_F(Daemon, PollingDurationThatWouldStopTheTickIsRefused) {
    const struct {
        const char* duration;
        const char* refused;  // the warning's value
    } cases[] = {
        {"0", "0"},
        {"0xFFFFFFFB", "-5"},
        {"60001", "60001"},
    };
    for (const auto& c : cases) {
        start_daemon({std::string("TARN_RIGMAN_POLLING_DURATION=") + c.duration});
        const std::string warning = std::string("WARN[RIGMAN]: polling_duration(N): TARN_RIGMAN_POLLING_DURATION = ") +
                                    c.refused + " refused: not 1 to 60000 ms; 100 used";
        EXPECT_TRUE(daemon_logged(warning)) << ::testing::PrintToString(daemon_log());
        EXPECT_TRUE(daemon_logged("DEBUG[RIGMAN]: TARN_RIGMAN_POLLING_DURATION = 100"));
        // The tick runs: a monitor sees a change.
        Background monitor("rigman/rigman", {"--monitor_tarn_input_format"}, {"TARN_LOG_LEVEL=4"});
        ASSERT_EQ(4u, monitor.lines_until([](const Lines& l) { return l.size() >= 4; }, std::chrono::seconds(20))
                          .size())
            << c.duration;
        seed_resolution(2, 540, 1920, 60, 0x03);
        const Lines& lines = monitor.lines_until([](const Lines& l) { return l.size() >= 5; }, std::chrono::seconds(20));
        ASSERT_EQ(5u, lines.size()) << c.duration;
        EXPECT_EQ("INFO[RIGMAN]: CH02: 2,0, 1920 x 1080 x 1 x 59.94, 2 x 16 x 48000", lines[4]) << c.duration;
        ASSERT_TRUE(stop_daemon());
        seed_resolution(2, 0, 0, 0, 0);
    }
    start_daemon({"TARN_RIGMAN_POLLING_DURATION=60000"});
    EXPECT_TRUE(daemon_logged("DEBUG[RIGMAN]: TARN_RIGMAN_POLLING_DURATION = 60000"));
    EXPECT_EQ(0u, count_prefix(daemon_log(), "WARN[")) << "the longest period is taken";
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
    const char* detail;  // in a line of its log then
    bool given_time;  // dropped only once its time is up
};

const HostilePeer kHostilePeers[] = {
    {"half a header", [] { return record_bytes(0x102, 4, 4); }, "ERROR[RIGMAN]: on_read(N): recv_req failed, err=110",
     ", read_bytes=4, err=110", true},
    {"a header and half its payload", [] { return record_bytes(0x11F, 4100, 8 + 2050); },
     "ERROR[RIGMAN]: on_read(N): recv_req failed, err=110", "req.h.id=0x11F, read_bytes=2050, err=110", true},
    {"requests whose answers it never reads", unread_requests,
     "ERROR[RIGMAN]: on_read(N): send_resp = -1, unexpected value", "resp.h.id=0x8123, err=105", false},
    {"a goodbye after requests whose answers it never reads",
     [] {
         // More answers than the socket holds, fewer than the queue beside it.
         std::vector<uint8_t> bytes = temperature_requests(600);
         std::vector<uint8_t> goodbye = record_bytes(REQ_ID_SHUTDOWN, 4, 12);
         bytes.insert(bytes.end(), goodbye.begin(), goodbye.end());
         return bytes;
     },
     "ERROR[RIGMAN]: on_write(N): fd=", "answers not taken, err=110", true},
};

TEST_F(Daemon, StalledPeersCostOnlyTheirOwnConnection) {
    for (const HostilePeer& peer : kHostilePeers) {
        start_daemon();
        int hostile = connect_raw();
        ASSERT_GE(hostile, 0);
        std::vector<uint8_t> bytes = peer.bytes();
        EXPECT_GT(send_what_fits(hostile, bytes), 0u) << peer.name;
        EXPECT_TRUE(served(connect_raw())) << peer.name;
        // Served while the hostile peer still has time: nobody waited on it.
        if (peer.given_time) {
            EXPECT_EQ(0u, count_prefix(daemon_log(), peer.logged)) << peer.name;
        }
        EXPECT_TRUE(daemon_logged(peer.logged, std::chrono::seconds(20))) << peer.name;
        EXPECT_TRUE(dropped(hostile)) << peer.name;
        Lines log = daemon_log();
        EXPECT_TRUE(std::any_of(log.begin(), log.end(),
                                [&](const std::string& l) { return l.find(peer.detail) != std::string::npos; }))
            << peer.name << ::testing::PrintToString(log);
        close(hostile);
        EXPECT_TRUE(served(connect_raw())) << peer.name;

        // SIGTERM while the next one stalls.
        hostile = connect_raw();
        ASSERT_GE(hostile, 0);
        send_what_fits(hostile, bytes);
        EXPECT_TRUE(stop_daemon()) << peer.name;
        close(hostile);
    }
}

// Whether the daemon has read all that a raw peer sent it, so that the
// answers wait to be read.
bool daemon_took_all(int fd) {
    return eventually([&] {
        int unread = -1;
        return ioctl(fd, SIOCOUTQ, &unread) == 0 && unread == 0;
    });
}

// Moves the whole answers at the front of have to answers.
void take_answers(std::string& have, std::vector<resp_t>& answers) {
    header_t h;
    while (have.size() >= sizeof h && (memcpy(&h, have.data(), sizeof h), have.size() >= sizeof h + h.payload_size)) {
        resp_t r = {};
        memcpy(&r, have.data(), sizeof h + h.payload_size);
        answers.push_back(r);
        have.erase(0, sizeof h + h.payload_size);
    }
}

// The answers a raw peer reads until end of stream, each whole.
std::vector<resp_t> answers_until_end(int fd) {
    std::vector<resp_t> answers;
    std::string have;
    char buf[4096];
    for (ssize_t n; (n = recv(fd, buf, sizeof buf, 0)) > 0;) {
        have.append(buf, (size_t)n);
        take_answers(have, answers);
    }
    EXPECT_TRUE(have.empty()) << "a record cut short";
    return answers;
}

// However a peer that stops sending ends, the answers it is owed reach it.
TEST_F(Daemon, PeerThatStopsSendingGetsEveryAnswer) {
    // More answers than the socket holds, so that some wait in the daemon.
    static constexpr size_t kAsked = 600;
    const struct {
        const char* name;
        std::vector<uint8_t> last;  // sent after the requests
        bool half_close;
        size_t answers;
        const char* logged;  // the line of the end; nullptr: no error
    } cases[] = {
        {"a goodbye", record_bytes(REQ_ID_SHUTDOWN, 4, 12), false, kAsked + 1, nullptr},
        {"end of stream", {}, true, kAsked, nullptr},
        {"an unknown request", record_bytes(0x777, 0, 8), false, kAsked,
         "ERROR[RIGMAN]: on_req(N): req.h.id = 0x777, unexpected value"},
        {"an oversized header", record_bytes(0x123, 4101, 8), false, kAsked,
         "ERROR[RIGMAN]: on_read(N): recv_req failed, err=90"},
        {"part of a header, then end of stream", record_bytes(0x123, 4, 4), true, kAsked,
         "ERROR[RIGMAN]: on_read(N): recv_req failed, err=0"},
        {"part of a header left unfinished", record_bytes(0x123, 4, 4), false, kAsked,
         "ERROR[RIGMAN]: on_read(N): recv_req failed, err=110"},
    };
    start_daemon();
    watch_ticks();
    for (const auto& c : cases) {
        const size_t ended_before = c.logged ? count_prefix(daemon_log(), c.logged) : 0;
        const size_t errors_before = count_prefix(daemon_log(), "ERROR[");
        int fd = connect_raw();
        ASSERT_GE(fd, 0);
        std::vector<uint8_t> bytes = temperature_requests(kAsked);
        bytes.insert(bytes.end(), c.last.begin(), c.last.end());
        ASSERT_EQ(bytes.size(), send_what_fits(fd, bytes));
        if (c.half_close) shutdown(fd, SHUT_WR);
        // Read only once the daemon has taken every request, then passed its
        // loop again, and the connection has ended: answers wait by then.
        ASSERT_TRUE(daemon_took_all(fd));
        ASSERT_TRUE(ticks_pass(2));
        if (c.logged) {
            ASSERT_TRUE(eventually([&] { return count_prefix(daemon_log(), c.logged) > ended_before; },
                                   std::chrono::seconds(20)))
                << c.name;
        }
        std::vector<resp_t> answers = answers_until_end(fd);
        EXPECT_EQ(c.answers, answers.size()) << c.name;
        for (size_t i = 0; i < answers.size() && i < kAsked; ++i) ASSERT_EQ(0x8123u, answers[i].h.id) << c.name << i;
        close(fd);
        if (!c.logged) {
            EXPECT_EQ(errors_before, count_prefix(daemon_log(), "ERROR[")) << c.name;
        }
    }
    EXPECT_EQ(0u, count_prefix(daemon_log(), "ERROR[RIGMAN]: on_write(N)")) << "every peer took its answers";
}

TEST_F(Daemon, SlowReaderGetsEveryRecordWholeAndInOrder) {
    start_daemon();
    int fd = connect_raw();
    ASSERT_GE(fd, 0);
    // Batches of more answers than the socket holds, fewer than the queue
    // beside it: they wait, and go out as the reader takes a few hundred
    // bytes at a time.
    const int kBatch = 400;
    std::vector<uint8_t> batch;
    for (uint32_t i = 0; i < kBatch; ++i) {
        std::vector<uint8_t> one = record_bytes(0x102, 4, 12);
        one[8] = (uint8_t)(i % 4);
        batch.insert(batch.end(), one.begin(), one.end());
    }
    for (int b = 0; b < 3; ++b) {
        ASSERT_EQ(batch.size(), send_what_fits(fd, batch));
        ASSERT_TRUE(daemon_took_all(fd)) << "batch " << b;
        // Each batch read before the next is sent, so the queue never overflows.
        std::vector<resp_t> got;
        std::string have;
        char buf[300];
        while (got.size() < kBatch) {
            ssize_t n = recv(fd, buf, sizeof buf, 0);
            ASSERT_GT(n, 0) << "batch " << b << ", " << got.size() << " answers";
            have.append(buf, (size_t)n);
            take_answers(have, got);
        }
        EXPECT_TRUE(have.empty());
        for (uint32_t i = 0; i < kBatch; ++i) {
            ASSERT_EQ(0x8102u, got[i].h.id) << i;
            ASSERT_EQ(64u, got[i].h.payload_size) << i;
            ASSERT_EQ(i % 4, got[i].u.input_format.channel) << "batch " << b << ", answer " << i;
        }
    }
    close(fd);
    EXPECT_EQ(0u, count_prefix(daemon_log(), "ERROR[")) << ::testing::PrintToString(daemon_log());
}

TEST_F(Daemon, AnAnswerLeavesInOneWrite) {
    start_daemon();
    int fd = connect_raw();
    ASSERT_GE(fd, 0);
    std::string why;
    resp_t resp = {};
    std::vector<std::string> calls = writes_of(daemon_pid_, root_ + "/writes", [&] {
        req_t req = {};
        req.h = {0x123, 4};
        ASSERT_EQ(24, req_resp(fd, req, resp_id_t{0x8123}, resp));
    }, &why);
    close(fd);
    if (!why.empty()) GTEST_SKIP() << why;
    EXPECT_EQ(50.0, resp.u.tarn_tsensor_detect.temperature);
    // Each line: the call, "(", the descriptor, ", ...". The log (1 and 2) aside.
    std::vector<std::string> to_peers;
    for (const std::string& call : calls) {
        int written_to = atoi(call.c_str() + call.find('(') + 1);
        if (written_to > 2) to_peers.push_back(call);
    }
    ASSERT_EQ(1u, to_peers.size()) << ::testing::PrintToString(calls);
    // The buffer, then its length: the whole record (strace may detach before
    // it sees the result).
    EXPECT_NE(std::string::npos, to_peers[0].find("\", 24, ")) << to_peers[0];
}

TEST_F(Daemon, PeerPathsAreLoggedSoEveryByteIsToldApart) {
    start_daemon();
    rigman({"--mcu_burn_image", "/nonexistent/a\nb"});
    rigman({"--mcu_burn_image", "/nonexistent/a\\x0Ab"});
    EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: file_accessible(N): File \"/nonexistent/a\\x0Ab\" access failed"));
    EXPECT_TRUE(daemon_logged("ERROR[RIGMAN]: file_accessible(N): File \"/nonexistent/a\\x5Cx0Ab\" access failed"));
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

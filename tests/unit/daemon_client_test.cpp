// One daemon connection object over a socket pair: what it answers, when it
// closes, and how its tick monitors formats.
#include <cstring>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include "TARNBoardInfo.h"
#include "board_table.h"
#include "boardsim/mcu_backdoor.h"
#include "daemon_client.h"
#include "framing.h"
#include "hang_bounds.h"
#include "log_lines.h"
#include "sim_test.h"

using namespace __rigman_detail__;

namespace {

using Lines = std::vector<std::string>;

// Drives a daemon_client by hand, without an event loop: the test writes to peer_ and then calls
// on_read, on_idle, on_write or on_due itself. Everything runs in one thread, so a step has
// finished when its call returns.
class DaemonClient : public SimTest {
public:
    void SetUp() override {
        setenv("RIGMAN_SIM_TIME_SCALE", "0", 1);
        SimTest::SetUp();
        TARN_BOARD_TYPE = 0x0004E138;
        logged([] { daemon_start(); });
        connect_peer();
    }
    // The connection goes before the daemon it reads formats from, and the board code is reset
    // only after daemon_stop has run under it.
    void TearDown() override {
        client_->close_connection();
        delete client_;
        close(peer_);
        logged([] { daemon_stop(); });
        TARN_BOARD_TYPE = 0;
        SimTest::TearDown();
    }
    // The peer sends a request; the object reads and executes it.
    Lines request(uint32_t id, uint32_t payload_size = 4) {
        req_t req = {};
        req.h = {id, payload_size};
        return request(req);
    }
    Lines request(const req_t& req) {
        // send_req returns the bytes sent, the 8 of the header and the payload.
        EXPECT_EQ((int)(8 + req.h.payload_size), send_req(peer_, req));
        return without_source_lines(logged([&] { client_->on_read(); }));
    }
    Lines tick() {
        return without_source_lines(logged([&] { client_->on_idle(); }));
    }
    // The channels of the announcements waiting at the peer.
    std::vector<uint32_t> announced() {
        std::vector<uint32_t> channels;
        resp_t resp;
        // Asks waiting() first, because recv_resp on an empty socket would block. A record other
        // than an announcement fails the id check.
        while (waiting() && recv_resp(peer_, resp) > 0) {
            EXPECT_EQ(0x810Du, resp.h.id);
            channels.push_back(resp.u.input_format.channel);
        }
        return channels;
    }
    bool waiting() {
        char byte;
        // MSG_PEEK leaves the byte in place for the next reader. The result is false both when
        // nothing has arrived and when the other side has closed.
        return recv(peer_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    }
    static void seed(int input, uint16_t width) {
        // The registers hold the inputs in reverse, six bytes each: input 0 starts at 6 x 3 = 18
        // and input 3 at 0. The height is fixed at 0x02D0 = 720 and the rate at 50.
        boardsim::seed_mcu_registers((uint8_t)(6 * (3 - input)), {0xD0, 0x02, (uint8_t)width, (uint8_t)(width >> 8), 50, 0});
    }

    // The daemon's side sends without waiting, from a send buffer of size
    // bytes (which the kernel doubles).
    void send_from_buffer_of(int size) {
        setsockopt(client_->fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
        fcntl(client_->fd, F_SETFL, O_NONBLOCK);
    }

    // A fresh connection in place of the current one.
    void reconnect() {
        client_->close_connection();
        delete client_;
        close(peer_);
        connect_peer();
    }
    void connect_peer() {
        int fds[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
        bound_waits(fds[0]);
        bound_waits(fds[1]);
        peer_ = fds[1];
        // The object owns this end from here on, and close_connection closes it; the test closes
        // only peer_.
        client_ = daemon_client::accepted(fds[0]);
        // Reads the formats once as the baseline, so a test that wants to see a change has to seed
        // it after connecting.
        logged([&] { client_->on_added(); });
    }

    daemon_client* client_ = nullptr;
    int peer_ = -1;
};

TEST_F(DaemonClient, StartsZeroedWithItsBaseline) {
    EXPECT_EQ(connection_state::reading, client_->state);
    EXPECT_EQ(0u, client_->last_req.h.id);
    ASSERT_NE(nullptr, client_->monitor);
    EXPECT_EQ(client_->fd, client_->monitor->fd);
    // One baseline entry for each of the four inputs of this board.
    EXPECT_EQ(4u, client_->monitor->last.size());
    EXPECT_EQ(0, client_->hook);
}

TEST_F(DaemonClient, GoodbyeIsAnsweredThenClosedByTheObject) {
    EXPECT_TRUE(request(REQ_ID_SHUTDOWN).empty());
    resp_t resp;
    // 8 bytes of header and 4 of payload; the next read returns 0, which is end of stream.
    EXPECT_EQ(12, recv_resp(peer_, resp));
    EXPECT_EQ(1u, resp.h.id);
    EXPECT_EQ(0, recv_resp(peer_, resp)) << "closed after the answer";
    EXPECT_EQ(connection_state::closed, client_->state);
    EXPECT_EQ(-1, client_->fd);
    EXPECT_EQ(nullptr, client_->monitor) << "its state released";
    EXPECT_EQ(REQ_ID_SHUTDOWN, client_->last_req.h.id);
    EXPECT_EQ(1u, client_->last_resp.h.id);
}

TEST_F(DaemonClient, UnknownRequestIsDroppedUnanswered) {
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: on_req(N): req.h.id = 0x777, unexpected value"}, request(0x777));
    EXPECT_EQ(connection_state::closed, client_->state);
    EXPECT_FALSE(waiting());
}

TEST_F(DaemonClient, EndOfStreamEndsTheConnectionQuietly) {
    close(peer_);
    // Keeps TearDown from closing this number again, which could belong to another descriptor by
    // then.
    peer_ = -1;
    EXPECT_TRUE(without_source_lines(logged([&] { client_->on_read(); })).empty());
    EXPECT_EQ(connection_state::closed, client_->state);
}

TEST_F(DaemonClient, OversizedRecordEndsTheConnection) {
    header_t h = {0x123, 4101};
    // Only the header is sent. The announced size of 4101 is enough to refuse the record, with
    // error 90, EMSGSIZE, and no payload is waited for.
    ASSERT_EQ((ssize_t)sizeof h, send(peer_, &h, sizeof h, 0));
    Lines log = without_source_lines(logged([&] { client_->on_read(); }));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("ERROR[RIGMAN]: on_read(N): recv_req failed, err=90", log.back());
    EXPECT_EQ(connection_state::closed, client_->state);
}

TEST_F(DaemonClient, MonitorsWhileItsLastRequestIsTheMonitor) {
    seed(0, 1280);
    EXPECT_TRUE(tick().empty());
    EXPECT_TRUE(announced().empty()) << "not monitoring before it asks";

    EXPECT_TRUE(request(0x10D).empty());
    EXPECT_FALSE(waiting()) << "no immediate answer";
    EXPECT_EQ(0x10Du, client_->last_req.h.id);
    tick();
    // An input is announced once two readings in a row agree. Inputs 1 to 3 equal their baseline
    // and go out on the first tick; input 0 has moved to 1280 since then, so this tick only notes
    // the new value and the next one announces it.
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), announced()) << "input 0 moved since the baseline";
    tick();
    EXPECT_EQ(std::vector<uint32_t>{0}, announced());

    // Another request pauses monitoring; the state survives the pause.
    request(0x123);
    resp_t resp;
    // Takes the temperature answer off the socket, or announced() would read it as an
    // announcement.
    ASSERT_GT(recv_resp(peer_, resp), 0);
    seed(2, 1920);
    // The last request is now 0x123, so these ticks read nothing and the move of input 2 goes
    // unnoticed for the moment.
    tick();
    tick();
    EXPECT_TRUE(announced().empty());
    request(0x10D);
    tick();
    EXPECT_TRUE(announced().empty()) << "input 2 read once since it moved";
    tick();
    // Input 2 alone: the others were announced before the pause and are not repeated, which shows
    // that the state was kept.
    EXPECT_EQ(std::vector<uint32_t>{2}, announced());
    EXPECT_EQ(connection_state::reading, client_->state);
}

TEST_F(DaemonClient, MonitorEndsWhenReadingOrSendingFails) {
    const struct {
        const char* logged;
        void (*fault)(int peer);
    } cases[] = {
        {"ERROR[RIGMAN]: client_idle(N): daemon_get_formats failed", [](int) { boardsim::set_i2c_nak(0x64); }},
        {"ERROR[RIGMAN]: client_idle(N): send_resp = -1, unexpected value",
         [](int peer) { shutdown(peer, SHUT_RD); }},
    };
    for (const auto& c : cases) {
        // Each fault closes the connection, so the next case needs a new one.
        reconnect();
        request(0x10D);
        c.fault(peer_);
        Lines log = tick();
        // Cleared before the next round, whose baseline reading would otherwise meet the same
        // fault.
        boardsim::clear_i2c_faults(0x64);
        ASSERT_FALSE(log.empty());
        EXPECT_EQ(c.logged, log.back());
        EXPECT_EQ(connection_state::closed, client_->state);
        EXPECT_FALSE(waiting()) << "nothing sent";
        EXPECT_TRUE(tick().empty()) << "a closed connection has no tick";
    }
}

// Answers that wait: the daemon's side of the socket holds little, so that
// most of them wait in the connection's queue.
class WaitingAnswers : public DaemonClient {
protected:
    void SetUp() override {
        DaemonClient::SetUp();
        send_from_buffer_of(4096);
    }
    // Temperature requests, each read and answered; true once answers wait.
    bool asked(int n) {
        for (int i = 0; i < n; ++i) request(0x123);
        return client_->answers.waiting();
    }
    // The answers the peer finds now, each whole.
    int answers_taken() {
        int n = 0;
        resp_t resp;
        while (waiting()) {
            // The temperature answer has 8 bytes of header and 16 of payload. A partly sent record
            // would not give 24.
            EXPECT_EQ(24, recv_resp(peer_, resp));
            EXPECT_EQ(0x8123u, resp.h.id);
            ++n;
        }
        return n;
    }
    static constexpr int kAsked = 200;  // 4,800 bytes of answers
};

TEST_F(WaitingAnswers, EndOfStreamLeavesUntilTheyAreTaken) {
    ASSERT_TRUE(asked(kAsked));
    // The peer stops sending but can still read, so the daemon sees end of stream while its
    // answers can still be delivered.
    shutdown(peer_, SHUT_WR);
    EXPECT_TRUE(without_source_lines(logged([&] { client_->on_read(); })).empty());
    // Leaving is the state between: no more requests, but the queue is kept until it is empty or
    // the deadline in due has passed.
    EXPECT_EQ(connection_state::leaving, client_->state);
    EXPECT_NE(daemon_client::time_point::max(), client_->due);
    int taken = 0;
    // Taking and flushing alternate, as each take makes room for the next flush. The object closes
    // itself when the queue is empty.
    while (client_->open()) {
        taken += answers_taken();
        client_->on_write();
    }
    // What the last flush sent before closing is still in the socket and has to be counted too.
    taken += answers_taken();
    EXPECT_EQ(kAsked, taken) << "every answer, whole and in order";
    resp_t resp;
    EXPECT_EQ(0, recv_resp(peer_, resp)) << "then end of stream";
}

TEST_F(WaitingAnswers, CleanEndSendsWhatThePeerTakesAtOnce) {
    ASSERT_TRUE(asked(kAsked));
    // Without this the send buffer would still be full, and on_end, which does not wait for the
    // peer, could not pass on the rest.
    int taken = answers_taken();  // room for what waits
    client_->on_end();
    EXPECT_EQ(connection_state::closed, client_->state);
    EXPECT_EQ(kAsked, taken + answers_taken());
}

// Answers that partial sends cut. A flush sends a long queue in chunks of
// half the send buffer less 64 bytes: 4,036 bytes with this one (8,200 once
// the kernel doubles it), no multiple of a 24-byte answer, so that a flush
// leaves the rest of a record queued.
class CutAnswers : public DaemonClient {
protected:
    void SetUp() override {
        DaemonClient::SetUp();
        // One flush chunk of 4,036 bytes holds 168 answers of 24 bytes, which is 4,032, and the
        // first 4 bytes of the next one.
        send_from_buffer_of(4100);
        // Each register holds its own number, so an answer tells which read it was.
        std::vector<uint8_t> numbers(256);
        for (size_t i = 0; i < numbers.size(); ++i) numbers[i] = (uint8_t)i;
        boardsim::seed_mcu_registers(0, numbers);
    }
    // A read of kCount MCU registers from reg, answered.
    void read_registers(uint32_t reg) {
        req_t req = {};
        req.h = {0x502, 8};
        // The payload is two 32-bit words, the first register and the count, hence the size of 8
        // above.
        const uint32_t words[2] = {reg, kCount};
        memcpy(req.u.raw, words, sizeof words);
        request(req);
    }
    // The answer to read_registers(reg), as the peer must find it.
    static std::string answer_to(uint32_t reg) {
        std::string record(kAnswerSize, '\0');
        // The second header word is the payload size, one byte for each register read.
        const uint32_t header[2] = {0x8502, kCount};
        memcpy(&record[0], header, sizeof header);
        for (uint32_t i = 0; i < kCount; ++i) record[8 + i] = (char)(reg + i);
        return record;
    }
    // Appends what the peer finds now.
    void take(std::string& got) {
        char buf[4096];
        // Ends when nothing is waiting, so a record may be appended in pieces over several calls.
        for (ssize_t n; (n = recv(peer_, buf, sizeof buf, MSG_DONTWAIT)) > 0;) got.append(buf, (size_t)n);
    }
    static constexpr uint32_t kCount = 16;
    static constexpr size_t kAnswerSize = 8 + kCount;
};

TEST_F(CutAnswers, EachReachesThePeerWholeOnceAndInOrder) {
    // 14,400 bytes of answers: most wait, within the queue's bound.
    const uint32_t kAsked = 600, kRegisters = 240;
    // The first register stays below 240, so the last one read is at most 239 + 15 = 254. It stays
    // within the 256 seeded registers, and the expected bytes do not wrap around.
    for (uint32_t i = 0; i < kAsked; ++i) read_registers(i % kRegisters);
    ASSERT_TRUE(client_->answers.waiting());
    std::string got;
    int cut = 0;
    // The bound on the rounds turns a queue that never empties into a failed check instead of an
    // endless loop.
    for (int flushes = 0; client_->answers.waiting() && flushes < 100; ++flushes) {
        take(got);
        // Counts the moments at which the bytes taken so far end in the middle of a record.
        if (got.size() % kAnswerSize != 0) ++cut;
        client_->on_write();
    }
    take(got);
    EXPECT_FALSE(client_->answers.waiting());
    // If no record was cut, the comparison below would pass without having tested what it is for.
    EXPECT_GT(cut, 0) << "no flush cut a record";
    std::string expected;
    for (uint32_t i = 0; i < kAsked; ++i) expected += answer_to(i % kRegisters);
    // The lengths are compared first, fatally, so that the loop can cut both strings at the same
    // places.
    ASSERT_EQ(expected.size(), got.size());
    for (size_t at = 0; at < expected.size(); at += kAnswerSize)
        ASSERT_EQ(expected.substr(at, kAnswerSize), got.substr(at, kAnswerSize)) << "answer " << at / kAnswerSize;
}

TEST_F(DaemonClient, WhatIsOverdueEndsTheConnectionWithItsLine) {
    const struct {
        const char* name;
        // Brings the connection into a state where it waits for the peer and has a deadline set in
        // due.
        void (*owe)(DaemonClient& t);
        Lines logged;
    } cases[] = {
        {"the rest of a request",
         [](DaemonClient& t) {
             // The first half of a header, the id 0x123 with the low byte first. on_read keeps
             // these 4 bytes and waits for the rest.
             ASSERT_EQ(4, send(t.peer_, "\x23\x01\0\0", 4, 0));
             t.client_->on_read();
         },
         {"ERROR[RIGMAN-UTILS]: recv_req(N), read failed, fd=FD, read_bytes=4, err=110",
          "ERROR[RIGMAN]: on_read(N): recv_req failed, err=110"}},
        {"the taking of the last answers",
         [](DaemonClient& t) {
             int small = 4096;
             setsockopt(t.client_->fd, SOL_SOCKET, SO_SNDBUF, &small, sizeof small);
             for (int i = 0; i < 200; ++i) t.request(0x123);
             // The goodbye is queued behind the temperature answers that do not fit, so the
             // connection cannot close yet.
             t.request(REQ_ID_SHUTDOWN);
         },
         {"ERROR[RIGMAN]: on_write(N): fd=FD, answers not taken, err=110"}},
    };
    for (const auto& c : cases) {
        reconnect();
        // Noted now, because fd is -1 once the connection has closed and the log line names the
        // old number.
        const int fd = client_->fd;
        // Without this, on_read would block on the half header and the sends would block on the
        // full buffer.
        fcntl(fd, F_SETFL, O_NONBLOCK);
        c.owe(*this);
        ASSERT_TRUE(client_->open()) << c.name;
        ASSERT_NE(daemon_client::time_point::max(), client_->due) << c.name;
        // The time is passed in, so the test need not wait: one millisecond before the deadline
        // nothing may happen, and exactly at it the connection ends.
        logged([&] { client_->on_due(client_->due - std::chrono::milliseconds(1)); });
        EXPECT_TRUE(client_->open()) << c.name << ": not yet due";
        Lines log = without_source_lines(logged([&] { client_->on_due(client_->due); }));
        Lines expected;
        // The line is copied, so putting in the descriptor number leaves the table as it is. A
        // line without FD is expected unchanged.
        for (std::string line : c.logged) {
            size_t at = line.find("FD");
            expected.push_back(at == std::string::npos ? line : line.replace(at, 2, std::to_string(fd)));
        }
        EXPECT_EQ(expected, log) << c.name;
        EXPECT_EQ(connection_state::closed, client_->state) << c.name;
    }
}

}  // namespace

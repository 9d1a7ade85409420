// One daemon connection object over a socket pair: what it answers, when it
// closes, and how its tick monitors formats.
#include <sys/socket.h>
#include <unistd.h>

#include "TARNBoardInfo.h"
#include "board_table.h"
#include "boardsim/mcu_backdoor.h"
#include "daemon_client.h"
#include "framing.h"
#include "log_lines.h"
#include "sim_test.h"

using namespace __rigman_detail__;

namespace {

using Lines = std::vector<std::string>;

class DaemonClient : public SimTest {
protected:
    void SetUp() override {
        setenv("RIGMAN_SIM_TIME_SCALE", "0", 1);
        SimTest::SetUp();
        TARN_BOARD_TYPE = 0x0004E138;
        logged([] { daemon_start(); });
        int fds[2];
        ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, fds));
        peer_ = fds[1];
        client_ = daemon_client::accepted(fds[0]);
        logged([&] { client_->on_added(); });
    }
    void TearDown() override {
        if (client_->fd >= 0) {
            client_->on_remove();
            close(client_->fd);
        }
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
        EXPECT_EQ((int)(8 + payload_size), send_req(peer_, req));
        return without_source_lines(logged([&] { client_->on_read(); }));
    }
    Lines tick() {
        return without_source_lines(logged([&] { client_->on_idle(); }));
    }
    // The channels of the announcements waiting at the peer.
    std::vector<uint32_t> announced() {
        std::vector<uint32_t> channels;
        resp_t resp;
        while (waiting() && recv_resp(peer_, resp) > 0) {
            EXPECT_EQ(0x810Du, resp.h.id);
            channels.push_back(resp.u.input_format.channel);
        }
        return channels;
    }
    bool waiting() {
        char byte;
        return recv(peer_, &byte, 1, MSG_PEEK | MSG_DONTWAIT) > 0;
    }
    static void seed(int input, uint16_t width) {
        boardsim::seed_mcu_registers((uint8_t)(6 * (3 - input)), {0xD0, 0x02, (uint8_t)width, (uint8_t)(width >> 8), 50, 0});
    }

    daemon_client* client_ = nullptr;
    int peer_ = -1;
};

TEST_F(DaemonClient, StartsZeroedWithItsBaseline) {
    EXPECT_TRUE(client_->alive);
    EXPECT_EQ(0u, client_->last_req.h.id);
    ASSERT_NE(nullptr, client_->monitor);
    EXPECT_EQ(client_->fd, client_->monitor->fd);
    EXPECT_EQ(4u, client_->monitor->last.size());
    EXPECT_EQ(0, client_->hook);
}

TEST_F(DaemonClient, GoodbyeIsAnsweredThenClosedByTheObject) {
    EXPECT_TRUE(request(REQ_ID_SHUTDOWN).empty());
    resp_t resp;
    EXPECT_EQ(12, recv_resp(peer_, resp));
    EXPECT_EQ(1u, resp.h.id);
    EXPECT_EQ(0, recv_resp(peer_, resp)) << "closed after the answer";
    EXPECT_FALSE(client_->alive);
    EXPECT_EQ(-1, client_->fd);
    EXPECT_EQ(nullptr, client_->monitor) << "its state released";
    EXPECT_EQ(REQ_ID_SHUTDOWN, client_->last_req.h.id);
    EXPECT_EQ(1u, client_->last_resp.h.id);
}

TEST_F(DaemonClient, UnknownRequestIsDroppedUnanswered) {
    EXPECT_EQ(Lines{"ERROR[RIGMAN]: on_req(N): req.h.id = 0x777, unexpected value"}, request(0x777));
    EXPECT_FALSE(client_->alive);
    EXPECT_GE(client_->fd, 0) << "the sweep closes it";
    EXPECT_FALSE(waiting());
}

TEST_F(DaemonClient, EndOfStreamEndsTheConnectionQuietly) {
    close(peer_);
    peer_ = -1;
    EXPECT_TRUE(without_source_lines(logged([&] { client_->on_read(); })).empty());
    EXPECT_FALSE(client_->alive);
}

TEST_F(DaemonClient, OversizedRecordEndsTheConnection) {
    header_t h = {0x123, 4101};
    ASSERT_EQ((ssize_t)sizeof h, send(peer_, &h, sizeof h, 0));
    Lines log = without_source_lines(logged([&] { client_->on_read(); }));
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("ERROR[RIGMAN]: on_read(N): recv_req failed, err=90", log.back());
    EXPECT_FALSE(client_->alive);
}

TEST_F(DaemonClient, MonitorsWhileItsLastRequestIsTheMonitor) {
    seed(0, 1280);
    EXPECT_TRUE(tick().empty());
    EXPECT_TRUE(announced().empty()) << "not monitoring before it asks";

    EXPECT_TRUE(request(0x10D).empty());
    EXPECT_FALSE(waiting()) << "no immediate answer";
    EXPECT_EQ(0x10Du, client_->last_req.h.id);
    tick();
    EXPECT_EQ((std::vector<uint32_t>{1, 2, 3}), announced()) << "input 0 moved since the baseline";
    tick();
    EXPECT_EQ(std::vector<uint32_t>{0}, announced());

    // Another request pauses monitoring; the state survives the pause.
    request(0x123);
    resp_t resp;
    ASSERT_GT(recv_resp(peer_, resp), 0);
    seed(2, 1920);
    tick();
    tick();
    EXPECT_TRUE(announced().empty());
    request(0x10D);
    tick();
    EXPECT_TRUE(announced().empty()) << "input 2 read once since it moved";
    tick();
    EXPECT_EQ(std::vector<uint32_t>{2}, announced());
    EXPECT_TRUE(client_->alive);
}

TEST_F(DaemonClient, MonitorEndsWhenReadingOrSendingFails) {
    request(0x10D);
    boardsim::set_i2c_nak(0x64);
    Lines log = tick();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("ERROR[RIGMAN]: client_idle(N): daemon_get_formats failed", log.back());
    EXPECT_FALSE(client_->alive);
    EXPECT_FALSE(waiting()) << "nothing sent";
    EXPECT_TRUE(tick().empty()) << "a dropped connection has no tick";
    boardsim::clear_i2c_faults(0x64);

    client_->alive = true;
    shutdown(peer_, SHUT_RD);
    log = tick();
    ASSERT_FALSE(log.empty());
    EXPECT_EQ("ERROR[RIGMAN]: client_idle(N): send_resp = -1, unexpected value", log.back());
    EXPECT_FALSE(client_->alive);
}

}  // namespace

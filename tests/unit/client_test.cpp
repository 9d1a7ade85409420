/*
 * Runs one temperature request through the client against a scripted daemon and checks both sides:
 * the request ids that the daemon saw and the lines that the client logged. on_parse fills the
 * request, run_req connects, sends it and handles the answer, and joining the daemon ends the
 * exchange before its record is read. A second fixture has no daemon at all, to show the failure
 * to connect.
 */
#include <algorithm>
#include <memory>

#include "client.h"
#include "fake_daemon.h"
#include "log_lines.h"
#include "sim_test.h"
#include "tsensor.h"

using namespace __rigman_detail__;

namespace {

// The client asks for the temperature; the fake daemon plays the other side.
class Client : public SimTest {
protected:
    void SetUp() override {
        SimTest::SetUp();
        daemon_.reset(new FakeDaemon);
    }
    void TearDown() override {
        daemon_.reset();
        SimTest::TearDown();
    }
    std::vector<std::string> run() {
        req_t req{};
        resp_t resp{};
        on_tarn_tsensor_detect::on_parse(req, resp);
        auto lines = without_source_lines(logged([&] { run_req(req, resp); }));
        // seen_ is filled by the serving side, so it may be read only after this join.
        daemon_->join();
        return lines;
    }
    // Reads requests until the client hangs up, answering each with answer(id).
    void answer_with(std::function<resp_t(uint32_t id)> answer) {
        daemon_->serve([this, answer](int fd) {
            req_t req;
            while (recv_req(fd, req) > 0) {
                seen_.push_back(req.h.id);
                resp_t resp = answer(req.h.id);
                // An answer with id 0 is the script's signal to hang up without sending anything.
                if (resp.h.id == 0) break;
                send_resp(fd, resp);
            }
        });
    }
    static resp_t reply(uint32_t id, uint32_t size = 16) {
        resp_t resp{};
        resp.h = {id, size};
        return resp;
    }
    std::unique_ptr<FakeDaemon> daemon_;
    std::vector<uint32_t> seen_;
};

TEST_F(Client, PrintsTheAnswerThenSaysGoodbye) {
    answer_with([](uint32_t id) {
        // The goodbye is answered with a payload of 4 bytes, the temperature with 16.
        resp_t resp = reply(resp_id(id), id == REQ_ID_SHUTDOWN ? 4 : 16);
        resp.u.tarn_tsensor_detect.valid = 1;
        resp.u.tarn_tsensor_detect.temperature = 139;
        // Written last, because the members of u share their storage and the temperature fields
        // were filled for both ids.
        if (id == REQ_ID_SHUTDOWN) resp.u.shutdown.flags = 0;
        return resp;
    });
    auto lines = run();
    EXPECT_EQ((std::vector<uint32_t>{0x123, REQ_ID_SHUTDOWN}), seen_);
    EXPECT_NE(lines.end(), std::find(lines.begin(), lines.end(), "INFO[RIGMAN]: Temperature 139.000"));
    for (const std::string& l : lines) EXPECT_EQ(std::string::npos, l.find("ERROR")) << l;
}

TEST_F(Client, UnexpectedAnswerClosesWithoutGoodbye) {
    answer_with([](uint32_t) { return reply(0x8777); });
    auto lines = run();
    // Only the first request arrived, so after an answer with the wrong id the client sends no
    // REQ_ID_SHUTDOWN.
    EXPECT_EQ(std::vector<uint32_t>{0x123}, seen_);
    EXPECT_NE(lines.end(),
              std::find(lines.begin(), lines.end(), "ERROR[RIGMAN]: on_resp(N): resp.h.id = 0x8777, unexpected value"));
}

TEST_F(Client, DaemonClosingBeforeAnswerEndsWithGoodbyeFailure) {
    answer_with([](uint32_t) { return reply(0); });  // hangs up
    auto lines = run();
    EXPECT_EQ(std::vector<uint32_t>{0x123}, seen_);
    auto closed = std::find(lines.begin(), lines.end(), "INFO[RIGMAN]: daemon closed.");
    ASSERT_NE(lines.end(), closed);
    // The search starts at the line about the closed daemon, so the failed goodbye must come after
    // it.
    EXPECT_NE(lines.end(), std::find(closed, lines.end(),
                                     "ERROR[RIGMAN-UTILS]: disconnect_from_daemon(N): send_req(REQ_ID_SHUTDOWN) failed"));
}

class ClientWithoutDaemon : public SimTest {};

TEST_F(ClientWithoutDaemon, ReportsTheConnectFailure) {
    req_t req{};
    resp_t resp{};
    on_tarn_tsensor_detect::on_parse(req, resp);
    auto lines = without_source_lines(logged([&] { run_req(req, resp); }));
    // Error 2 is ENOENT: nothing exists at the address that the client connects to.
    EXPECT_EQ((std::vector<std::string>{"ERROR[RIGMAN-UTILS]: connect_to_daemon(N), connect failed, err=2",
                                        "DEBUG[RIGMAN-UTILS]: connect_to_daemon: fd=-1",
                                        "ERROR[RIGMAN]: run_req(N): connect_to_daemon failed, err=2"}),
              lines);
}

}  // namespace

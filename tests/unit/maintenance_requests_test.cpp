// Requests that name a file: the client puts an absolute path in the
// request's 4096-byte field, and the daemon opens it only when the field
// holds its end, within what came.
#include <unistd.h>

#include "maintenance_test.h"

using namespace __rigman_detail__;

namespace {

class MaintenanceRequests : public MaintenanceTest {};

TEST_F(MaintenanceRequests, PathWithoutEndIsRefusedUnread) {
    start();
    const struct {
        uint32_t id;
        uint32_t field;  // payload offset of the path
    } cases[] = {{0x11F, 4}, {0x10C, 0}, {0x118, 0}};
    const std::string refused =
        "ERROR[RIGMAN]: request_path(N): unexpected value, the path has no end within its field";
    for (const auto& c : cases) {
        req_t req{};
        req.h = {c.id, c.field + 4096};
        memset(req.u.raw + c.field, '/', 4096);
        Exchange r = send(req);
        EXPECT_EQ(-1, r.resp.u.flags) << std::hex << c.id;
        EXPECT_EQ(refused, r.daemon.at(0)) << std::hex << c.id;
        // The end must have come with the payload.
        req.u.raw[c.field + 20] = 0;
        req.h.payload_size = c.field + 20;
        r = send(req);
        EXPECT_EQ(-1, r.resp.u.flags) << std::hex << c.id;
        EXPECT_EQ(refused, r.daemon.at(0)) << std::hex << c.id;
        EXPECT_EQ(Lines{}, boardsim::trace_lines());
    }
}

// A relative path is joined to the client's working directory as typed, an
// absolute one goes as it is; one that does not fit the field with its end is
// refused by the client.
TEST_F(MaintenanceRequests, ParsersSendTheClientsPath) {
    char cwd[4096];
    ASSERT_TRUE(getcwd(cwd, sizeof cwd));
    const std::string here = std::string(cwd) + "/";
    const char kTooLong[] = "ERROR[RIGMAN]: on_parse(N): path too long: 4096 bytes, the request holds at most 4095";
    const std::string longest = "/" + std::string(4094, 'a');
    const std::string longest_relative(4095 - here.size(), 'b');
    const struct {
        const char* what;
        std::string typed, sent;  // sent empty: refused
    } paths[] = {
        {"relative", "x.bin", here + "x.bin"},
        {"relative, not resolved", "a/../x.bin", here + "a/../x.bin"},
        {"absolute", "/tmp/x.bin", "/tmp/x.bin"},
        {"absolute filling the field", longest, longest},
        {"relative filling the field", longest_relative, here + longest_relative},
        {"absolute a byte too long", longest + "a", ""},
        {"relative a byte too long", longest_relative + "b", ""},
    };
    const struct {
        Words option;
        uint32_t id;
        uint32_t field;  // payload offset of the path
    } requests[] = {{{"--mcu_burn_edid", "1"}, 0x11F, 4}, {{"--mcu_burn_image"}, 0x10C, 0},
                    {{"--mcu_burn_fpga_image"}, 0x118, 0}};
    for (const auto& r : requests) {
        for (const auto& p : paths) {
            Words args = r.option;
            args.push_back(p.typed);
            req_t req;
            memset(&req, 0xEE, sizeof req);
            Lines lines;
            const bool parsed = parse(args, req, &lines);
            if (p.sent.empty()) {
                EXPECT_FALSE(parsed) << r.option[0] << ": " << p.what;
                EXPECT_EQ(Lines{kTooLong}, lines) << r.option[0] << ": " << p.what;
                continue;
            }
            ASSERT_TRUE(parsed) << r.option[0] << ": " << p.what;
            EXPECT_EQ(r.id, req.h.id);
            Bytes field(p.sent.begin(), p.sent.end());
            field.resize(4096);
            const Bytes sent = payload(req);
            ASSERT_EQ(r.field + 4096, sent.size()) << r.option[0] << ": " << p.what;
            EXPECT_EQ(field, Bytes(sent.begin() + r.field, sent.end())) << r.option[0] << ": " << p.what;
        }
    }
}

}  // namespace

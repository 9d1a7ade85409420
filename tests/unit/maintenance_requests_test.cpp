// Requests that name a file: the daemon opens the path in the request's
// 4096-byte field only when the field holds its end, within what came.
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

}  // namespace

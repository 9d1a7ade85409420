// The WREN4AIO_V10 board behind the daemon's executor and tick: the
// button-backlight property only fills the LED cache, and the tick's idle
// work writes it, once.
#include "WREN4AIO_V10.h"
#include "board_command_test.h"
#include "board_table.h"

using namespace __rigman_detail__;

namespace {

const Package kWren4AioV10 = {"WREN4AIO_V10", 0x0004E13A, _wren4aio_v10_detail_::Run, _wren4aio_v10_detail_::Stop};

class Wren4AioCommands : public BoardCommandTest {};

TEST_F(Wren4AioCommands, BacklightPropertyWaitsForTheTick) {
    start(kWren4AioV10);
    for (uint32_t no_response : {0u, 1u}) {
        const uint8_t base = static_cast<uint8_t>(0x10 * (no_response + 1));
        req_t req = property(0x401, backlight(base, no_response));
        resp_t resp;
        EXPECT_TRUE(execute(req, resp).empty());
        EXPECT_EQ(no_response ? 0u : 0x8401u, resp.h.id);
        EXPECT_EQ(0, resp.u.flags);
        EXPECT_EQ(file_with(0, {}), file()) << "nothing written by the request";
        EXPECT_TRUE(boardsim::trace_lines().empty());

        logged([] { daemon_idle(); });
        EXPECT_EQ(file_with(68, backlight_slots(base)), file());
        fill();
        logged([] { daemon_idle(); });
        EXPECT_TRUE(boardsim::trace_lines().empty()) << "written once";
    }
}

}  // namespace

// The boards on which siminput sets a board input, against the packages: a
// listed board reads its input i, and only it, from the record set for input
// i; every other board with a package reads its inputs from elsewhere.
#include "TARNBoardInfo.h"
#include "board_table.h"
#include "boardsim/mcu_backdoor.h"
#include "packaged_boards.h"
#include "s_mcu.h"
#include "sim_test.h"

using namespace __rigman_detail__;

namespace {

using SeededInputs = SimTest;

// The inputs whose width the package reads as width.
std::vector<size_t> inputs_of_width(uint32_t width) {
    std::vector<TARNInputFormat> formats;
    logged([&] { EXPECT_TRUE(daemon_get_formats(formats)); });
    std::vector<size_t> found;
    for (size_t i = 0; i < formats.size(); ++i)
        if (formats[i].nWidth == width) found.push_back(i);
    return found;
}

TEST_F(SeededInputs, ListedBoardsReadEachInputFromItsRecord) {
    setenv("RIGMAN_SIM_TIME_SCALE", "0", 1);
    logged([] { s_mcu.Create(); });
    for (uint32_t code : packaged_boards()) {
        SCOPED_TRACE(::testing::Message() << "0x" << std::hex << code);
        TARN_BOARD_TYPE = code;
        const bool reads = boardsim::board_reads_seeded_inputs(code);
        if (!board_has_mcu(code)) {
            EXPECT_FALSE(reads) << "its inputs are its decoders'";
            continue;
        }
        boardsim::seed_mcu_registers(0, std::vector<uint8_t>(24, 0));
        bool each_its_own = true;
        for (unsigned input = 0; input < 4; ++input) {
            const uint16_t width = (uint16_t)(1000 + 8 * input);
            boardsim::seed_input_resolution(input, 500, width, 50, 0);
            each_its_own = each_its_own && inputs_of_width(width) == std::vector<size_t>{input};
        }
        EXPECT_EQ(reads, each_its_own);
    }
    logged([] { s_mcu.Destroy(); });
    TARN_BOARD_TYPE = 0;
}

}  // namespace

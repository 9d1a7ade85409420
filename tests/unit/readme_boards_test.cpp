// The README's board lines against the board identification and the daemon's
// board table: each listed line has a package, and every package is listed.
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "TARNBoardInfo.h"
#include "board_table.h"
#include "boardsim/backdoor.h"
#include "sim_test.h"

using namespace __rigman_detail__;

namespace {

using ReadmeBoards = SimTest;

std::string readme() {
    std::ifstream file(RIGMAN_SOURCE_DIR "/README.md");
    std::stringstream text;
    text << file.rdbuf();
    return text.str();
}

// The board and sub-board codes that "/etc/board_info" with these lines gives.
std::pair<uint32_t, uint32_t> codes_of(const std::string& lines) {
    boardsim::write_board_file("/etc/board_info", lines);
    logged([] { __tarn_boardinfo__::_init_(); });
    return {TARN_BOARD_TYPE, TARN_SUBBOARD_TYPE};
}

TEST_F(ReadmeBoards, ListsTheLinesThatHaveAPackageAndTheSubBoardLines) {
    const std::string text = readme();
    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(board lines that have a board package:\n\n((    .*\n)+))")));
    std::set<uint32_t> listed;
    std::istringstream block(m[1].str());
    for (std::string line; block >> line;) {
        uint32_t code = codes_of(line + "\n").first;
        EXPECT_TRUE(board_has_package(code)) << line << " gives 0x" << std::hex << code;
        listed.insert(code);
    }
    // Every board code lies in one of these ranges.
    const std::pair<uint32_t, uint32_t> ranges[] = {
        {0x0004E000, 0x0004F2FF}, {0x00A00000, 0x00A000FF}, {0x00C00000, 0x00C000FF}};
    for (const auto& r : ranges)
        for (uint32_t code = r.first; code <= r.second; ++code)
            if (board_has_package(code)) EXPECT_EQ(1u, listed.count(code)) << "0x" << std::hex << code << " not listed";

    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(The sub-board lines are ([A-Z0-9_]+), ([A-Z0-9_]+) and ([A-Z0-9_]+)\.)")));
    for (int i = 1; i <= 3; ++i) EXPECT_NE(0u, codes_of("WREN4AIO_V10\n" + m[i].str() + "\n").second) << m[i];
}

}  // namespace

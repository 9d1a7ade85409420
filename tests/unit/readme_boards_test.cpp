// The README's board lines against the board identification and the daemon's
// board table: each listed line has a package, and every package is listed.
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "TARNBoardInfo.h"
#include "board_table.h"
#include "boardsim/backdoor.h"
#include "boardsim/sim_root.h"
#include "packaged_boards.h"
#include "readme.h"
#include "sim_test.h"

using namespace __rigman_detail__;

namespace {

using ReadmeBoards = SimTest;

// The board and sub-board codes that "/etc/board_info" with these lines gives.
std::pair<uint32_t, uint32_t> codes_of(const std::string& lines) {
    boardsim::write_board_file("/etc/board_info", lines);
    logged([] { __tarn_boardinfo__::_init_(); });
    return {TARN_BOARD_TYPE, TARN_SUBBOARD_TYPE};
}

// The words of the indented block that follows the README's text lead.
std::set<std::string> block_after(const std::string& text, const std::string& lead) {
    std::smatch m;
    std::set<std::string> words;
    if (!std::regex_search(text, m, std::regex(lead + R"(\n\n((    .*\n)+))"))) return words;
    std::istringstream block(m[1].str());
    for (std::string w; block >> w;) words.insert(w);
    return words;
}

TEST_F(ReadmeBoards, ListsTheLinesThatHaveAPackageAndTheSubBoardLines) {
    const std::string text = readme();
    const std::set<std::string> lines = block_after(text, "board lines that have a board package:");
    ASSERT_FALSE(lines.empty());
    std::set<uint32_t> listed;
    for (const std::string& line : lines) {
        uint32_t code = codes_of(line + "\n").first;
        EXPECT_TRUE(board_has_package(code)) << line << " gives 0x" << std::hex << code;
        listed.insert(code);
    }
    for (uint32_t code : packaged_boards()) EXPECT_EQ(1u, listed.count(code)) << "0x" << std::hex << code << " not listed";

    std::smatch m;
    ASSERT_TRUE(std::regex_search(text, m, std::regex(R"(The sub-board lines are ([A-Z0-9_]+), ([A-Z0-9_]+) and ([A-Z0-9_]+)\.)")));
    for (int i = 1; i <= 3; ++i) EXPECT_NE(0u, codes_of("WREN4AIO_V10\n" + m[i].str() + "\n").second) << m[i];
}

// Every line that the identification knows is listed: with a package among
// the served lines, else among the lines without one. The lines are the names
// of the board codes and the lines that share a code ("also" in its comment).
TEST_F(ReadmeBoards, ListsEveryIdentifiedLine) {
    const std::string text = readme();
    const std::set<std::string> served = block_after(text, "board lines that have a board package:");
    const std::set<std::string> unserved = block_after(text, R"(ends \(a client then finds no daemon\):)");
    ASSERT_FALSE(unserved.empty());
    std::string header;
    ASSERT_TRUE(boardsim::read_file(RIGMAN_SOURCE_DIR "/sdk/board_codes.h", &header));
    const std::string boards = header.substr(0, header.find("namespace subboards"));
    static const std::regex constant(R"(constexpr uint32_t (\w+) = (0x[0-9A-F]+);(?:\s*// also (\w+))?)");
    int lines = 0;
    for (std::sregex_iterator it(boards.begin(), boards.end(), constant), end; it != end; ++it) {
        const uint32_t code = (uint32_t)std::stoul((*it)[2].str(), nullptr, 16);
        for (int i : {1, 3}) {
            const std::string line = (*it)[i].str();
            if (line.empty()) continue;
            ++lines;
            EXPECT_EQ(code, codes_of(line + "\n").first) << line;
            const std::set<std::string>& list = board_has_package(code) ? served : unserved;
            EXPECT_EQ(1u, list.count(line)) << line << " is not listed with the "
                                            << (board_has_package(code) ? "served" : "unserved") << " lines";
        }
    }
    EXPECT_EQ(served.size() + unserved.size(), (size_t)lines) << "a listed line that is no board's";
}

}  // namespace

/*
 * Checks how the two lines of /etc/board_info turn into the globals TARN_BOARD_TYPE and
 * TARN_SUBBOARD_TYPE. The file tests put something at that path under the simulated root, run
 * _init_() inside logged() and compare the globals, the captured log or both. The globals outlive
 * a single load, so the order of cases matters: what one load leaves behind is what the next has
 * to overwrite. The last test needs no file and drives the token matcher directly.
 */
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <regex>
#include <string>

#include "TARNBoardInfo.h"
#include "sim_test.h"

namespace {

using BoardInfo = SimTest;

// The whole text of the file, line ends included, and the two codes expected after loading it. A
// code of 0 means that nothing matched.
struct BoardCase {
    const char* file;
    uint32_t board;
    uint32_t subboard;
};

// Tokens match as prefixes, so a longer token has to win over a shorter one that begins the same
// way. WREN4SDI_V14B gives 0x0004E119, while WREN4SDI_V14C matches only as far as _V14 and gets
// 0x0004E118. Many rows differ by one suffix, so a changed order of comparison shows up here.
const BoardCase kBoardCases[] = {
    // WREN4 family; an unlisted suffix falls back to its parent's code.
    {"WREN4\n", 0x0004E104, 0},
    {"WREN4_V12\n", 0x0004E104, 0},
    {"WREN4_V11\n", 0x0004E133, 0},
    {"WREN4SDI\n", 0x0004E114, 0},
    {"WREN4SDIQL\n", 0x0004E124, 0},
    {"WREN4SDI_V11\n", 0x0004E115, 0},
    {"WREN4SDI_V12\n", 0x0004E116, 0},
    {"WREN4SDI_V13\n", 0x0004E117, 0},
    {"WREN4SDI_V14B\n", 0x0004E119, 0},
    {"WREN4SDI_V14\n", 0x0004E118, 0},
    {"WREN4SDI_V14C\n", 0x0004E118, 0},
    {"WREN4HDMI\n", 0x0004E134, 0},
    {"WREN4HDMIQL\n", 0x0004E144, 0},
    {"WREN4HDMI_V12\n", 0x0004E136, 0},
    {"WREN4HDMI_V13\n", 0x0004E137, 0},
    {"WREN4HDMI_V14\n", 0x0004E138, 0},
    {"WREN4HDMI_V15\n", 0x0004E134, 0},
    {"WREN4KOI\n", 0x0004E150, 0},
    {"WREN4KOI_V11\n", 0x0004E151, 0},
    {"WREN4KOI_V12\n", 0x0004E151, 0},
    {"WREN4KOI_V20\n", 0x0004E152, 0},
    {"WREN4AIO_V10\n", 0x0004E13A, 0},
    // AIO matched: neither WREN4's own _V11 nor its fallback applies.
    {"WREN4AIO_V11\n", 0, 0},
    {"WREN4AIO\n", 0, 0},
    // A token cut short matches nothing: WREN4 decides.
    {"WREN4HDM\n", 0x0004E104, 0},
    {"TERNA8\n", 0x0004F108, 0},
    {"TERNA8_V10\n", 0x0004F108, 0},
    {"TERNB8\n", 0x0004F208, 0},
    // WREN1 family.
    {"WREN1\n", 0x0004E101, 0},
    {"WREN1HDMI\n", 0x0004E131, 0},
    {"WREN1HDMI3\n", 0x0004E131, 0},
    {"WREN1HDMI2\n", 0, 0},
    {"WREN1HDMI2_V20\n", 0x0004E160, 0},
    {"WREN1HDMI2PLUS_V10\n", 0x0004E161, 0},
    {"WREN1HDMI2PLUS_V11\n", 0x0004E162, 0},
    {"WREN1HDMI2PLUS_V20\n", 0x0004E163, 0},
    {"WREN1HDMI2PLUS\n", 0, 0},
    {"WREN1DUNE_V10\n", 0x0004E13C, 0},
    {"WREN1DUNE_V20\n", 0x0004E13C, 0},
    {"WREN1DUNE\n", 0, 0},
    {"WREN1PEBBLE2_V10\n", 0x0004E141, 0},
    {"WREN1PEBBLE2\n", 0, 0},
    // WREN2 family.
    {"WREN2\n", 0, 0},
    {"WREN2_V10\n", 0x0004E102, 0},
    {"WREN2MINI_V10\n", 0x0004E13D, 0},
    {"WREN2MINI\n", 0, 0},
    {"WREN2AIO_V10\n", 0x00C00008, 0},
    {"WREN2AIOAIFEN_V10\n", 0x00C0000A, 0},
    {"WREN2AIOAI_V10\n", 0, 0},
    {"WREN2AIOAIFEN\n", 0, 0},
    {"WREN2AIO\n", 0, 0},
    // LYNX, OTTER, WREN8.
    {"LYNX40\n", 0x0004E135, 0},
    {"LYNX40_V14\n", 0x0004E139, 0},
    {"LYNX45_V10\n", 0x0004E170, 0},
    {"LYNX45\n", 0, 0},
    {"OTTER50_V10\n", 0x0004E180, 0},
    {"OTTER50_V12\n", 0x0004E180, 0},
    {"OTTER50_V11\n", 0, 0},
    {"WREN8\n", 0x0004E108, 0},
    {"WREN8_V11\n", 0x0004E181, 0},
    {"WREN8_V12\n", 0x0004E182, 0},
    {"WREN8TVI_V10\n", 0x0004E183, 0},
    {"WREN8TVI\n", 0, 0},
    // HERON family: anything incomplete stays 0.
    {"HERONAMBERM_V11\n", 0x00C00001, 0},
    {"HERONKOIX2_V11\n", 0x00C00008, 0},
    {"HERONAIO_V10\n", 0x00C00002, 0},
    {"HERONCETH_V10\n", 0x00C00003, 0},
    {"HERONCMZELVIO_V10\n", 0x00C00005, 0},
    {"HERONCMZELVIO_V20\n", 0x00C00006, 0},
    {"HERONCAMBERUVC_V10\n", 0x00C00009, 0},
    {"HERONE_V10\n", 0x00C00004, 0},
    {"HERONEV2_V10\n", 0x00C00007, 0},
    {"HERON\n", 0, 0},
    {"HERONAMBERM\n", 0, 0},
    {"HERONC_V10\n", 0, 0},
    // Single-board rows.
    {"BASALTA_V10\n", 0x0004E13B, 0},
    {"BASALTA\n", 0, 0},
    {"BASALTB_V11\n", 0x0004E13E, 0},
    {"CORALNDIPOES_V11\n", 0x0004E13F, 0},
    {"BASALTIO_V20\n", 0x0004E140, 0},
    {"MULTI_SDVOEGLACIER_V10\n", 0x00A00001, 0},
    {"MULTI_SDVOEGLACIER_V11\n", 0x00A00002, 0},
    {"MULTI_SDVOEGLACIER\n", 0, 0},
    {"SDVOEGLACIERX_V10\n", 0x00A00010, 0},
    // Byte-exact matching from the first character.
    {"UNKNOWN\n", 0, 0},
    {" WREN4HDMI_V12\n", 0, 0},
    {"wren4hdmi_v12\n", 0, 0},
    {"WREN4 HDMI_V12\n", 0x0004E104, 0},
    {"WREN4HDMI_V12\r\n", 0x0004E136, 0},
    {"WREN4HDMI_V12", 0x0004E136, 0},
    // Line 2: the sub-board, with its own cursor.
    {"WREN4AIO_V10\nWREN4SHOAL_V20 rev B\n", 0x0004E13A, 0x00000002},
    {"WREN4AIO_V10\nHDMI2TOMIPI\n", 0x0004E13A, 0x00000001},
    {"WREN4AIO_V10\nIMX334\r\nextra\n", 0x0004E13A, 0x00000334},
    {"WREN4AIO_V10\n IMX334\n", 0x0004E13A, 0},
    {"WREN4AIO_V10\nWREN4SHOAL\n", 0x0004E13A, 0},
    {"\nIMX334\n", 0, 0x00000334},
};

// The rows run one after another without clearing the globals between them. A row that expects 0
// therefore also shows that the previous code does not linger: WREN4AIO_V11 must give 0 straight
// after WREN4AIO_V10 has set 0x0004E13A.
TEST_F(BoardInfo, BoardAndSubBoardCodes) {
    for (const BoardCase& c : kBoardCases) {
        boardsim::write_board_file("/etc/board_info", c.file);
        logged([] { __tarn_boardinfo__::_init_(); });
        // The file text is added to the message because the loop gives no other hint of which row
        // failed.
        EXPECT_EQ(c.board, TARN_BOARD_TYPE) << c.file;
        EXPECT_EQ(c.subboard, TARN_SUBBOARD_TYPE) << c.file;
    }
}

// The number in parentheses is the length of the line without its newline: 13 for WREN4HDMI_V12
// and 11 for HDMI2TOMIPI. The whole log is compared, so an additional line or a changed order
// fails too.
TEST_F(BoardInfo, DebugLinesOfATwoLineFile) {
    boardsim::write_board_file("/etc/board_info", "WREN4HDMI_V12\nHDMI2TOMIPI\n");
    auto lines = logged([] { __tarn_boardinfo__::_init_(); });
    EXPECT_EQ((std::vector<std::string>{
                  "DEBUG[TARNBoardInfo]: BOARD TYPE = \"WREN4HDMI_V12\" (13)",
                  "DEBUG[TARNBoardInfo]: TARN_BOARD_TYPE = 0x0004E136",
                  "DEBUG[TARNBoardInfo]: SUBBOARD TYPE = \"HDMI2TOMIPI\" (11)",
                  "DEBUG[TARNBoardInfo]: TARN_SUBBOARD_TYPE = 0x00000001",
              }),
              lines);
}

TEST_F(BoardInfo, DebugLinesWithoutSubBoardOrBoard) {
    boardsim::write_board_file("/etc/board_info", "NOSUCHBOARD\n");
    EXPECT_EQ((std::vector<std::string>{
                  "DEBUG[TARNBoardInfo]: BOARD TYPE = \"NOSUCHBOARD\" (11)",
                  "DEBUG[TARNBoardInfo]: TARN_BOARD_TYPE = 0x00000000",
              }),
              logged([] { __tarn_boardinfo__::_init_(); }));

    boardsim::write_board_file("/etc/board_info", "\nnothing\n");
    EXPECT_EQ((std::vector<std::string>{
                  "DEBUG[TARNBoardInfo]: BOARD TYPE = \"\" (0)",
                  "DEBUG[TARNBoardInfo]: TARN_BOARD_TYPE = 0x00000000",
                  "DEBUG[TARNBoardInfo]: SUBBOARD TYPE = \"nothing\" (7)",
                  "DEBUG[TARNBoardInfo]: TARN_SUBBOARD_TYPE = 0x00000000",
              }),
              logged([] { __tarn_boardinfo__::_init_(); }));
}

// A file that cannot be loaded and a file without content have messages of their own, but the same
// effect on the codes.
TEST_F(BoardInfo, MissingOrEmptyFileLogsOneErrorAndClearsBothCodes) {
    const struct {
        bool present;
        const char* message;
    } cases[] = {{false, "failed to load board info"}, {true, "failed to read board type"}};
    for (const auto& c : cases) {
        // The result is ignored on purpose: the file may not exist yet. Removing it first is what
        // makes the case with present == false a missing file.
        unlink((root_ + "/etc/board_info").c_str());
        if (c.present) boardsim::write_board_file("/etc/board_info", "");
        // Both codes start non-zero, so the zeros expected below can only come from the load
        // itself.
        TARN_BOARD_TYPE = 0x0004E136;
        TARN_SUBBOARD_TYPE = 2;
        auto lines = logged([] { __tarn_boardinfo__::_init_(); });
        ASSERT_EQ(1u, lines.size()) << c.message;
        // The source line number in the message is matched as \d+, so moving code in the loader
        // does not break the test. regex_match has to cover the whole line, which also rules out
        // text after the message.
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(std::string(R"(ERROR\[TARNBoardInfo\]: LoadBoardInfo\(\d+\): )") +
                                                          c.message)))
            << lines[0];
        EXPECT_EQ(0u, TARN_BOARD_TYPE);
        EXPECT_EQ(0u, TARN_SUBBOARD_TYPE);
    }
}

// Whatever else sits at the path must be refused with the same message as a missing file, and
// without blocking or reading on endlessly.
TEST_F(BoardInfo, OnlyARegularFileIsRead) {
    const std::string path = root_ + "/etc/board_info";
    // Each make function creates one kind of object at the path and returns 0 on success, as the
    // system calls it wraps do. The lambdas capture nothing, which is what lets them convert to
    // plain function pointers.
    const struct {
        const char* kind;
        int (*make)(const char*);
    } cases[] = {
        {"FIFO", [](const char* p) { return mkfifo(p, 0644); }},  // would hold the open until a writer came
        {"directory", [](const char* p) { return mkdir(p, 0755); }},
        {"symlink to /dev/null", [](const char* p) { return symlink("/dev/null", p); }},
        {"symlink to /dev/zero", [](const char* p) { return symlink("/dev/zero", p); }},  // would never end
    };
    for (const auto& c : cases) {
        // Clears what the previous round left, a FIFO or a symlink. unlink does not remove a
        // directory, which is why the round ends with rmdir.
        unlink(path.c_str());
        ASSERT_EQ(0, c.make(path.c_str())) << c.kind;
        TARN_BOARD_TYPE = 0x0004E136;
        auto lines = logged([] { __tarn_boardinfo__::_init_(); });
        ASSERT_EQ(1u, lines.size()) << c.kind;
        EXPECT_TRUE(std::regex_match(lines[0], std::regex(R"(ERROR\[TARNBoardInfo\]: LoadBoardInfo\(\d+\): failed to load board info)")))
            << lines[0];
        EXPECT_EQ(0u, TARN_BOARD_TYPE) << c.kind;
        // Succeeds only in the directory case. For the other kinds it fails without effect, and
        // the unlink of the next round removes them.
        rmdir(path.c_str());
    }
}

// Only the first 4 KiB of the file are read: the board and sub-board lines
// within them decide, whatever follows (here up to 1 GiB, sparse).
TEST_F(BoardInfo, OnlyTheFileStartIsRead) {
    const std::string path = root_ + "/etc/board_info";
    // Exactly 4096 characters, the 13 of the name and 4083 spaces, so its newline is the first
    // byte that is not read. Cut to 4089, it leaves room for the newline and the 6 characters of
    // IMX334: 4089 + 1 + 6 = 4096. Cut to 4090, the last digit falls outside and the sub-board
    // stays 0.
    const std::string long_line = "WREN4HDMI_V12" + std::string(4096 - 13, ' ');
    const struct {
        std::string text;
        off_t size;  // the file grown to this with zeros, 0: as it is
        uint32_t board, subboard;
        int first_length;
    } cases[] = {
        {"WREN4AIO_V10\nIMX334\n", off_t(1) << 30, 0x0004E13A, 0x334, 12},
        {"WREN4AIO_V10\nIMX334", 4096, 0x0004E13A, 0x334, 12},
        // Line 2 begins at byte 4097, beyond what is read.
        {long_line + "\nIMX334\n", 0, 0x0004E136, 0, 4096},
        // Line 1 cut at 4 KiB.
        {"WREN4HDMI_V12" + std::string(5000, 'x') + "\nIMX334\n", 0, 0x0004E136, 0, 4096},
        // Line 2 whole in the last bytes read, then cut short by one.
        {long_line.substr(0, 4089) + "\nIMX334\n", 0, 0x0004E136, 0x334, 4089},
        {long_line.substr(0, 4090) + "\nIMX334\n", 0, 0x0004E136, 0, 4090},
    };
    for (const auto& c : cases) {
        boardsim::write_board_file("/etc/board_info", c.text);
        if (c.size) {
            // truncate fills the added range with zero bytes. In the 4096-byte case they follow
            // IMX334 directly, without a newline, and the token still has to match.
            ASSERT_EQ(0, truncate(path.c_str(), c.size));
        }
        auto lines = logged([] { __tarn_boardinfo__::_init_(); });
        EXPECT_EQ(c.board, TARN_BOARD_TYPE) << c.text.size();
        EXPECT_EQ(c.subboard, TARN_SUBBOARD_TYPE) << c.text.size();
        // A fatal check, because lines[0] is read next.
        ASSERT_FALSE(lines.empty());
        // The search text starts with the closing quote of the logged name, so it finds the length
        // that follows the name and not some other number.
        EXPECT_NE(std::string::npos, lines[0].find("\" (" + std::to_string(c.first_length) + ")")) << lines[0];
    }
}

// On a match the cursor moves past the token and the remaining count drops by its length;
// otherwise both stay as they were. A caller can thus try one token after another from the same
// place.
TEST(BoardInfoIsMatch, ConsumesOnlyAWholeToken) {
    char text[] = "WREN4HDMI";
    const struct {
        // The count given here limits the match, not the end of the text. With 4 remaining, WREN4
        // fails although its five letters are there, and WREN4HDMI_ needs 10 where 9 remain. The
        // empty token matches at 0 but not at -1, so a negative count matches nothing, not even
        // that.
        int remaining;
        const char* token;
        bool match;
    } cases[] = {
        {9, "WREN4", true}, {9, "WREN4HDMI", true}, {9, "WREN4HDMI_", false}, {4, "WREN4", false},
        {-1, "", false},    {0, "", true},          {9, "wren4", false},      {9, "REN4", false},
    };
    for (const auto& c : cases) {
        // Each case starts with a fresh cursor and count, since a match changes both.
        char* cursor = text;
        int remaining = c.remaining;
        int n = (int)strlen(c.token);
        EXPECT_EQ(c.match, __tarn_boardinfo__::IsMatch(&cursor, &remaining, c.token)) << c.token;
        EXPECT_EQ(c.match ? text + n : text, cursor) << c.token;
        EXPECT_EQ(c.match ? c.remaining - n : c.remaining, remaining) << c.token;
    }
}

}  // namespace

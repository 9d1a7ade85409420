#include "TARNBoardInfo.h"

#include <cstring>
#include <fstream>
#include <string>

#include "platform.h"

#define ZZ_LOG_TAG "TARNBoardInfo"
#include "log_printers.h"

uint32_t TARN_BOARD_TYPE = 0;
uint32_t TARN_SUBBOARD_TYPE = 0;

namespace __tarn_boardinfo__ {

namespace {

// One token of a tree written in pre-order: the rows deeper than a token
// that follow it are its subtree. Siblings are tried in order; the first
// that matches is consumed and only its subtree is tried after it. When no
// child of a matched token matches, its code is stored (0: nothing).
struct TokenRow {
    int depth;
    const char* token;
    uint32_t code;
};

const TokenRow kBoards[] = {
    {0, "WREN4", 0x0004E104},
    {1,   "SDI", 0x0004E114},
    {2,     "QL", 0x0004E124},
    {2,     "_V11", 0x0004E115},
    {2,     "_V12", 0x0004E116},
    {2,     "_V13", 0x0004E117},
    {2,     "_V14B", 0x0004E119},
    {2,     "_V14", 0x0004E118},
    {1,   "HDMI", 0x0004E134},
    {2,     "QL", 0x0004E144},
    {2,     "_V12", 0x0004E136},
    {2,     "_V13", 0x0004E137},
    {2,     "_V14", 0x0004E138},
    {1,   "KOI", 0x0004E150},
    {2,     "_V12", 0x0004E151},
    {2,     "_V11", 0x0004E151},
    {2,     "_V20", 0x0004E152},
    {1,   "AIO", 0},
    {2,     "_V10", 0x0004E13A},
    {1,   "_V11", 0x0004E133},
    {0, "TERNA8", 0x0004F108},
    {0, "TERNB8", 0x0004F208},
    {0, "WREN1", 0x0004E101},
    {1,   "HDMI", 0x0004E131},
    {2,     "2", 0},
    {3,       "PLUS", 0},
    {4,         "_V10", 0x0004E161},
    {4,         "_V11", 0x0004E162},
    {4,         "_V20", 0x0004E163},
    {3,       "_V20", 0x0004E160},
    {1,   "DUNE", 0},
    {2,     "_V10", 0x0004E13C},
    {2,     "_V20", 0x0004E13C},
    {1,   "PEBBLE2", 0},
    {2,     "_V10", 0x0004E141},
    {0, "WREN2", 0},
    {1,   "_V10", 0x0004E102},
    {1,   "MINI", 0},
    {2,     "_V10", 0x0004E13D},
    {1,   "AIO", 0},
    {2,     "_V10", 0x00C00008},
    {2,     "AI", 0},
    {3,       "FEN", 0},
    {4,         "_V10", 0x00C0000A},
    {0, "LYNX40", 0x0004E135},
    {1,   "_V14", 0x0004E139},
    {0, "LYNX45", 0},
    {1,   "_V10", 0x0004E170},
    {0, "OTTER50", 0},
    {1,   "_V10", 0x0004E180},
    {1,   "_V12", 0x0004E180},
    {0, "WREN8", 0x0004E108},
    {1,   "_V11", 0x0004E181},
    {1,   "_V12", 0x0004E182},
    {1,   "TVI", 0},
    {2,     "_V10", 0x0004E183},
    {0, "HERON", 0},
    {1,   "AMBERM", 0},
    {2,     "_V11", 0x00C00001},
    {1,   "KOIX2", 0},
    {2,     "_V11", 0x00C00008},
    {1,   "AIO", 0},
    {2,     "_V10", 0x00C00002},
    {1,   "C", 0},
    {2,     "ETH", 0},
    {3,       "_V10", 0x00C00003},
    {2,     "MZELVIO", 0},
    {3,       "_V10", 0x00C00005},
    {3,       "_V20", 0x00C00006},
    {2,     "AMBERUVC", 0},
    {3,       "_V10", 0x00C00009},
    {1,   "E", 0},
    {2,     "_V10", 0x00C00004},
    {2,     "V2", 0},
    {3,       "_V10", 0x00C00007},
    {0, "BASALTA", 0},
    {1,   "_V10", 0x0004E13B},
    {0, "BASALTB", 0},
    {1,   "_V11", 0x0004E13E},
    {0, "CORALNDIPOES", 0},
    {1,   "_V11", 0x0004E13F},
    {0, "BASALTIO", 0},
    {1,   "_V20", 0x0004E140},
    {0, "MULTI_SDVOEGLACIER", 0},
    {1,   "_V10", 0x00A00001},
    {1,   "_V11", 0x00A00002},
    {0, "SDVOEGLACIERX", 0},
    {1,   "_V10", 0x00A00010},
};

const TokenRow kSubBoards[] = {
    {0, "IMX334", 0x00000334},
    {0, "HDMI2TOMIPI", 0x00000001},
    {0, "WREN4SHOAL_V20", 0x00000002},
};

// Matches one level of the tree: the rows [first, last) of the given depth
// and their subtrees. True when a token of this level matched; *code is then
// what that branch stores.
bool MatchLevel(const TokenRow* first, const TokenRow* last, int depth, char** cursor, int* remaining,
                uint32_t* code) {
    for (const TokenRow* row = first; row < last && row->depth == depth;) {
        const TokenRow* subtree_end = row + 1;
        while (subtree_end < last && subtree_end->depth > depth) ++subtree_end;
        if (IsMatch(cursor, remaining, row->token)) {
            if (!MatchLevel(row + 1, subtree_end, depth + 1, cursor, remaining, code)) *code = row->code;
            return true;
        }
        row = subtree_end;
    }
    return false;
}

template <size_t N>
uint32_t Identify(const TokenRow (&table)[N], std::string& line) {
    char* cursor = &line[0];
    int remaining = (int)line.size();
    uint32_t code = 0;
    MatchLevel(table, table + N, 0, &cursor, &remaining, &code);
    return code;
}

}  // namespace

void _init_() {
    TARN_BOARD_TYPE = 0;
    TARN_SUBBOARD_TYPE = 0;
    LoadBoardInfo();
}

void _uninit_() {}

bool IsMatch(char** cursor, int* remaining, const char* token) {
    int n = (int)strlen(token);
    if (*remaining < n) return false;
    if (memcmp(*cursor, token, n) != 0) return false;
    *cursor += n;
    *remaining -= n;
    return true;
}

void LoadBoardInfo() {
    std::ifstream file(platform::path("/etc/board_info").c_str());
    if (!file.is_open()) {
        __log_print_error("%s(%d): failed to load board info", __FUNCTION__, __LINE__);
        return;
    }

    std::string line;
    if (!std::getline(file, line)) {
        __log_print_error("%s(%d): failed to read board type", __FUNCTION__, __LINE__);
        return;
    }
    __log_print_debug("BOARD TYPE = \"%s\" (%d)", line.c_str(), (int)line.size());
    TARN_BOARD_TYPE = Identify(kBoards, line);
    __log_print_debug("TARN_BOARD_TYPE = 0x%08X", TARN_BOARD_TYPE);

    if (!std::getline(file, line)) return;
    __log_print_debug("SUBBOARD TYPE = \"%s\" (%d)", line.c_str(), (int)line.size());
    TARN_SUBBOARD_TYPE = Identify(kSubBoards, line);
    __log_print_debug("TARN_SUBBOARD_TYPE = 0x%08X", TARN_SUBBOARD_TYPE);
}

}  // namespace __tarn_boardinfo__

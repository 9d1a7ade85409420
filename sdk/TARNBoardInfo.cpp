#include "TARNBoardInfo.h"

#include <cstring>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "board_codes.h"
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
// The token is held in the row, not pointed to: a table without pointers
// needs no relocation when each process starts.
struct TokenRow {
    int depth;
    char token[20];
    uint32_t code;
};

const TokenRow kBoards[] = {
    {0, "WREN4", boards::WREN4},
    {1,   "SDI", boards::WREN4SDI},
    {2,     "QL", boards::WREN4SDIQL},
    {2,     "_V11", boards::WREN4SDI_V11},
    {2,     "_V12", boards::WREN4SDI_V12},
    {2,     "_V13", boards::WREN4SDI_V13},
    {2,     "_V14B", boards::WREN4SDI_V14B},
    {2,     "_V14", boards::WREN4SDI_V14},
    {1,   "HDMI", boards::WREN4HDMI},
    {2,     "QL", boards::WREN4HDMIQL},
    {2,     "_V12", boards::WREN4HDMI_V12},
    {2,     "_V13", boards::WREN4HDMI_V13},
    {2,     "_V14", boards::WREN4HDMI_V14},
    {1,   "KOI", boards::WREN4KOI},
    {2,     "_V12", boards::WREN4KOI_V12},
    {2,     "_V11", boards::WREN4KOI_V12},
    {2,     "_V20", boards::WREN4KOI_V20},
    {1,   "AIO", 0},
    {2,     "_V10", boards::WREN4AIO_V10},
    {1,   "_V11", boards::WREN4_V11},
    {0, "TERNA8", boards::TERNA8},
    {0, "TERNB8", boards::TERNB8},
    {0, "WREN1", boards::WREN1},
    {1,   "HDMI", boards::WREN1HDMI},
    {2,     "2", 0},
    {3,       "PLUS", 0},
    {4,         "_V10", boards::WREN1HDMI2PLUS_V10},
    {4,         "_V11", boards::WREN1HDMI2PLUS_V11},
    {4,         "_V20", boards::WREN1HDMI2PLUS_V20},
    {3,       "_V20", boards::WREN1HDMI2_V20},
    {1,   "DUNE", 0},
    {2,     "_V10", boards::WREN1DUNE_V10},
    {2,     "_V20", boards::WREN1DUNE_V10},
    {1,   "PEBBLE2", 0},
    {2,     "_V10", boards::WREN1PEBBLE2_V10},
    {0, "WREN2", 0},
    {1,   "_V10", boards::WREN2_V10},
    {1,   "MINI", 0},
    {2,     "_V10", boards::WREN2MINI_V10},
    {1,   "AIO", 0},
    {2,     "_V10", boards::WREN2AIO_V10},
    {2,     "AI", 0},
    {3,       "FEN", 0},
    {4,         "_V10", boards::WREN2AIOAIFEN_V10},
    {0, "LYNX40", boards::LYNX40},
    {1,   "_V14", boards::LYNX40_V14},
    {0, "LYNX45", 0},
    {1,   "_V10", boards::LYNX45_V10},
    {0, "OTTER50", 0},
    {1,   "_V10", boards::OTTER50_V10},
    {1,   "_V12", boards::OTTER50_V10},
    {0, "WREN8", boards::WREN8},
    {1,   "_V11", boards::WREN8_V11},
    {1,   "_V12", boards::WREN8_V12},
    {1,   "TVI", 0},
    {2,     "_V10", boards::WREN8TVI_V10},
    {0, "HERON", 0},
    {1,   "AMBERM", 0},
    {2,     "_V11", boards::HERONAMBERM_V11},
    {1,   "KOIX2", 0},
    {2,     "_V11", boards::WREN2AIO_V10},
    {1,   "AIO", 0},
    {2,     "_V10", boards::HERONAIO_V10},
    {1,   "C", 0},
    {2,     "ETH", 0},
    {3,       "_V10", boards::HERONCETH_V10},
    {2,     "MZELVIO", 0},
    {3,       "_V10", boards::HERONCMZELVIO_V10},
    {3,       "_V20", boards::HERONCMZELVIO_V20},
    {2,     "AMBERUVC", 0},
    {3,       "_V10", boards::HERONCAMBERUVC_V10},
    {1,   "E", 0},
    {2,     "_V10", boards::HERONE_V10},
    {2,     "V2", 0},
    {3,       "_V10", boards::HERONEV2_V10},
    {0, "BASALTA", 0},
    {1,   "_V10", boards::BASALTA_V10},
    {0, "BASALTB", 0},
    {1,   "_V11", boards::BASALTB_V11},
    {0, "CORALNDIPOES", 0},
    {1,   "_V11", boards::CORALNDIPOES_V11},
    {0, "BASALTIO", 0},
    {1,   "_V20", boards::BASALTIO_V20},
    {0, "MULTI_SDVOEGLACIER", 0},
    {1,   "_V10", boards::MULTI_SDVOEGLACIER_V10},
    {1,   "_V11", boards::MULTI_SDVOEGLACIER_V11},
    {0, "SDVOEGLACIERX", 0},
    {1,   "_V10", boards::SDVOEGLACIERX_V10},
};

const TokenRow kSubBoards[] = {
    {0, "IMX334", subboards::IMX334},
    {0, "HDMI2TOMIPI", subboards::HDMI2TOMIPI},
    {0, "WREN4SHOAL_V20", subboards::WREN4SHOAL_V20},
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
uint32_t Identify(const TokenRow (&table)[N], char* line, int length) {
    char* cursor = line;
    int remaining = length;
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

namespace {

// Board lines are short: what lies beyond this much of the file is ignored,
// so a huge or growing file costs no more than a small one.
const size_t kPrefix = 4096;

// At most kPrefix bytes from the start of a regular file, opened without
// waiting (a FIFO or a device there would hold the open or the read); -1 for
// anything else.
ssize_t read_regular_prefix(const std::string& path, char* buf) {
    int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) return -1;
    struct stat st;
    ssize_t got = -1;
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        ssize_t n = 0;
        got = 0;
        while ((size_t)got < kPrefix && (n = read(fd, buf + got, kPrefix - (size_t)got)) > 0) got += n;
        if (n < 0) got = -1;
    }
    close(fd);
    return got;
}

// The line that starts at text, up to '\n' or end, ended in place with a
// NUL; its length. *next is where the following line starts.
int TakeLine(char* text, char* end, char** next) {
    char* stop = (char*)memchr(text, '\n', (size_t)(end - text));
    if (!stop) stop = end;
    *stop = '\0';
    *next = stop < end ? stop + 1 : end;
    return (int)(stop - text);
}

}  // namespace

void LoadBoardInfo() {
    char text[kPrefix + 1];  // room for the last line's NUL
    ssize_t size = read_regular_prefix(platform::path("/etc/board_info"), text);
    if (size < 0) {
        __log_print_error("%s(%d): failed to load board info", __FUNCTION__, __LINE__);
        return;
    }
    char* const end = text + size;
    // A line exists where at least one byte is left, as for std::getline.
    char* line = text;
    if (line == end) {
        __log_print_error("%s(%d): failed to read board type", __FUNCTION__, __LINE__);
        return;
    }
    char* next;
    int length = TakeLine(line, end, &next);
    __log_print_debug("BOARD TYPE = \"%s\" (%d)", line, length);
    TARN_BOARD_TYPE = Identify(kBoards, line, length);
    __log_print_debug("TARN_BOARD_TYPE = 0x%08X", TARN_BOARD_TYPE);

    line = next;
    if (line == end) return;
    length = TakeLine(line, end, &next);
    __log_print_debug("SUBBOARD TYPE = \"%s\" (%d)", line, length);
    TARN_SUBBOARD_TYPE = Identify(kSubBoards, line, length);
    __log_print_debug("TARN_SUBBOARD_TYPE = 0x%08X", TARN_SUBBOARD_TYPE);
}

}  // namespace __tarn_boardinfo__

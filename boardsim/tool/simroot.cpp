// simroot DIR BOARD [SUBBOARD]: makes a simulated root for a board line and
// an optional sub-board line, fitted as that board leaves the factory: the
// board's EDID memories, each with a plausible EDID of its own. DIR is taken
// or refused as every program takes RIGMAN_SIM_ROOT, and must not exist yet,
// or be empty (an existing root is never altered).
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "TARNBoardInfo.h"
#include "boardsim/board_fitting.h"
#include "boardsim/sim_root.h"

extern int TARN_LOG_LEVEL;

int main(int argc, char** argv) {
    if (argc < 3 || argc > 4) {
        fprintf(stderr, "usage: %s DIR BOARD [SUBBOARD]\n", argv[0]);
        return 2;
    }
    std::string dir;
    if (!boardsim::root_fits(argv[0], argv[1], &dir)) return 1;
    std::error_code ec;
    if (std::filesystem::exists(dir, ec) && !std::filesystem::is_empty(dir, ec)) {
        fprintf(stderr, "%s: %s exists already; it is left as it is\n", argv[0], dir.c_str());
        return 1;
    }
    std::string lines = std::string(argv[2]) + "\n" + (argc == 4 ? std::string(argv[3]) + "\n" : "");
    setenv("RIGMAN_SIM_ROOT", dir.c_str(), 1);
    boardsim::reload_root();
    // The board's code, as the programs read it from the root's lines.
    int count = -1;
    if (boardsim::lay_out_root(dir, lines)) {
        TARN_LOG_LEVEL = 9;  // quiet
        __tarn_boardinfo__::_init_();
        count = boardsim::fit_board(dir, lines, TARN_BOARD_TYPE);
    }
    if (count < 0) {
        fprintf(stderr, "%s: cannot make %s\n", argv[0], dir.c_str());
        return 1;
    }
    printf("%s: board 0x%08X, %d EDID memories\n", dir.c_str(), TARN_BOARD_TYPE, count);
    return 0;
}

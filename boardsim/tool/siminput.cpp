// siminput INPUT LINES WIDTH RATE FLAGS: sets what the simulated MCU reports
// of a board input (0 to 3) on the root RIGMAN_SIM_ROOT, else the build's
// default, taken or refused as every program takes it: lines per field,
// width, rate, flags (bit 0 interlaced, bit 1 rate x 1000/1001); all zero is
// no signal. A running daemon sees it at its next poll. A root without a
// board file, a board that reads its inputs from elsewhere, and a root that
// cannot hold the simulated board's state are refused and left as they are;
// the refusal prints the root or the board line with control bytes as \xNN.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "TARNBoardInfo.h"
#include "boardsim/mcu_backdoor.h"
#include "boardsim/mcu_model.h"
#include "boardsim/sim_root.h"
#include "printable_text.h"

extern int TARN_LOG_LEVEL;

namespace {

// A number from 0 to max, or -1.
long number(const char* text, long max) {
    char* end;
    long v = strtol(text, &end, 0);
    return (*text && !*end && v >= 0 && v <= max) ? v : -1;
}

}  // namespace

int main(int argc, char** argv) {
    const long kMax[] = {3, 0xFFFF, 0xFFFF, 0xFF, 0xFF};
    long v[5];
    bool ok = argc == 6;
    for (int i = 0; ok && i < 5; ++i) ok = (v[i] = number(argv[i + 1], kMax[i])) >= 0;
    if (!ok) {
        fprintf(stderr, "usage: %s INPUT(0-3) LINES WIDTH RATE FLAGS\n", argv[0]);
        return 2;
    }
    if (!boardsim::root_fits(argv[0], boardsim::root_name())) return 1;
    std::string lines;
    if (!boardsim::read_file(boardsim::host_path("/etc/board_info"), &lines)) {
        fprintf(stderr, "%s: the root %s has no board file (/etc/board_info)\n", argv[0],
                ZzUtils::printable(boardsim::root().c_str()).c_str());
        return 1;
    }
    // The root's board, as the programs read it from its lines.
    TARN_LOG_LEVEL = 9;  // quiet
    __tarn_boardinfo__::_init_();
    if (!boardsim::board_reads_seeded_inputs(TARN_BOARD_TYPE)) {
        fprintf(stderr, "%s: the board %s does not read its inputs where siminput sets them\n", argv[0],
                ZzUtils::printable(lines.substr(0, lines.find('\n')).c_str()).c_str());
        return 1;
    }
    // The MCU's register file, which holds the inputs: a root that cannot hold
    // it (its sim/ a plain file, say) is refused here, before the model, which
    // has no board without it, gives up.
    if (!boardsim::map_state(boardsim::kMcuRegistersState, boardsim::kMcuRegistersSize)) {
        const int error = errno;
        fprintf(stderr, "%s: the root %s cannot hold the simulated board's state: %s: %s\n", argv[0],
                ZzUtils::printable(boardsim::root().c_str()).c_str(),
                ZzUtils::printable(boardsim::state_path(boardsim::kMcuRegistersState).c_str()).c_str(), strerror(error));
        return 1;
    }
    boardsim::seed_input_resolution((unsigned)v[0], (uint16_t)v[1], (uint16_t)v[2], (uint8_t)v[3], (uint8_t)v[4]);
    return 0;
}

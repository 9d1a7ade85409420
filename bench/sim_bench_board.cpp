// The simulated board under a benchmark: a fresh root whose sleeps are
// recorded but not slept, removed at the end.
#include <cstdlib>

#include "bench_board.h"
#include "boardsim/backdoor.h"

namespace bench_board {

void open() {
    setenv("RIGMAN_SIM_TIME_SCALE", "0", 1);
    boardsim::make_root();
}

void between_runs() { boardsim::clear_trace(); }

void close() { boardsim::remove_made_roots(); }

}  // namespace bench_board

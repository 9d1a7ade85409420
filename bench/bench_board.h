// The board under a benchmark: the simulated one (sim_bench_board.cpp) or an
// ideal controller (ideal_controller.cpp); the benchmark is linked with one.
#pragma once

namespace bench_board {

void open();
// Between two timed runs: keeps what the board records from growing.
void between_runs();
void close();

}  // namespace bench_board

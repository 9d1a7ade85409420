// CPU cost per bus transfer of one 104-byte MCU register-file write (eight
// transfers), built twice: against the simulated board (mcu_write_bench: the
// driver and the simulator under it, sleeps recorded but not slept), and
// against an ideal controller that costs nothing (mcu_write_driver_bench: the
// driver's own code). bench/transfer_cost runs both side by side.
#include <benchmark/benchmark.h>

#include "HI3531ASOC_MCU.h"
#include "bench_board.h"

extern int TARN_LOG_LEVEL;

namespace {

const int kBlock = 104;                    // thirteen 8-byte LED records
const int kTransfers = (kBlock + 13) / 14;  // 14 data bytes per transfer

void RegisterFileWrite(benchmark::State& state) {
    bench_board::open();
    TARN_LOG_LEVEL = 9;
    HI3531ASOC_MCU mcu;
    mcu.Create();
    unsigned char block[kBlock] = {};
    for (auto _ : state) {
        if (!mcu.Write(0x64, 0, block, kBlock)) state.SkipWithError("write failed");
        state.PauseTiming();
        bench_board::between_runs();
        state.ResumeTiming();
    }
    mcu.Destroy();
    bench_board::close();
    state.counters["cpu_per_transfer"] = benchmark::Counter(
        (double)kTransfers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(RegisterFileWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

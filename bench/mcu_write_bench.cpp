// The MCU driver's own cost per bus transfer: one 104-byte register-file
// write (eight transfers) on a fresh simulated board whose sleeps are
// recorded but not slept, so the settle sleeps do not hide the overhead of
// the driver (and of the simulated controller under it).
#include <benchmark/benchmark.h>

#include <cstdlib>

#include "HI3531ASOC_MCU.h"
#include "boardsim/backdoor.h"

extern int TARN_LOG_LEVEL;

namespace {

const int kBlock = 104;                    // thirteen 8-byte LED records
const int kTransfers = (kBlock + 13) / 14;  // 14 data bytes per transfer

void RegisterFileWrite(benchmark::State& state) {
    setenv("RIGMAN_SIM_TIME_SCALE", "0", 1);
    boardsim::make_root();
    TARN_LOG_LEVEL = 9;
    HI3531ASOC_MCU mcu;
    mcu.Create();
    unsigned char block[kBlock] = {};
    for (auto _ : state) {
        if (!mcu.Write(0x64, 0, block, kBlock)) state.SkipWithError("write failed");
        state.PauseTiming();
        boardsim::clear_trace();  // keep the trace file from growing without bound
        state.ResumeTiming();
    }
    mcu.Destroy();
    state.counters["cpu_per_transfer"] = benchmark::Counter(
        (double)kTransfers, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

BENCHMARK(RegisterFileWrite)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();

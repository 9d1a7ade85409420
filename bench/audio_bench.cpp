// Mixing, scaling and loudness of one second of 48 kHz stereo 16-bit
// samples (96000 samples), on the vector unit's loops and on the portable
// loops, and at the end the ratio of the two for each.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "audio_kernels.h"

namespace {

namespace za = __zz_audio__;

const int kSamples = 48000 * 2;

// The fixed seed gives the vector and the portable loops the same samples to work on. The range
// takes in both 16-bit extremes, -32768 and 32767.
struct Second {
    std::vector<short> a, b;
    Second() : a(kSamples), b(kSamples) {
        std::mt19937 rng(48000);
        std::uniform_int_distribution<int> d(-32768, 32767);
        for (int i = 0; i < kSamples; ++i) a[i] = (short)d(rng), b[i] = (short)d(rng);
    }
};

// Built on the first call, then shared. It is const, so Mix copies b to get a destination it may
// write to.
const Second& second() {
    static Second s;
    return s;
}

const za::Kernels& kernels(const benchmark::State& state) {
    return state.range(0) ? za::vector_kernels() : za::portable_kernels();
}

void Mix(benchmark::State& state) {
    std::vector<short> dst = second().b;
    // The destination is not reset between iterations: each call gets the buffer as the one before
    // left it, so no copying is timed.
    for (auto _ : state) {
        za::mix(kernels(state), second().a.data(), dst.data(), kSamples);
        benchmark::DoNotOptimize(dst.data());
    }
}

void Scale(benchmark::State& state) {
    std::vector<short> dst(kSamples);
    for (auto _ : state) {
        za::scale(kernels(state), second().a.data(), dst.data(), kSamples, 23);
        benchmark::DoNotOptimize(dst.data());
    }
}

void Loudness(benchmark::State& state) {
    for (auto _ : state) benchmark::DoNotOptimize(za::volume_16s(kernels(state), second().a.data(), kSamples));
}

// Argument 1: the vector unit, 0: portable.
BENCHMARK(Mix)->ArgName("vector")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(Scale)->ArgName("vector")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);
BENCHMARK(Loudness)->ArgName("vector")->Arg(1)->Arg(0)->Unit(benchmark::kMicrosecond);

// The console report, then portable time / vector time per loop.
class RatioReporter : public benchmark::ConsoleReporter {
public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            // A name such as Mix/vector:1 is split at its first slash and its time kept under
            // "Mix", then "vector:1". Finalize looks the times up by exactly these argument
            // strings, so ArgName and the values in Arg must stay in step with it.
            std::string name = r.benchmark_name();
            size_t slash = name.find('/');
            times_[name.substr(0, slash)][name.substr(slash + 1)] = r.GetAdjustedCPUTime();
        }
    }
    void Finalize() override {
        ConsoleReporter::Finalize();
        for (auto& kv : times_) {
            // A run left out by a filter reads as 0 here, because operator[] inserts a zero. The
            // test on vec then keeps the division from being by zero. With 48 us portable and 12
            // us vector the line shows 4.00.
            double vec = kv.second["vector:1"], portable = kv.second["vector:0"];
            if (vec > 0) printf("%-9s portable / vector = %.2f\n", kv.first.c_str(), portable / vec);
        }
    }

private:
    std::map<std::string, std::map<std::string, double>> times_;
};

}  // namespace

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    RatioReporter reporter;
    // Passing the reporter here makes it take the place of the library's default console output.
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    return 0;
}

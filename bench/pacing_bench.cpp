// What each pacing does to one driven lab figure when frames are slow: 20
// simulated seconds on a hand-driven clock with frames of 17 to 90 ms, under
// measured pacing (one step of the frame's length) and fixed pacing (steps
// of 1/60 s), for six figures.
//
//   pacing_bench --benchmark_filter='frame_ms:90/'
//
// Arguments: frame milliseconds / pacing (0 measured, 1 fixed) / generator
// state the figure is drawn from. Counters: the largest gap between the two
// ends of any hinge, the lowest segment centre while over the slab (its top
// is at -2.5), and whether the figure walked off an edge. The time is what
// the 20 seconds cost.

#include <benchmark/benchmark.h>

#include <cstdint>

#include "support/driven_figure.h"

namespace gaitlab {
namespace {

void BM_DrivenFigureAtSlowFrames(benchmark::State& state) {
    const int frameMs = static_cast<int>(state.range(0));
    const StepPacing pacing = state.range(1) == 1 ? StepPacing::Fixed : StepPacing::Measured;
    const auto seed = static_cast<std::uint32_t>(state.range(2));
    testing::Soundness seen;
    for (auto _ : state) seen = testing::runDriven(pacing, seed, frameMs);
    state.counters["anchorGap"] = seen.anchorGap;
    state.counters["lowest"] = seen.lowest;
    state.counters["walkedOff"] = seen.walkedOff;
}
BENCHMARK(BM_DrivenFigureAtSlowFrames)
    ->ArgNames({"frame_ms", "fixed", "seed"})
    ->ArgsProduct({{17, 33, 50, 90}, {0, 1}, {1, 2, 3, 4, 5, 6}})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gaitlab

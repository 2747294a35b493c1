// One lab idle cycle without drawing or the timer: every humanoid's control
// step, then one collision pass and one world step of 1/60 s.

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <cmath>
#include <optional>

#include "app/lab/lab_scene.h"

namespace gaitlab {
namespace {

constexpr double kStep = 1.0 / 60;
// Limp, past the drop and the spawn push, so that timing starts with the
// figures lying on the slab; driven from the spawn on, many fling each
// other off the slab before they ever lie on it.
constexpr int kSettleCycles = 3 * 60;
// Every count times the same five simulated seconds after settling, so that
// the figures are compared in the same phase of their flailing.
constexpr int kTimedCycles = 5 * 60;

// Figures still over the slab; those that walked off fall free and no longer
// touch anything, which makes them cheap.
int onSlab(const LabScene& scene) {
    int n = 0;
    for (const auto& figure : scene.getHumanoids()) {
        const dReal* at = dBodyGetPosition(figure->getBody());
        n += std::fabs(at[0]) <= 15 && std::fabs(at[2]) <= 15 && at[1] > -3.5;
    }
    return n;
}

void BM_LabIdleCycle(benchmark::State& state) {
    // The lab's scene without a clock, with figures spawned as `h` spawns them.
    LabScene scene(std::nullopt);
    for (int i = 0; i < state.range(0); ++i) scene.spawnHumanoid();
    for (int i = 0; i < kSettleCycles; ++i) scene.world().stepBy(kStep);
    state.counters["onSlabBefore"] = onSlab(scene);
    for (auto _ : state) scene.stepFixed(kStep);
    state.counters["onSlabAfter"] = onSlab(scene);
}
BENCHMARK(BM_LabIdleCycle)
    ->Arg(1)
    ->Arg(10)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Iterations(kTimedCycles)
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gaitlab

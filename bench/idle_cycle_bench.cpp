// One lab idle cycle without drawing or the timer: every humanoid's control
// step, then one collision pass and one world step of 1/60 s; for crowds of
// 1 to 1000 figures in each collision space and with 1 or 2 step threads.
//
//   idle_cycle_bench --benchmark_filter='BM_LabIdleCycle/500/'
//
// Arguments: figures / space (0 simple, 1 hash, 2 sap) / step threads.

#include <benchmark/benchmark.h>
#include <ode/ode.h>

#include <chrono>
#include <optional>

#include "bench/crowd_setup.h"

namespace gaitlab {
namespace {

// A crowd cycles through two simulated seconds while timed.
constexpr int kTimedCycles = 2 * 60;

constexpr SpaceKind kSpaces[] = {SpaceKind::Simple, SpaceKind::Hash, SpaceKind::SweepAndPrune};

WorldSettings crowdWorld(const benchmark::State& state) {
    WorldSettings world = labProgram().world;
    world.space = kSpaces[state.range(1)];
    world.stepThreads = static_cast<int>(state.range(2));
    return world;
}

// Drops the crowd, times its cycles, and counts the figures over the slab
// before and after and those pushed through it.
void timeCrowd(benchmark::State& state, LabScene& scene, int figures) {
    ThroughCount through;
    dropCrowd(scene, figures, &through);
    state.counters["overSlabBefore"] = countPlaced(scene, SlabPlace::Over);
    for (auto _ : state) {
        scene.stepFixed(kCycleSeconds);
        through.watch(scene);
    }
    state.counters["overSlabAfter"] = countPlaced(scene, SlabPlace::Over);
    state.counters["through"] = through.through();
}

void BM_LabIdleCycle(benchmark::State& state) {
    LabScene scene(std::nullopt, crowdWorld(state));
    timeCrowd(state, scene, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_LabIdleCycle)
    ->ArgNames({"figures", "space", "threads"})
    ->ArgsProduct({{1, 10, 100, 200, 500, 1000}, {0, 1, 2}, {1, 2}})
    ->Iterations(kTimedCycles)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The sweep-and-prune crowd on the thin slab and on the deep one
// (--slab deep): what the deep slab costs a cycle, and the figures pushed
// through the slab from the first drop to the end of the timed cycles.
void BM_LabIdleCycleSlab(benchmark::State& state) {
    WorldSettings world = labProgram().world;
    world.space = SpaceKind::SweepAndPrune;
    const SlabKind slab = state.range(1) ? SlabKind::Deep : SlabKind::Thin;
    LabScene scene(std::nullopt, world, LabFigures{}, slab);
    timeCrowd(state, scene, static_cast<int>(state.range(0)));
}
BENCHMARK(BM_LabIdleCycleSlab)
    ->ArgNames({"figures", "deep"})
    ->ArgsProduct({{100, 200, 500, 1000}, {0, 1}})
    ->Iterations(kTimedCycles)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

// The same cycle taken apart: milliseconds per cycle in the figures' control
// steps, the collision pass and the world step (the solver).
void BM_LabCyclePhases(benchmark::State& state) {
    using Clock = std::chrono::steady_clock;
    LabScene scene(std::nullopt, crowdWorld(state));
    dropCrowd(scene, static_cast<int>(state.range(0)));
    SimWorld& world = scene.world();
    double control = 0, collide = 0, step = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        for (const auto& figure : scene.getHumanoids()) figure->controlStep();
        const auto t1 = Clock::now();
        world.collide();
        const auto t2 = Clock::now();
        dWorldQuickStep(world.getWorld(), kCycleSeconds);
        dJointGroupEmpty(world.getContactGroup());
        const auto t3 = Clock::now();
        control += std::chrono::duration<double, std::milli>(t1 - t0).count();
        collide += std::chrono::duration<double, std::milli>(t2 - t1).count();
        step += std::chrono::duration<double, std::milli>(t3 - t2).count();
    }
    const double cycles = static_cast<double>(state.iterations());
    state.counters["controlMs"] = control / cycles;
    state.counters["collideMs"] = collide / cycles;
    state.counters["stepMs"] = step / cycles;
}
BENCHMARK(BM_LabCyclePhases)
    ->ArgNames({"figures", "space", "threads"})
    ->ArgsProduct({{100, 500, 1000}, {0, 1, 2}, {1, 2}})
    ->Iterations(kTimedCycles)
    ->UseRealTime()
    ->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gaitlab

// Building a figure from its definition: the segments, joints and motors of
// one sound body made and destroyed in a world of its own, as every episode
// does once.

#include <benchmark/benchmark.h>

#include "episode/bodies.h"
#include "humanoid/humanoid.h"
#include "physics/sim_world.h"

namespace gaitlab {
namespace {

void BM_BuildSoundFigure(benchmark::State& state) {
    const EvolutionBody body =
        evolutionBody(Body::Sound, ControlMode::Target, NetKind::Lab, Sensing::Balance);
    SimWorld world(body.program.world);
    const Placement placement{{0.25, kGroundHeight + 5.72, -0.25}, {0, 0, 0}};
    for (auto _ : state) {
        Humanoid figure(world, body.program, placement, nullptr);
        benchmark::DoNotOptimize(figure.getBody());
    }
}
BENCHMARK(BM_BuildSoundFigure);

}  // namespace
}  // namespace gaitlab

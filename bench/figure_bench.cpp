// Building a figure from its definition: the segments, joints and motors of
// one sound body made and destroyed in a world of its own, as every episode
// does once; and reading the body file, which a program does once.

#include <benchmark/benchmark.h>

#include <string>

#include "episode/bodies.h"
#include "humanoid/body_file.h"
#include "humanoid/body_library.h"
#include "humanoid/humanoid.h"
#include "physics/sim_world.h"

namespace gaitlab {
namespace {

void BM_BuildSoundFigure(benchmark::State& state) {
    const std::shared_ptr<const BodyDefinition> body = builtInBody("sound");
    SimWorld world(episodeWorld(*body));
    const Placement placement{{0.25, kGroundHeight + body->originAboveGround(), -0.25}, {0, 0, 0}};
    for (auto _ : state) {
        Humanoid figure(world, body, placement, nullptr);
        benchmark::DoNotOptimize(figure.getBody());
    }
}
BENCHMARK(BM_BuildSoundFigure);

void BM_ReadSoundBody(benchmark::State& state) {
    std::string text;
    for (const EmbeddedBody& body : embeddedBodies()) {
        if (std::string(body.name) == "sound") text = std::string(body.text);
    }
    for (auto _ : state) benchmark::DoNotOptimize(parseBody(text, "sound.json").hash);
}
BENCHMARK(BM_ReadSoundBody)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace gaitlab

// Building a figure from its definition: the segments, joints and motors of
// one sound body made and destroyed in a world of its own, as every episode
// does once; and reading and checking a body file, which a program does
// once: the built-in bodies, and chains of segments up to past the bound.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

#include "episode/bodies.h"
#include "humanoid/body_file.h"
#include "humanoid/body_library.h"
#include "humanoid/humanoid.h"
#include "physics/sim_world.h"
#include "support/chain_body.h"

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

std::string builtInText(const std::string& name) {
    for (const EmbeddedBody& body : embeddedBodies()) {
        if (name == body.name) return std::string(body.text);
    }
    return "";
}

void BM_ReadSoundBody(benchmark::State& state) {
    const std::string text = builtInText("sound");
    for (auto _ : state) benchmark::DoNotOptimize(parseBody(text, "sound.json").hash);
}
BENCHMARK(BM_ReadSoundBody)->Unit(benchmark::kMicrosecond);

void BM_ReadWalkerBody(benchmark::State& state) {
    const std::string text = builtInText("walker");
    for (auto _ : state) benchmark::DoNotOptimize(parseBody(text, "walker.json").hash);
}
BENCHMARK(BM_ReadWalkerBody)->Unit(benchmark::kMicrosecond);

// A chain of N segments as a person writes a file (indented), read or,
// past the bound on segments, refused: the check costs about the same per
// byte however long the body, and 10,000 segments (9.5 MB) cost what their
// JSON costs to parse.
void BM_ReadChainBody(benchmark::State& state) {
    const std::string text = testing::chainBody(static_cast<int>(state.range(0)));
    bool read = false;
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(parseBody(text, "chain.json").hash);
            read = true;
        } catch (const BodyFileError&) {
            read = false;
        }
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
    state.SetLabel(read ? "read" : "refused");
}
BENCHMARK(BM_ReadChainBody)->Arg(50)->Arg(500)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gaitlab

// Episode throughput of the evolution tool: simulated seconds per wall
// second for one figure on one core, and a generation's episodes through the
// forked pool with one and two workers.

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "episode/episode.h"
#include "evolve/episode_job.h"
#include "runner/worker_pool.h"
#include "walk_champion.h"
#include "walker_champion.h"

namespace gaitlab {
namespace {

// A silent network under target control holds the sound body and the walker
// standing, so every episode runs its full length and the cost is the physics
// of a figure on its feet.
EpisodeSettings standingEpisode(ControlMode control, const char* body) {
    EpisodeSettings settings;
    settings.body = chooseBody(body);
    settings.control = control;
    settings.rigid = control == ControlMode::Torque;  // a limp figure would fall at once
    settings.seconds = 20;
    return settings;
}

// Runs one episode per iteration, each on another start, and reports how many
// times faster than real time they ran.
void runEpisodes(benchmark::State& state, const EpisodeSettings& settings,
                 const std::vector<float>& weights) {
    double simulated = 0, travelled = 0;
    long long start = 0;
    for (auto _ : state) {
        const EpisodeResult result = runEpisode(settings, weights, StartKey{1, 0, start++});
        simulated += result.seconds;
        travelled += result.displacement;
        benchmark::DoNotOptimize(result.fitness);
    }
    // Simulated seconds per wall second: how many times faster than real time.
    state.counters["sim_s_per_s"] = benchmark::Counter(simulated, benchmark::Counter::kIsRate);
    // What the episodes were: a stand travels about nothing, a walk does not.
    state.counters["seconds"] = benchmark::Counter(simulated, benchmark::Counter::kAvgIterations);
    state.counters["units"] = benchmark::Counter(travelled, benchmark::Counter::kAvgIterations);
}

// The bodies by the numbers the benchmarks' names carry.
constexpr const char* kBodies[] = {"sound", "lab", "walker"};

void BM_Episode(benchmark::State& state) {
    const EpisodeSettings settings =
        standingEpisode(static_cast<ControlMode>(state.range(0)), kBodies[state.range(1)]);
    runEpisodes(state, settings,
                std::vector<float>(episodeNetwork(settings).shape.weightCount(), 0.0f));
}
// Target control standing and the rigid body: the sound body, and the walker
// with its feet and ankles.
BENCHMARK(BM_Episode)
    ->Args({static_cast<int>(ControlMode::Target), 0})
    ->Args({static_cast<int>(ControlMode::Torque), 0})
    ->Args({static_cast<int>(ControlMode::Target), 2})
    ->Args({static_cast<int>(ControlMode::Torque), 2})
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();

// A walking figure, which has a foot off the ground much of the time and so
// fewer contacts than a standing one: the champion of the sound body's
// 30-minute walk run (docs/walker.md), in the defaults it was evolved in.
// Episodes that fall end early; the rate counts only the seconds simulated.
void BM_WalkingEpisode(benchmark::State& state) {
    EpisodeSettings settings;
    settings.body = chooseBody("sound");
    runEpisodes(state, settings, kWalker);
}
BENCHMARK(BM_WalkingEpisode)->Unit(benchmark::kMillisecond)->UseRealTime();

// The walker walking: the champion of a run with its recipe, unheld, in the settings it was
// evolved in.
void BM_WalkerWalkingEpisode(benchmark::State& state) {
    EpisodeSettings settings;
    settings.body = chooseBody("walker");
    settings.fitness = FitnessKind::Progress;
    runEpisodes(state, settings, kWalkerChampion);
}
BENCHMARK(BM_WalkerWalkingEpisode)->Unit(benchmark::kMillisecond)->UseRealTime();

// One generation's worth of full episodes (17 candidates x 2 starts) through
// the pool; the speed-up of two workers over one is the ratio of the times.
void BM_PoolGeneration(benchmark::State& state) {
    const int workers = static_cast<int>(state.range(0));
    WorkerPool pool(workers, runEpisodeJob);
    const EpisodeSettings settings = standingEpisode(ControlMode::Target, "sound");
    const std::vector<float> silent(episodeNetwork(settings).shape.weightCount(), 0.0f);
    std::vector<std::string> jobs;
    for (int k = 0; k < 34; ++k) {
        jobs.push_back(encodeJob(EpisodeJob{settings, StartKey{1, 0, k}, silent}));
    }
    for (auto _ : state) benchmark::DoNotOptimize(pool.run(jobs).size());
    state.counters["episodes_per_s"] = benchmark::Counter(
        static_cast<double>(jobs.size()) * state.iterations(), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_PoolGeneration)->Arg(1)->Arg(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
}  // namespace gaitlab

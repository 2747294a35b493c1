// The master's own cost per generation of the evolution tool: one ask and
// one tell of CMA-ES at the default population, for the weights of the lab
// network (85) and of the bench network (570). Costs are a cheap sphere, so
// the time is the optimiser's: sampling (lambda n^2), the covariance update
// (mu n^2) and, every eigenInterval evaluations, an n^3 eigendecomposition,
// averaged over the generations in between.
//
// masterGeneration adds everything else the tool's master does once a
// generation, the part that no number of workers shortens: rounding the
// candidates, encoding their jobs, decoding the results, and writing the run
// directory (best network, csv line and checkpoint, each synced to disk);
// writeCheckpoint times the checkpoint alone.

#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <Eigen/Eigenvalues>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

#include "evolve/episode_job.h"
#include "evolve/evolution.h"
#include "evolve/run_directory.h"
#include "io/checksum.h"
#include "optim/cmaes.h"
#include "optim/cmaes_state_file.h"

namespace {

gaitlab::Cmaes optimiser(int dimension) {
    gaitlab::CmaesSettings settings;
    settings.dimension = dimension;
    settings.initialSigma = 0.3;
    settings.seed = 1;
    return gaitlab::Cmaes(settings);
}

void generation(benchmark::State& state) {
    gaitlab::Cmaes cmaes = optimiser(static_cast<int>(state.range(0)));
    std::vector<double> costs(cmaes.populationSize());
    for (auto _ : state) {
        const gaitlab::Cmaes::Candidates& candidates = cmaes.ask();
        for (std::size_t k = 0; k < candidates.size(); ++k) {
            double sum = 0.0;
            for (double x : candidates[k]) {
                sum += (x - 0.5) * (x - 0.5);
            }
            costs[k] = sum;
        }
        cmaes.tell(costs);
    }
    state.counters["lambda"] = cmaes.populationSize();
    state.counters["eigen_every_gens"] = cmaes.parameters().eigenInterval / cmaes.populationSize();
}

// An optimiser after 20 generations on a slope, so that C, B and the paths
// hold ordinary numbers rather than the zeros and ones of a fresh run.
gaitlab::Cmaes adapted(int dimension) {
    gaitlab::Cmaes cmaes = optimiser(dimension);
    for (int g = 0; g < 20; ++g) {
        std::vector<double> costs;
        for (const std::vector<double>& x : cmaes.ask()) {
            costs.push_back(x[0] + 0.5 * x[1]);
        }
        cmaes.tell(costs);
    }
    return cmaes;
}

// The n^3 step on its own.
void eigendecomposition(benchmark::State& state) {
    const Eigen::MatrixXd covariance = adapted(static_cast<int>(state.range(0))).state().covariance;
    for (auto _ : state) {
        Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(covariance);
        benchmark::DoNotOptimize(solver.eigenvalues().data());
    }
}

// Encoding the whole state as a record, as a checkpoint after each
// generation does.
void saveState(benchmark::State& state) {
    const gaitlab::Cmaes cmaes = adapted(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = gaitlab::cmaesStateRecord(cmaes.state());
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Scores every job at once on a sphere around 0.3, so that the optimiser
// makes progress as on a real run rather than stalling into restarts, and
// keeps count of its own time, which is the workers' share.
class InstantRunner : public gaitlab::JobRunner {
  public:
    std::vector<std::string> run(const std::vector<std::string>& jobs) override {
        const auto start = Clock::now();
        std::vector<std::string> results;
        for (const std::string& job : jobs) {
            gaitlab::EpisodeResult result;
            result.seconds = 20;
            for (float w : gaitlab::decodeJob(job).weights) result.fitness -= (w - 0.3) * (w - 0.3);
            results.push_back(gaitlab::encodeResult(result));
        }
        seconds += secondsSince(start);
        return results;
    }
    int workerCount() const override { return 1; }

    double seconds = 0;
};

// Arguments: the network (0 lab, 85 weights; 1 bench, 570), whether the
// run directory is written, and how many searches the run holds (each
// checkpoint then holds every search's optimiser state).
void masterGeneration(benchmark::State& state) {
    gaitlab::RunSettings settings;
    settings.episode.net = state.range(0) == 0 ? gaitlab::NetKind::Lab : gaitlab::NetKind::Bench;
    const bool writes = state.range(1) != 0;
    settings.searches = static_cast<int>(state.range(2));
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/gaitlab_master_XXXXXX";
    if (!::mkdtemp(path.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    {
        gaitlab::RunDirectory dir = gaitlab::RunDirectory::create(path + "/run", settings);
        gaitlab::Checkpoint start;
        start.settingsDigest = gaitlab::fnv1a64(gaitlab::RunDirectory::settingsJson(settings));
        gaitlab::Evolution evolution(settings, start);
        dir.writeFirstCheckpoint(evolution.checkpoint());
        InstantRunner runner;
        double evolving = 0, writing = 0;
        for (auto _ : state) {
            const double scoredBefore = runner.seconds;
            auto started = Clock::now();
            const gaitlab::Evolution::Generation generation = evolution.runGeneration(runner, 0);
            const double generationSeconds =
                secondsSince(started) - (runner.seconds - scoredBefore);
            evolving += generationSeconds;
            double writeSeconds = 0;
            if (writes) {
                started = Clock::now();
                dir.recordGeneration(generation, evolution.checkpoint());
                writeSeconds = secondsSince(started);
                writing += writeSeconds;
            }
            state.SetIterationTime(generationSeconds + writeSeconds);
            state.counters["population"] = generation.record.populationSize;
        }
        const double generations = static_cast<double>(state.iterations());
        state.counters["evolve_ms"] = evolving / generations * 1e3;
        state.counters["write_ms"] = writing / generations * 1e3;
    }
    std::filesystem::remove_all(path);
}

// The checkpoint alone, as the master writes it after every generation of
// masterGeneration's run (after 20 generations, so that the state holds
// ordinary numbers): the optimiser's state and the checkpoint encoded, then
// written beside the old one, synced, renamed over it and the directory
// synced. encode_ms is the encoding on its own.
void writeCheckpoint(benchmark::State& state) {
    gaitlab::RunSettings settings;
    settings.episode.net = state.range(0) == 0 ? gaitlab::NetKind::Lab : gaitlab::NetKind::Bench;
    const char* tmp = std::getenv("TMPDIR");
    std::string path = std::string(tmp && *tmp ? tmp : "/tmp") + "/gaitlab_checkpoint_XXXXXX";
    if (!::mkdtemp(path.data())) {
        state.SkipWithError("mkdtemp failed");
        return;
    }
    {
        gaitlab::RunDirectory dir = gaitlab::RunDirectory::create(path + "/run", settings);
        gaitlab::Evolution evolution(settings, gaitlab::Checkpoint{});
        InstantRunner runner;
        for (int g = 0; g < 20; ++g) evolution.runGeneration(runner, 0);
        double encoding = 0;
        std::size_t bytes = 0;
        for (auto _ : state) {
            auto started = Clock::now();
            const std::string encoded = gaitlab::checkpointRecord(evolution.checkpoint());
            encoding += secondsSince(started);
            bytes = encoded.size();
            started = Clock::now();
            dir.writeCheckpoint(evolution.checkpoint());
            state.SetIterationTime(secondsSince(started));
        }
        state.counters["encode_ms"] = encoding / static_cast<double>(state.iterations()) * 1e3;
        state.counters["bytes"] = static_cast<double>(bytes);
    }
    std::filesystem::remove_all(path);
}

BENCHMARK(masterGeneration)
    ->ArgsProduct({{0, 1}, {0, 1}, {1, 4}})
    ->ArgNames({"bench_net", "writes", "searches"})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);

BENCHMARK(writeCheckpoint)
    ->Arg(0)
    ->Arg(1)
    ->ArgName("bench_net")
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(generation)->Arg(85)->Arg(570)->Unit(benchmark::kMicrosecond);
BENCHMARK(eigendecomposition)->Arg(85)->Arg(570)->Unit(benchmark::kMillisecond);
BENCHMARK(saveState)->Arg(85)->Arg(570)->Unit(benchmark::kMillisecond);

}  // namespace

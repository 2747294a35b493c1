// Cost of running jobs on the ranks of an MPI job, as worker_pool_bench
// and episode_bench measure the forked pool: the round trip of a tiny job,
// CPU-bound jobs of about 2 ms, and a generation's worth of full episodes,
// on however many ranks score. Start it under mpirun, e.g.
// mpirun -n 3 build/bench/mpi_runner_bench (rank 0 dispatches, the others
// score); alone, rank 0 runs every job itself.

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "episode/episode.h"
#include "evolve/episode_job.h"
#include "runner/mpi/mpi_runner.h"
#include "runner/mpi/mpi_session.h"
#include "runner/mpi/mpi_worker.h"
#include "spin_work.h"

namespace gaitlab {
namespace {

// The session main() joined; the benchmarks' runners borrow it.
const MpiSession* gSession = nullptr;

std::string work(const std::string& job) {
    if (job.rfind("spin:", 0) == 0) return std::to_string(spin(std::stoull(job.substr(5))));
    if (job.rfind("echo:", 0) == 0) return job;
    return runEpisodeJob(job);
}

void tinyJobRoundTrip(benchmark::State& state) {
    constexpr int kJobs = 64;
    MpiRunner runner(*gSession, work);
    const std::vector<std::string> jobs(kJobs, "echo:genome");
    for (auto _ : state) benchmark::DoNotOptimize(runner.run(jobs).data());
    state.counters["ranks_scoring"] = runner.workerCount();
    state.counters["per_job"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kJobs),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void cpuBoundJobs(benchmark::State& state) {
    constexpr int kJobs = 32;
    MpiRunner runner(*gSession, work);
    const std::vector<std::string> jobs(kJobs, "spin:" + std::to_string(roundsFor2Ms()));
    for (auto _ : state) benchmark::DoNotOptimize(runner.run(jobs).data());
    state.counters["ranks_scoring"] = runner.workerCount();
    state.counters["jobs_per_s"] = benchmark::Counter(
        static_cast<double>(state.iterations() * kJobs), benchmark::Counter::kIsRate);
}

// As episode_bench's BM_PoolGeneration: 17 candidates x 2 starts of the
// sound body standing under a silent network, each a full 20 s episode.
void episodeGeneration(benchmark::State& state) {
    MpiRunner runner(*gSession, work);
    EpisodeSettings settings;
    settings.seconds = 20;
    std::vector<std::string> jobs;
    for (int k = 0; k < 34; ++k) {
        jobs.push_back(encodeJob(EpisodeJob{settings, StartKey{1, 0, k}, std::vector<float>(85)}));
    }
    for (auto _ : state) benchmark::DoNotOptimize(runner.run(jobs).size());
    state.counters["ranks_scoring"] = runner.workerCount();
    state.counters["episodes_per_s"] = benchmark::Counter(
        static_cast<double>(jobs.size()) * state.iterations(), benchmark::Counter::kIsRate);
}

BENCHMARK(tinyJobRoundTrip)->UseRealTime();
BENCHMARK(cpuBoundJobs)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(episodeGeneration)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gaitlab

int main(int argc, char** argv) {
    gaitlab::MpiSession session;
    if (session.rank() != 0) return gaitlab::serveJobs(session, gaitlab::work);
    gaitlab::gSession = &session;
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

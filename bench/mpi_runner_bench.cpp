// Cost of running jobs on the ranks of an MPI job, as worker_pool_bench
// measures the forked pool: the round trip of a tiny job, and CPU-bound jobs
// of about 2 ms on however many ranks score. Start it under mpirun, e.g.
// mpirun -n 3 build/bench/mpi_runner_bench (rank 0 dispatches, the others
// score); alone, rank 0 runs every job itself.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "evolve/mpi/mpi_runner.h"
#include "evolve/mpi/mpi_session.h"
#include "evolve/mpi/mpi_worker.h"

namespace gaitlab {
namespace {

using Clock = std::chrono::steady_clock;

// The session main() joined; the benchmarks' runners borrow it.
const MpiSession* gSession = nullptr;

std::string echo(const std::string& job) { return job; }

// A fixed amount of arithmetic rather than a fixed time, so that ranks
// squeezed onto fewer cores show it.
std::uint64_t spin(std::uint64_t rounds) {
    std::uint64_t x = 88172645463325252ull;
    for (std::uint64_t i = 0; i < rounds; ++i) {
        x ^= x << 13;
        x ^= x >> 7;
        x ^= x << 17;
    }
    return x;
}

std::string work(const std::string& job) {
    if (job.rfind("spin:", 0) == 0) return std::to_string(spin(std::stoull(job.substr(5))));
    return echo(job);
}

// Rounds of spin() that take about 2 ms on rank 0, the fastest of a few tries.
std::uint64_t roundsFor2Ms() {
    constexpr std::uint64_t kProbe = 1'000'000;
    double fastest = 1e9;
    for (int i = 0; i < 5; ++i) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(spin(kProbe));
        fastest = std::min(fastest, std::chrono::duration<double>(Clock::now() - start).count());
    }
    return static_cast<std::uint64_t>(kProbe * 0.002 / fastest);
}

void tinyJobRoundTrip(benchmark::State& state) {
    constexpr int kJobs = 64;
    MpiRunner runner(*gSession, work);
    const std::vector<std::string> jobs(kJobs, "genome");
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

BENCHMARK(tinyJobRoundTrip)->UseRealTime();
BENCHMARK(cpuBoundJobs)->UseRealTime()->Unit(benchmark::kMillisecond);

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

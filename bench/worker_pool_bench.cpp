// Cost of running jobs in forked workers: the round trip of a tiny job, and
// how two workers compare with one on CPU-bound jobs of about 2 ms.

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "runner/serial_runner.h"
#include "runner/worker_pool.h"
#include "spin_work.h"

namespace gaitlab {
namespace {

using Clock = std::chrono::steady_clock;

std::string echo(const std::string& job) { return job; }

std::string spinJob(const std::string& job) { return std::to_string(spin(std::stoull(job))); }

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Argument: worker count, 0 for the serial runner as the no-process baseline.
void tinyJobRoundTrip(benchmark::State& state) {
    constexpr int kJobs = 64;
    std::unique_ptr<JobRunner> runner;
    if (state.range(0) == 0) {
        runner = std::make_unique<SerialRunner>(echo);
    } else {
        runner = std::make_unique<WorkerPool>(static_cast<int>(state.range(0)), echo);
    }
    const std::vector<std::string> jobs(kJobs, "genome");
    for (auto _ : state) {
        auto results = runner->run(jobs);
        benchmark::DoNotOptimize(results.data());
    }
    state.counters["per_job"] =
        benchmark::Counter(static_cast<double>(state.iterations() * kJobs),
                           benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// Both pools run the same batch in every iteration, so the ratio comes from
// one run under the same machine load.
void cpuBoundSpeedUp(benchmark::State& state) {
    constexpr int kJobs = 16;
    const std::uint64_t rounds = roundsFor2Ms();
    const std::vector<std::string> jobs(kJobs, std::to_string(rounds));
    WorkerPool one(1, spinJob);
    WorkerPool two(2, spinJob);
    double oneSeconds = 0;
    double twoSeconds = 0;
    for (auto _ : state) {
        auto start = Clock::now();
        benchmark::DoNotOptimize(one.run(jobs).data());
        oneSeconds += secondsSince(start);
        start = Clock::now();
        benchmark::DoNotOptimize(two.run(jobs).data());
        twoSeconds += secondsSince(start);
    }
    const double batches = static_cast<double>(state.iterations());
    state.counters["spin_rounds"] = static_cast<double>(rounds);
    state.counters["ms_per_job_1_worker"] = oneSeconds / batches / kJobs * 1e3;
    state.counters["ms_per_job_2_workers"] = twoSeconds / batches / kJobs * 1e3;
    state.counters["speed_up"] = oneSeconds / twoSeconds;
}

BENCHMARK(tinyJobRoundTrip)->Arg(0)->Arg(1)->Arg(2)->UseRealTime();
BENCHMARK(cpuBoundSpeedUp)->UseRealTime()->Unit(benchmark::kMillisecond);

}  // namespace
}  // namespace gaitlab

// Cost of the networks the two programs build: one evaluate per humanoid per
// idle cycle, and construction on every spawn.

#include <benchmark/benchmark.h>

#include <vector>

#include "brain/net_definition.h"
#include "brain/neuralnet.h"
#include "brain/random_source.h"

namespace {

using gaitlab::Activation;
using gaitlab::NetDefinition;
using gaitlab::NeuralNet;
using gaitlab::RandomSource;
using gaitlab::WeightRule;

// The programs' rows, restated so that the benchmark links the brain alone.
const NetDefinition kLabNet{{9, {5}, 8}, Activation::BipolarSigmoid, WeightRule::Tenths, true};
const NetDefinition kBenchNet{
    {9, {10, 10, 10, 10, 10}, 8}, Activation::Sine, WeightRule::Continuous, false};

void evaluate(benchmark::State& state, const NetDefinition& definition) {
    RandomSource random;
    NeuralNet net(definition, random);
    // Joint angles are small; keep the sums in the activations' working range.
    std::vector<float> inputs{0.3f, -0.2f, 0.8f, 0.1f, -0.5f, 0.1f, 0.9f, -0.7f, 0.4f};
    std::vector<float> outputs(8);
    for (auto _ : state) {
        net.evaluate(inputs.data(), outputs.data());
        benchmark::DoNotOptimize(outputs.data());
        benchmark::ClobberMemory();
    }
    state.counters["weights"] = static_cast<double>(definition.shape.weightCount());
}

void construct(benchmark::State& state, const NetDefinition& definition) {
    RandomSource random;
    for (auto _ : state) {
        NeuralNet net(definition, random);
        benchmark::DoNotOptimize(&net);
    }
}

BENCHMARK_CAPTURE(evaluate, lab_9_5_8, kLabNet);
BENCHMARK_CAPTURE(evaluate, bench_9_5x10_8, kBenchNet);
// The lab network's construction includes its offspring genome.
BENCHMARK_CAPTURE(construct, lab_9_5_8, kLabNet);
BENCHMARK_CAPTURE(construct, bench_9_5x10_8, kBenchNet);

}  // namespace

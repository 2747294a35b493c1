// Cost of the networks the two programs build: one evaluate per humanoid per
// idle cycle, and construction on every spawn.

#include <benchmark/benchmark.h>

#include <vector>

#include "brain/neuralnet.h"
#include "brain/random_source.h"

namespace {

using gaitlab::NetVariant;
using gaitlab::NeuralNet;

const int kLabSpec[] = {1, 5};                     // 85 weights
const int kBenchSpec[] = {5, 10, 10, 10, 10, 10};  // 570 weights

const int* specFor(NetVariant variant) {
    return variant == NetVariant::Lab ? kLabSpec : kBenchSpec;
}

void evaluate(benchmark::State& state, NetVariant variant) {
    gaitlab::resetRandom();
    NeuralNet net(variant, 9, specFor(variant), 8, 0);
    // Joint angles are small; keep the sums in the activations' working range.
    std::vector<float> inputs{0.3f, -0.2f, 0.8f, 0.1f, -0.5f, 0.1f, 0.9f, -0.7f, 0.4f};
    std::vector<float> outputs(8);
    for (auto _ : state) {
        net.evaluate(inputs.data(), outputs.data());
        benchmark::DoNotOptimize(outputs.data());
        benchmark::ClobberMemory();
    }
    state.counters["weights"] = variant == NetVariant::Lab ? 85 : 570;
}

void construct(benchmark::State& state, NetVariant variant) {
    gaitlab::resetRandom();
    for (auto _ : state) {
        NeuralNet net(variant, 9, specFor(variant), 8, 0);
        benchmark::DoNotOptimize(&net);
    }
}

BENCHMARK_CAPTURE(evaluate, lab_9_5_8, NetVariant::Lab);
BENCHMARK_CAPTURE(evaluate, bench_9_5x10_8, NetVariant::Bench);
// The lab network's construction includes its offspring genome.
BENCHMARK_CAPTURE(construct, lab_9_5_8, NetVariant::Lab);
BENCHMARK_CAPTURE(construct, bench_9_5x10_8, NetVariant::Bench);

}  // namespace

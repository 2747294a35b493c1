// The master's own cost per generation of the evolution tool: one ask and
// one tell of CMA-ES at the default population, for the weights of the lab
// network (85) and of the bench network (570). Costs are a cheap sphere, so
// the time is the optimiser's: sampling (lambda n^2), the covariance update
// (mu n^2) and, every eigenInterval evaluations, an n^3 eigendecomposition,
// averaged over the generations in between.

#include <benchmark/benchmark.h>

#include <Eigen/Eigenvalues>
#include <string>
#include <vector>

#include "evolve/cmaes.h"
#include "evolve/cmaes_state_file.h"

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

// Writing the whole state as text, as a checkpoint after each generation
// would.
void saveState(benchmark::State& state) {
    const gaitlab::Cmaes cmaes = adapted(static_cast<int>(state.range(0)));
    std::size_t bytes = 0;
    for (auto _ : state) {
        const std::string text = gaitlab::cmaesStateText(cmaes.state());
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

BENCHMARK(generation)->Arg(85)->Arg(570)->Unit(benchmark::kMicrosecond);
BENCHMARK(eigendecomposition)->Arg(85)->Arg(570)->Unit(benchmark::kMillisecond);
BENCHMARK(saveState)->Arg(85)->Arg(570)->Unit(benchmark::kMillisecond);

}  // namespace

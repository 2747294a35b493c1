/*
 * Adapts the minimising Cmaes to the maximising Optimizer interface and picks the optimiser a run
 * uses. A new run translates OptimizerSettings into CmaesSettings, while a resumed one is rebuilt
 * from its state record. Callers then alternate ask and tell through the base class, and
 * stateRecord can be taken between any two calls.
 */
#include <cmath>
#include <stdexcept>

#include "optim/cmaes.h"
#include "optim/cmaes_state_file.h"
#include "optim/genetic_algorithm.h"
#include "optim/optimizer.h"

namespace gaitlab {

namespace {

// CMA-ES minimises; fitness is negated on the way in.
class CmaesOptimizer : public Optimizer {
  public:
    explicit CmaesOptimizer(const CmaesSettings& settings) : cmaes(settings) {}
    explicit CmaesOptimizer(CmaesState state) : cmaes(std::move(state)) {}

    const Candidates& ask() override { return cmaes.ask(); }
    void tell(const Candidates& scored, const std::vector<double>& fitness) override {
        std::vector<double> costs(fitness.size());
        for (std::size_t i = 0; i < fitness.size(); ++i) {
            // Fitness 2.5 becomes cost -2.5 and so ranks ahead of 1.0, which becomes -1.0.
            // Non-finite values need no negation, since Cmaes ranks them after every finite cost
            // whatever their sign.
            costs[i] = std::isfinite(fitness[i]) ? -fitness[i] : fitness[i];
        }
        cmaes.tell(scored, costs);
    }
    double stepSize() const override { return cmaes.sigma(); }
    int populationSize() const override { return cmaes.populationSize(); }
    int restarts() const override { return cmaes.restarts(); }
    std::string stateRecord() const override { return nestedCmaesState(cmaes.state()); }

  private:
    Cmaes cmaes;
};

// Fields not set here, such as restartMean and the tolerances, keep the defaults of CmaesSettings.
// A populationSize of 0 passes through and selects 4 + floor(3 ln n).
CmaesSettings cmaesSettings(const OptimizerSettings& settings) {
    CmaesSettings cmaes;
    cmaes.dimension = static_cast<int>(settings.network.shape.weightCount());
    cmaes.initialMean = settings.initialMean;
    cmaes.initialSigma = settings.initialSigma;
    cmaes.populationSize = settings.populationSize;
    cmaes.seed = settings.seed;
    cmaes.restarts = settings.restarts;
    return cmaes;
}

}  // namespace

std::unique_ptr<Optimizer> makeOptimizer(const OptimizerSettings& settings) {
    if (settings.algorithm == Algorithm::Genetic) {
        return std::make_unique<GeneticAlgorithm>(settings);
    }
    return std::make_unique<CmaesOptimizer>(cmaesSettings(settings));
}

std::unique_ptr<Optimizer> restoreOptimizer(const OptimizerSettings& settings,
                                            const std::string& stateRecord) {
    if (settings.algorithm == Algorithm::Genetic) {
        return std::make_unique<GeneticAlgorithm>(settings, stateRecord);
    }
    // The record carries its own CmaesSettings, so sigma, seed, population and restarts in
    // `settings` have no effect on a resumed CMA-ES run; only the algorithm and the network's
    // weight count are consulted.
    CmaesState state = parseNestedCmaesState(stateRecord);
    const long long weights = settings.network.shape.weightCount();
    if (state.settings.dimension != weights) {
        throw std::invalid_argument("the CMA-ES state evolves " +
                                    std::to_string(state.settings.dimension) +
                                    " weights, the network has " + std::to_string(weights));
    }
    return std::make_unique<CmaesOptimizer>(std::move(state));
}

}  // namespace gaitlab

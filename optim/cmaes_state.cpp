/*
 * Builds the state of a new CMA-ES optimiser, resets it for a further run, and checks that a state
 * is consistent. initialCmaesState validates the settings, fills in the mean, seeds the sampler
 * and hands over to beginRun, which resets what belongs to a single run. validateCmaesState works
 * from the settings through the counts and sizes to the values, because later checks rely on the
 * dimension and on matching sizes.
 */
#include "optim/cmaes_state.h"

#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

namespace gaitlab {

namespace {

void require(bool condition, const char* message) {
    if (!condition) {
        throw std::invalid_argument(std::string("CMA-ES state: ") + message);
    }
}

bool finiteValues(const std::vector<double>& values) {
    for (double value : values) {
        if (!std::isfinite(value)) {
            return false;
        }
    }
    return true;
}

}  // namespace

void validateCmaesState(const CmaesState& state) {
    validateCmaesSettings(state.settings);
    const CmaesSettings& settings = state.settings;
    const int n = settings.dimension;
    // Settings may leave the mean empty, but a state may not.
    require(static_cast<int>(settings.initialMean.size()) == n,
            "initial mean has a length other than the dimension");
    require(state.lambda >= 2 && state.lambda <= kMaxPopulationSize,
            "population size out of range");
    require(state.generation >= 0 && state.evaluations >= 0 && state.restarts >= 0,
            "negative count");
    // runGeneration counts part of what generation counts over all runs, so it cannot be the
    // larger.
    require(state.runGeneration >= 0 && state.runGeneration <= state.generation,
            "run generation out of range");
    // This is an earlier value of evaluations, so it cannot lie ahead of it.
    require(state.eigenEvaluations >= 0 && state.eigenEvaluations <= state.evaluations,
            "eigendecomposition count out of range");
    // Either no restart and no reason, or at least one restart and the reason for the latest.
    require((state.restarts == 0) == (state.lastRestart == RestartReason::None),
            "restart count and last restart reason disagree");
    require(state.lastRestart == RestartReason::None ||
                state.lastRestart == RestartReason::Collapse ||
                state.lastRestart == RestartReason::Stall ||
                state.lastRestart == RestartReason::Numerical,
            "unknown restart reason");

    require(state.mean.size() == n && state.pathSigma.size() == n && state.pathC.size() == n &&
                state.axisLengths.size() == n,
            "a vector has a length other than the dimension");
    // The sizes have to be settled before the symmetry check below, since Eigen compares only
    // matrices of equal size.
    require(state.covariance.rows() == n && state.covariance.cols() == n &&
                state.basis.rows() == n && state.basis.cols() == n,
            "a matrix is not n by n");
    require(state.mean.allFinite() && state.pathSigma.allFinite() && state.pathC.allFinite() &&
                state.covariance.allFinite() && state.basis.allFinite(),
            "a value of the distribution is not finite");
    require(std::isfinite(state.sigma) && state.sigma > 0.0, "step size is not positive");
    // C^-1/2 divides by these lengths, so a zero would make it infinite.
    require(state.axisLengths.allFinite() && (state.axisLengths.array() > 0.0).all(),
            "an axis length is not positive");
    // Compared exactly, without a tolerance: the state file stores the upper triangle alone, so
    // any difference in the lower one would be lost.
    require(state.covariance == state.covariance.transpose(), "covariance is not symmetric");

    // +inf means that no finite cost has been scored, and then there must be no solution. A NaN or
    // -inf cost takes the other branch and fails its isfinite test.
    const bool noBest = state.bestCost == std::numeric_limits<double>::infinity();
    require(noBest ? state.bestSolution.empty()
                   : std::isfinite(state.bestCost) &&
                         static_cast<int>(state.bestSolution.size()) == n &&
                         finiteValues(state.bestSolution),
            "best cost and best solution disagree");
    // +inf is allowed because beginRun sets it before the first generation of a run.
    require(
        !std::isnan(state.stallBest) && state.stallBest != -std::numeric_limits<double>::infinity(),
        "stall watch's best cost is not finite or +inf");
    require(state.stallGeneration >= 0 && state.stallGeneration <= state.runGeneration,
            "stall generation out of range");

    const auto& words = state.sampler.words;
    require((words[0] | words[1] | words[2] | words[3]) != 0, "sampler state is all zeros");
    require(std::isfinite(state.sampler.spare), "sampler spare is not finite");

    require(state.pending.empty() || static_cast<int>(state.pending.size()) == state.lambda,
            "pending candidates are neither none nor lambda");
    for (const std::vector<double>& candidate : state.pending) {
        require(static_cast<int>(candidate.size()) == n && finiteValues(candidate),
                "a pending candidate has the wrong length or is not finite");
    }
}

CmaesState initialCmaesState(const CmaesSettings& settings) {
    validateCmaesSettings(settings);
    CmaesState state;
    state.settings = settings;
    const int n = settings.dimension;
    if (state.settings.initialMean.empty()) {
        // Filled in on the state's own copy, so the caller's settings stay as they were.
        state.settings.initialMean.assign(n, 0.0);
    }
    state.bestCost = std::numeric_limits<double>::infinity();
    // Seeded once here. beginRun leaves the sampler alone, so a later run continues the random
    // sequence instead of repeating it.
    state.sampler = NormalSampler(settings.seed).state();
    beginRun(state, Eigen::Map<const Eigen::VectorXd>(state.settings.initialMean.data(), n),
             initialPopulationSize(settings));
    return state;
}

// Leaves the totals, restart count and reason, best solution and sampler untouched. Whoever
// restarts a run must update the count and the reason together, or validateCmaesState refuses the
// state.
void beginRun(CmaesState& state, const Eigen::VectorXd& mean, int lambda) {
    const int n = state.settings.dimension;
    state.lambda = lambda;
    state.runGeneration = 0;
    // The identity basis and unit lengths below are the exact decomposition of C = I, so it counts
    // as computed now. A run begun after 600 evaluations measures its interval from 600.
    state.eigenEvaluations = state.evaluations;
    state.mean = mean;
    state.sigma = state.settings.initialSigma;
    state.covariance = Eigen::MatrixXd::Identity(n, n);
    state.basis = Eigen::MatrixXd::Identity(n, n);
    state.axisLengths = Eigen::VectorXd::Ones(n);
    state.pathSigma = Eigen::VectorXd::Zero(n);
    state.pathC = Eigen::VectorXd::Zero(n);
    state.stallBest = std::numeric_limits<double>::infinity();
    state.stallGeneration = 0;
    // Candidates still pending belong to the old distribution and perhaps to another lambda.
    state.pending.clear();
}

}  // namespace gaitlab

#include "optim/cmaes.h"

#include <Eigen/Eigenvalues>
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>
#include <stdexcept>
#include <string>
#include <utility>

namespace gaitlab {

namespace {

bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(double)) == 0;
}

// Every non-finite cost (NaN and -inf too) ranks after every finite one;
// a stable sort keeps ties in ask order.
std::vector<int> rankCosts(const std::vector<double>& costs) {
    std::vector<int> order(costs.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&costs](int a, int b) {
        const bool finiteA = std::isfinite(costs[a]);
        const bool finiteB = std::isfinite(costs[b]);
        if (finiteA != finiteB) {
            return finiteA;
        }
        return finiteA && costs[a] < costs[b];
    });
    return order;
}

void mirrorUpperTriangle(Eigen::MatrixXd& matrix) {
    matrix.triangularView<Eigen::StrictlyLower>() = matrix.transpose();
}

}  // namespace

Cmaes::Cmaes(const CmaesSettings& settings) : Cmaes(initialCmaesState(settings)) {}

Cmaes::Cmaes(CmaesState state) : current(std::move(state)) {
    validateCmaesState(current);
    params = cmaesParameters(current.settings.dimension, current.lambda);
}

const Cmaes::Candidates& Cmaes::ask() {
    if (!current.pending.empty()) {
        return current.pending;
    }
    const int n = dimension();
    NormalSampler sampler(current.sampler);
    Eigen::VectorXd z(n);
    current.pending.resize(current.lambda);
    for (std::vector<double>& candidate : current.pending) {
        for (int i = 0; i < n; ++i) {
            z(i) = sampler.normal();
        }
        const Eigen::VectorXd x =
            current.mean + current.sigma * (current.basis * current.axisLengths.cwiseProduct(z));
        candidate.assign(x.data(), x.data() + n);
    }
    current.sampler = sampler.state();
    return current.pending;
}

void Cmaes::tell(const std::vector<double>& costs) {
    // The pending batch is read until the end of the update and cleared only
    // after its last use, so it can stand in for the scored candidates.
    tell(current.pending, costs);
}

void Cmaes::tell(const Candidates& scored, const std::vector<double>& costs) {
    if (current.pending.empty()) {
        throw std::invalid_argument("CMA-ES: tell without a pending ask");
    }
    const std::size_t lambda = static_cast<std::size_t>(current.lambda);
    if (costs.size() != lambda) {
        throw std::invalid_argument("CMA-ES: tell got " + std::to_string(costs.size()) +
                                    " costs for " + std::to_string(lambda) + " candidates");
    }
    if (scored.size() != lambda) {
        throw std::invalid_argument("CMA-ES: tell got " + std::to_string(scored.size()) +
                                    " scored candidates for " + std::to_string(lambda));
    }
    for (const std::vector<double>& candidate : scored) {
        if (static_cast<int>(candidate.size()) != dimension()) {
            throw std::invalid_argument("CMA-ES: a scored candidate has " +
                                        std::to_string(candidate.size()) + " values, not " +
                                        std::to_string(dimension()));
        }
        for (double value : candidate) {
            if (!std::isfinite(value)) {
                throw std::invalid_argument("CMA-ES: a scored candidate is not finite");
            }
        }
    }

    const std::vector<int> order = rankCosts(costs);
    const double generationBest = costs[order[0]];
    const bool anyFinite = std::isfinite(generationBest);
    current.evaluations += current.lambda;
    ++current.generation;
    ++current.runGeneration;

    if (anyFinite && generationBest < current.bestCost) {
        current.bestCost = generationBest;
        current.bestSolution = scored[order[0]];
    }
    // The stall watch follows the generation's median: with noisy costs the
    // best ever is a lucky draw that the distribution seldom beats again, so
    // watching it restarts runs that are still improving.
    const double generationMedian = costs[order[order.size() / 2]];
    if (std::isfinite(generationMedian) &&
        generationMedian < current.stallBest - current.settings.stallTolerance) {
        current.stallBest = generationMedian;
        current.stallGeneration = current.runGeneration;
    }

    bool numericalTrouble = false;
    if (anyFinite) {
        updateDistribution(scored, order);
        numericalTrouble = !stateIsFinite();
        if (!numericalTrouble &&
            current.evaluations - current.eigenEvaluations > params.eigenInterval) {
            numericalTrouble = !decompose();
        }
    }
    current.pending.clear();

    const RestartReason reason = restartReason(numericalTrouble);
    if (reason != RestartReason::None) {
        restart(reason);
    }
}

Eigen::VectorXd Cmaes::whitened(const Eigen::VectorXd& step) const {
    // Two matrix-vector products rather than the matrix B D^-1 B^T, which
    // would cost n^3 after every eigendecomposition.
    const Eigen::VectorXd rotated = current.basis.transpose() * step;
    return current.basis * rotated.cwiseQuotient(current.axisLengths);
}

Eigen::VectorXd Cmaes::scoredStep(const std::vector<double>& scored,
                                  const std::vector<double>& asked) const {
    const int n = dimension();
    Eigen::VectorXd step =
        (Eigen::Map<const Eigen::VectorXd>(scored.data(), n) - current.mean) / current.sigma;
    if (sameBits(scored, asked)) {
        return step;
    }
    const Eigen::VectorXd askedStep =
        (Eigen::Map<const Eigen::VectorXd>(asked.data(), n) - current.mean) / current.sigma;
    const double bound = std::sqrt(static_cast<double>(n)) + 2.0 * n / (n + 2.0);
    const double limit = std::max(bound, whitened(askedStep).norm());
    const double length = whitened(step).norm();
    if (length > limit) {
        step *= limit / length;
    }
    return step;
}

void Cmaes::updateDistribution(const Candidates& scored, const std::vector<int>& order) {
    const int n = dimension();
    const CmaesParameters& p = params;
    Eigen::MatrixXd steps(n, p.mu);  // (x_i:lambda - m) / sigma of the best mu
    for (int i = 0; i < p.mu; ++i) {
        steps.col(i) = scoredStep(scored[order[i]], current.pending[order[i]]);
    }
    const Eigen::Map<const Eigen::VectorXd> weights(p.weights.data(), p.mu);
    const Eigen::VectorXd meanStep = steps * weights;
    current.mean += current.sigma * meanStep;

    current.pathSigma = (1.0 - p.cSigma) * current.pathSigma +
                        std::sqrt(p.cSigma * (2.0 - p.cSigma) * p.muEff) * whitened(meanStep);
    const double pathSigmaNorm = current.pathSigma.norm();
    // h_sigma stalls the rank-one path while p_sigma is long, which happens
    // in the first generations and when sigma is far too small.
    const double unbias =
        std::sqrt(1.0 - std::pow(1.0 - p.cSigma, 2.0 * static_cast<double>(current.runGeneration)));
    const bool hSigma = pathSigmaNorm / unbias / p.chiN < 1.4 + 2.0 / (n + 1.0);
    current.pathC *= 1.0 - p.cC;
    if (hSigma) {
        current.pathC += std::sqrt(p.cC * (2.0 - p.cC) * p.muEff) * meanStep;
    }

    const double decay = 1.0 - p.c1 - p.cMu + (hSigma ? 0.0 : p.c1 * p.cC * (2.0 - p.cC));
    current.covariance *= decay;
    current.covariance.noalias() += p.c1 * current.pathC * current.pathC.transpose();
    const Eigen::MatrixXd weightedSteps = steps * (p.cMu * weights).asDiagonal();
    current.covariance.noalias() += weightedSteps * steps.transpose();
    // The products above round (i, j) and (j, i) differently; a C that is
    // exactly symmetric is what the eigensolver assumes and what the state
    // file stores half of.
    mirrorUpperTriangle(current.covariance);

    // Capped as in pycma, so that one wild generation cannot blow sigma up.
    current.sigma *= std::exp(std::min(1.0, p.cSigma / p.dSigma * (pathSigmaNorm / p.chiN - 1.0)));
}

bool Cmaes::stateIsFinite() const {
    return std::isfinite(current.sigma) && current.sigma > 0.0 && current.mean.allFinite() &&
           current.pathSigma.allFinite() && current.pathC.allFinite() &&
           current.covariance.allFinite();
}

bool Cmaes::decompose() {
    const Eigen::SelfAdjointEigenSolver<Eigen::MatrixXd> solver(current.covariance);
    if (solver.info() != Eigen::Success) {
        return false;
    }
    const Eigen::VectorXd& eigenvalues = solver.eigenvalues();  // ascending
    const double smallest = eigenvalues(0);
    const double largest = eigenvalues(eigenvalues.size() - 1);
    if (!eigenvalues.allFinite() || !(smallest > 0.0) ||
        largest > current.settings.maxCondition * smallest) {
        return false;
    }
    current.basis = solver.eigenvectors();
    current.axisLengths = eigenvalues.cwiseSqrt();
    current.eigenEvaluations = current.evaluations;
    return true;
}

RestartReason Cmaes::restartReason(bool numericalTrouble) const {
    if (numericalTrouble) {
        return RestartReason::Numerical;
    }
    const CmaesSettings& settings = current.settings;
    if (!settings.restarts) {
        return RestartReason::None;
    }
    const double spread = current.sigma * std::sqrt(current.covariance.diagonal().maxCoeff());
    if (spread < settings.collapseTolerance * settings.initialSigma) {
        return RestartReason::Collapse;
    }
    // The default window is the first run's: a window that shrank with every
    // doubled population would restart ever sooner, and the population would
    // explode.
    const long long firstLambda = initialPopulationSize(settings);
    const long long stallGenerations =
        settings.stallGenerations != 0 ? settings.stallGenerations
                                       : 10 + (30LL * dimension() + firstLambda - 1) / firstLambda;
    if (current.runGeneration - current.stallGeneration >= stallGenerations) {
        return RestartReason::Stall;
    }
    return RestartReason::None;
}

void Cmaes::restart(RestartReason reason) {
    const CmaesSettings& settings = current.settings;
    int lambda = current.lambda;
    if (settings.restarts && lambda <= kMaxPopulationSize / 2) {
        lambda *= 2;
    }
    const std::vector<double>& origin =
        settings.restartMean == RestartMean::BestEver && !current.bestSolution.empty()
            ? current.bestSolution
            : settings.initialMean;
    beginRun(current, Eigen::Map<const Eigen::VectorXd>(origin.data(), dimension()), lambda);
    ++current.restarts;
    current.lastRestart = reason;
    params = cmaesParameters(dimension(), lambda);
}

}  // namespace gaitlab

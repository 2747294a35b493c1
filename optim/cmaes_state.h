#pragma once

#include <Eigen/Core>
#include <cstdint>
#include <vector>

#include "optim/cmaes_settings.h"
#include "optim/normal_sampler.h"

namespace gaitlab {

enum class RestartReason {
    None,       // no restart yet
    Collapse,   // the step size fell below the collapse tolerance
    Stall,      // the run's best cost stopped improving
    Numerical,  // non-finite values, C not positive definite or too badly conditioned
};

// The whole of a CMA-ES optimiser: its settings and everything that changes.
// Writing it out and reading it back (cmaes_state_file.h) resumes a run bit
// for bit; the strategy constants and C^-1/2 are derived from it.
struct CmaesState {
    CmaesSettings settings;

    int lambda = 0;             // population of the current run
    long long generation = 0;   // generations told, over all runs
    long long evaluations = 0;  // costs told, over all runs
    int restarts = 0;
    RestartReason lastRestart = RestartReason::None;
    long long runGeneration = 0;     // generations told since the current run began
    long long eigenEvaluations = 0;  // `evaluations` when B and D were last computed

    Eigen::VectorXd mean;
    double sigma = 0.0;
    Eigen::MatrixXd covariance;   // C, kept exactly symmetric
    Eigen::MatrixXd basis;        // B: eigenvectors of C as of eigenEvaluations, in columns
    Eigen::VectorXd axisLengths;  // D: square roots of the matching eigenvalues
    Eigen::VectorXd pathSigma;    // p_sigma, conjugate evolution path
    Eigen::VectorXd pathC;        // p_c, evolution path of the rank-one update

    // Best cost scored over all runs (+inf until a finite one) and the
    // candidate scored for it (empty until then).
    double bestCost = 0.0;
    std::vector<double> bestSolution;

    // Stall watch of the current run: the best cost at the last improvement
    // by more than the stall tolerance, and the run generation it came in.
    double stallBest = 0.0;
    long long stallGeneration = 0;

    SamplerState sampler;
    // Candidates handed out by ask and not yet told; empty between
    // generations.
    std::vector<std::vector<double>> pending;
};

// Throws std::invalid_argument with a one-line message unless `state` is one
// a run could be in: valid settings with the initial mean filled in, sizes
// that match the dimension, finite values, a positive sigma and axis
// lengths, an exactly symmetric C, counts that agree with each other, and
// either no pending candidates or lambda of them.
void validateCmaesState(const CmaesState& state);

// The state before the first generation.
CmaesState initialCmaesState(const CmaesSettings& settings);

// Starts a new run inside `state`: mean from the settings' restart rule,
// sigma back to the initial one, C = I, paths zero, stall watch cleared.
// `lambda` is the new run's population.
void beginRun(CmaesState& state, const Eigen::VectorXd& mean, int lambda);

}  // namespace gaitlab

#pragma once

#include <Eigen/Core>
#include <vector>

#include "optim/cmaes_parameters.h"
#include "optim/cmaes_settings.h"
#include "optim/cmaes_state.h"

namespace gaitlab {

// (mu/mu_w, lambda)-CMA-ES with an ask/tell interface and optional IPOP
// restarts. It MINIMIZES: a caller that maximises fitness tells -fitness.
//
//   Cmaes cmaes(settings);
//   for (...) {
//       const auto& candidates = cmaes.ask();
//       std::vector<double> costs = score(candidates);
//       cmaes.tell(costs);
//   }
//
// One generation: ask draws lambda candidates m + sigma * B D z, z ~ N(0, I);
// tell ranks them (every non-finite cost ranks after every finite one, ties
// in ask order), moves the mean to the weighted mean of the best mu, updates
// p_sigma and sigma by cumulative step-size adaptation and C by the rank-one
// and rank-mu updates, and refreshes B and D from C once every
// CmaesParameters::eigenInterval evaluations.
//
// After a generation, a run restarts (lambda doubled, sigma and C reset, new
// mean by the settings' RestartMean) when restarts are on and the step size
// has collapsed or the best cost has stalled, and, restarts on or not, when
// the state has gone numerically bad (then lambda doubles only with restarts
// on).
class Cmaes {
  public:
    using Candidates = std::vector<std::vector<double>>;

    // Throws std::invalid_argument for settings validateCmaesSettings refuses.
    explicit Cmaes(const CmaesSettings& settings);
    // Resumes from a whole state, e.g. one read by readCmaesState; throws
    // std::invalid_argument if it is inconsistent (validateCmaesState).
    explicit Cmaes(CmaesState state);

    // The generation's lambda candidates, each of `dimension` values. Asking
    // again before telling returns the same candidates without new draws, so
    // a run saved between ask and tell hands out the same batch on resume.
    // The reference stays valid until the next tell.
    const Candidates& ask();

    // One cost per candidate, in ask order. Throws std::invalid_argument
    // without a pending ask or with a count other than lambda; the state is
    // then unchanged. A generation whose costs are all non-finite leaves the
    // distribution as it was (there is nothing to select on) but still
    // counts, so the stall watch can end such a run.
    void tell(const std::vector<double>& costs);

    // The same, for a caller that scored altered candidates (e.g. rounded to
    // the precision of a file): the update and the best-ever solution use
    // `scored`, which must hold lambda finite vectors of `dimension` values.
    // An altered candidate's step is shortened, if need be, to the larger of
    // its asked step's length and sqrt(n) + 2n / (n + 2) in the metric of C,
    // so that an alteration cannot inflate sigma.
    void tell(const Candidates& scored, const std::vector<double>& costs);

    int dimension() const { return current.settings.dimension; }
    long long generation() const { return current.generation; }
    long long evaluations() const { return current.evaluations; }
    int restarts() const { return current.restarts; }
    RestartReason lastRestartReason() const { return current.lastRestart; }
    int populationSize() const { return current.lambda; }
    double sigma() const { return current.sigma; }
    const Eigen::VectorXd& mean() const { return current.mean; }
    // +inf and an empty vector until a finite cost has been told.
    double bestCost() const { return current.bestCost; }
    const std::vector<double>& bestSolution() const { return current.bestSolution; }

    const CmaesState& state() const { return current; }
    const CmaesParameters& parameters() const { return params; }

  private:
    void updateDistribution(const Candidates& scored, const std::vector<int>& order);
    Eigen::VectorXd scoredStep(const std::vector<double>& scored,
                               const std::vector<double>& asked) const;
    // C^-1/2 step, with the B and D that ask samples with.
    Eigen::VectorXd whitened(const Eigen::VectorXd& step) const;
    bool stateIsFinite() const;
    bool decompose();
    RestartReason restartReason(bool numericalTrouble) const;
    void restart(RestartReason reason);

    CmaesState current;
    CmaesParameters params;
};

}  // namespace gaitlab

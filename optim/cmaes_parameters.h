#pragma once

#include <vector>

namespace gaitlab {

// The strategy constants of (mu/mu_w, lambda)-CMA-ES with Hansen's defaults
// (The CMA Evolution Strategy: A Tutorial, 2016, table 1, positive weights
// only). They follow from n and lambda alone, so a saved state does not
// carry them.
struct CmaesParameters {
    int dimension = 0;
    int lambda = 0;
    int mu = 0;
    std::vector<double> weights;  // mu of them, decreasing, summing to 1
    double muEff = 0.0;           // variance-effective selection mass, 1 / sum w_i^2
    double cSigma = 0.0;          // cumulation for the step size
    double dSigma = 0.0;          // step-size damping
    double cC = 0.0;              // cumulation for the rank-one update
    double c1 = 0.0;              // rank-one learning rate
    double cMu = 0.0;             // rank-mu learning rate
    double chiN = 0.0;            // E||N(0, I)||
    // Evaluations between two eigendecompositions of C; a fraction of the
    // time C needs to change appreciably, so sampling from a slightly old
    // decomposition costs nothing in progress.
    double eigenInterval = 0.0;
};

CmaesParameters cmaesParameters(int dimension, int lambda);

}  // namespace gaitlab

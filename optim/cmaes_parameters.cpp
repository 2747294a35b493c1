/*
 * Derives the CMA-ES strategy constants from the dimension and population size. The weights come
 * first because muEff is computed from them, and the learning rates and damping build on muEff.
 */
#include "optim/cmaes_parameters.h"

#include <algorithm>
#include <cmath>

namespace gaitlab {

CmaesParameters cmaesParameters(int dimension, int lambda) {
    CmaesParameters p;
    const double n = dimension;
    p.dimension = dimension;
    p.lambda = lambda;
    // Needs lambda of at least 2; below that there are no weights to normalise.
    p.mu = lambda / 2;

    double sum = 0.0;
    for (int i = 1; i <= p.mu; ++i) {
        // For lambda = 6, mu is 3 and the raw weights are about 1.253, 0.560 and 0.154; divided by
        // their sum they become 0.637, 0.285 and 0.078, and muEff is about 2.03.
        p.weights.push_back(std::log((lambda + 1) / 2.0) - std::log(static_cast<double>(i)));
        sum += p.weights.back();
    }
    double squares = 0.0;
    for (double& w : p.weights) {
        w /= sum;
        squares += w * w;
    }
    p.muEff = 1.0 / squares;

    p.cC = (4.0 + p.muEff / n) / (n + 4.0 + 2.0 * p.muEff / n);
    p.cSigma = (p.muEff + 2.0) / (n + p.muEff + 5.0);
    p.c1 = 2.0 / ((n + 1.3) * (n + 1.3) + p.muEff);
    // The cap keeps c1 + cMu from exceeding 1.
    p.cMu = std::min(1.0 - p.c1,
                     2.0 * (p.muEff - 2.0 + 1.0 / p.muEff) / ((n + 2.0) * (n + 2.0) + p.muEff));
    p.dSigma = 1.0 + 2.0 * std::max(0.0, std::sqrt((p.muEff - 1.0) / (n + 1.0)) - 1.0) + p.cSigma;
    p.chiN = std::sqrt(n) * (1.0 - 1.0 / (4.0 * n) + 1.0 / (21.0 * n * n));
    p.eigenInterval = lambda / (p.c1 + p.cMu) / n / 10.0;
    return p;
}

}  // namespace gaitlab

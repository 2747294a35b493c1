#pragma once

// Test functions for the optimiser (minimum 0) and a loop that runs it.

#include <cmath>
#include <vector>

#include "optim/cmaes.h"

namespace gaitlab::testing {

inline double sphere(const std::vector<double>& x) {
    double sum = 0.0;
    for (double v : x) {
        sum += v * v;
    }
    return sum;
}

// Minimum at (1, ..., 1), along a curved valley that only an adapted
// covariance follows quickly.
inline double rosenbrock(const std::vector<double>& x) {
    double sum = 0.0;
    for (std::size_t i = 0; i + 1 < x.size(); ++i) {
        const double a = x[i + 1] - x[i] * x[i];
        const double b = 1.0 - x[i];
        sum += 100.0 * a * a + b * b;
    }
    return sum;
}

// Axis scales from 1 to 1000: condition number 1e6.
inline double ellipsoid(const std::vector<double>& x) {
    const double n = static_cast<double>(x.size());
    double sum = 0.0;
    for (std::size_t i = 0; i < x.size(); ++i) {
        sum += std::pow(1e6, i / (n - 1.0)) * x[i] * x[i];
    }
    return sum;
}

// A local minimum near every integer point.
inline double rastrigin(const std::vector<double>& x) {
    const double pi = std::acos(-1.0);
    double sum = 10.0 * static_cast<double>(x.size());
    for (double v : x) {
        sum += v * v - 10.0 * std::cos(2.0 * pi * v);
    }
    return sum;
}

// Runs generations until the best cost is below `target` or the next
// generation would pass `budget` evaluations.
template <class Objective>
void minimise(Cmaes& cmaes, Objective objective, double target, long long budget) {
    while (cmaes.bestCost() >= target && cmaes.evaluations() + cmaes.populationSize() <= budget) {
        const Cmaes::Candidates& candidates = cmaes.ask();
        std::vector<double> costs;
        for (const std::vector<double>& candidate : candidates) {
            costs.push_back(objective(candidate));
        }
        cmaes.tell(costs);
    }
}

}  // namespace gaitlab::testing

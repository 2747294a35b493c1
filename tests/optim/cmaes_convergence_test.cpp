// CMA-ES on functions whose behaviour under it is well known, in 10
// dimensions with the default population (10). Budgets leave room over what
// ten seeds needed when this was written (stated per test); a broken update
// misses them by far (without covariance adaptation the ellipsoid alone
// takes hundreds of thousands of evaluations).

#include <gtest/gtest.h>

#include <vector>

#include "optim/cmaes.h"
#include "objectives.h"

namespace gaitlab {
namespace {

CmaesSettings tenDimensions(double start, double sigma, std::uint64_t seed) {
    CmaesSettings settings;
    settings.dimension = 10;
    settings.initialMean.assign(10, start);
    settings.initialSigma = sigma;
    settings.seed = seed;
    return settings;
}

class ConvergenceTest : public ::testing::TestWithParam<std::uint64_t> {};

// Seeds 1..10 needed 1550 to 1750 evaluations.
TEST_P(ConvergenceTest, SphereBelow1e10Within6000Evaluations) {
    Cmaes cmaes(tenDimensions(1.0, 0.5, GetParam()));
    testing::minimise(cmaes, testing::sphere, 1e-10, 6000);
    EXPECT_LT(cmaes.bestCost(), 1e-10) << "after " << cmaes.evaluations() << " evaluations";
    EXPECT_EQ(cmaes.restarts(), 0);
}

// Seeds 1..10 needed 5600 to 6600 evaluations, all to the global minimum.
TEST_P(ConvergenceTest, RosenbrockBelow1e8Within40000Evaluations) {
    Cmaes cmaes(tenDimensions(0.0, 0.5, GetParam()));
    testing::minimise(cmaes, testing::rosenbrock, 1e-8, 40000);
    EXPECT_LT(cmaes.bestCost(), 1e-8) << "after " << cmaes.evaluations() << " evaluations";
    for (double x : cmaes.bestSolution()) {
        EXPECT_NEAR(x, 1.0, 1e-3);
    }
}

// Condition number 1e6: seeds 1..10 needed 5500 to 6600 evaluations.
TEST_P(ConvergenceTest, EllipsoidBelow1e10Within15000Evaluations) {
    Cmaes cmaes(tenDimensions(1.0, 0.5, GetParam()));
    testing::minimise(cmaes, testing::ellipsoid, 1e-10, 15000);
    EXPECT_LT(cmaes.bestCost(), 1e-10) << "after " << cmaes.evaluations() << " evaluations";
    const Eigen::VectorXd& d = cmaes.state().axisLengths;
    // C learns the inverse Hessian: axis lengths spread by about 1000.
    EXPECT_GT(d.maxCoeff() / d.minCoeff(), 100.0);
}

INSTANTIATE_TEST_SUITE_P(Seeds, ConvergenceTest, ::testing::Values(1u, 2u, 3u));

}  // namespace
}  // namespace gaitlab

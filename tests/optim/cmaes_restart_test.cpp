// IPOP restarts: what triggers one and what a restart resets.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "objectives.h"
#include "optim/cmaes.h"
#include "optim/optimizer.h"

namespace gaitlab {
namespace {

CmaesSettings restartSettings(int dimension) {
    CmaesSettings settings;
    settings.dimension = dimension;
    settings.initialMean.assign(dimension, 1.0);
    settings.initialSigma = 0.5;
    settings.seed = 4;
    settings.restarts = true;
    return settings;
}

// Runs generations of `objective` until the first restart or `generations`.
template <class Objective>
void untilRestart(Cmaes& cmaes, Objective objective, int generations) {
    const int restarts = cmaes.restarts();
    for (int g = 0; g < generations && cmaes.restarts() == restarts; ++g) {
        std::vector<double> costs;
        for (const std::vector<double>& x : cmaes.ask()) {
            costs.push_back(objective(x));
        }
        cmaes.tell(costs);
    }
}

void expectFreshRun(Cmaes& cmaes, const Eigen::VectorXd& mean, int lambda) {
    const CmaesState& state = cmaes.state();
    EXPECT_EQ(state.mean, mean);
    EXPECT_EQ(state.lambda, lambda);
    EXPECT_EQ(state.sigma, state.settings.initialSigma);
    EXPECT_EQ(state.covariance, Eigen::MatrixXd::Identity(mean.size(), mean.size()));
    EXPECT_EQ(state.pathSigma, Eigen::VectorXd::Zero(mean.size()));
    EXPECT_EQ(state.pathC, Eigen::VectorXd::Zero(mean.size()));
    EXPECT_EQ(state.runGeneration, 0);
    EXPECT_EQ(static_cast<int>(cmaes.ask().size()), lambda);
}

Eigen::VectorXd vec(const std::vector<double>& values) {
    return Eigen::Map<const Eigen::VectorXd>(values.data(),
                                             static_cast<Eigen::Index>(values.size()));
}

TEST(CmaesRestartTest, CollapseRestartsFromTheBestWithTwiceThePopulation) {
    CmaesSettings settings = restartSettings(10);
    settings.collapseTolerance = 1e-2;  // the sphere shrinks sigma that far in a few hundred steps
    Cmaes cmaes(settings);
    untilRestart(cmaes, testing::sphere, 2000);
    ASSERT_EQ(cmaes.restarts(), 1);
    EXPECT_EQ(cmaes.lastRestartReason(), RestartReason::Collapse);
    expectFreshRun(cmaes, vec(cmaes.bestSolution()), 20);
    EXPECT_LT(cmaes.bestCost(), 1e-3);

    untilRestart(cmaes, testing::sphere, 2000);
    ASSERT_EQ(cmaes.restarts(), 2);
    EXPECT_EQ(cmaes.lastRestartReason(), RestartReason::Collapse);
    EXPECT_EQ(cmaes.populationSize(), 40);
}

TEST(CmaesRestartTest, RestartCanGoBackToTheInitialMean) {
    CmaesSettings settings = restartSettings(10);
    settings.collapseTolerance = 1e-2;
    settings.restartMean = RestartMean::InitialMean;
    Cmaes cmaes(settings);
    untilRestart(cmaes, testing::sphere, 2000);
    ASSERT_EQ(cmaes.restarts(), 1);
    expectFreshRun(cmaes, vec(settings.initialMean), 20);
}

TEST(CmaesRestartTest, StallRestartsAfterTheDefaultWindow) {
    // A flat cost improves once, in the first generation. The window is
    // 10 + ceil(30 n / lambda) for the first run's lambda of 10: 40
    // generations, also after the population has doubled.
    Cmaes cmaes(restartSettings(10));
    const auto flat = [](const std::vector<double>&) { return 2.5; };
    untilRestart(cmaes, flat, 40);
    EXPECT_EQ(cmaes.restarts(), 0);
    untilRestart(cmaes, flat, 1);
    ASSERT_EQ(cmaes.restarts(), 1);
    EXPECT_EQ(cmaes.generation(), 41);
    EXPECT_EQ(cmaes.lastRestartReason(), RestartReason::Stall);
    EXPECT_EQ(cmaes.populationSize(), 20);

    untilRestart(cmaes, flat, 1000);
    EXPECT_EQ(cmaes.restarts(), 2);
    EXPECT_EQ(cmaes.generation(), 41 + 41);
    EXPECT_EQ(cmaes.populationSize(), 40);
}

TEST(CmaesRestartTest, StallWindowAndToleranceAreSettings) {
    CmaesSettings settings = restartSettings(3);
    settings.stallGenerations = 5;
    settings.stallTolerance = 0.5;
    Cmaes cmaes(settings);
    // Steps of 1/16 per generation, exact in binary, add up to less than the
    // tolerance: only the first generation counts as an improvement.
    double cost = 10.0;
    const auto creeping = [&cost](const std::vector<double>&) { return cost; };
    for (int g = 0; g < 5; ++g) {
        untilRestart(cmaes, creeping, 1);
        cost -= 0.0625;
    }
    EXPECT_EQ(cmaes.restarts(), 0);
    untilRestart(cmaes, creeping, 1);
    EXPECT_EQ(cmaes.restarts(), 1);
    EXPECT_EQ(cmaes.lastRestartReason(), RestartReason::Stall);
}

TEST(CmaesRestartTest, WithoutIpopNeitherCollapseNorStallRestarts) {
    CmaesSettings settings = restartSettings(10);
    settings.restarts = false;
    settings.collapseTolerance = 1e-2;
    Cmaes cmaes(settings);
    testing::minimise(cmaes, testing::sphere, 1e-10, 6000);
    const auto flat = [](const std::vector<double>&) { return 0.0; };
    untilRestart(cmaes, flat, 100);
    EXPECT_EQ(cmaes.restarts(), 0);
    EXPECT_LT(cmaes.bestCost(), 1e-10);
}

TEST(CmaesRestartTest, BadConditioningRestartsEvenWithoutIpopAndKeepsThePopulation) {
    for (bool ipop : {false, true}) {
        CmaesSettings settings = restartSettings(10);
        settings.restarts = ipop;
        settings.maxCondition = 10.0;  // the ellipsoid's C passes it quickly
        Cmaes cmaes(settings);
        untilRestart(cmaes, testing::ellipsoid, 2000);
        ASSERT_EQ(cmaes.restarts(), 1) << "IPOP " << ipop;
        EXPECT_EQ(cmaes.lastRestartReason(), RestartReason::Numerical);
        expectFreshRun(cmaes, vec(cmaes.bestSolution()), ipop ? 20 : 10);
    }
}

TEST(CmaesRestartTest, IpopFindsTheGlobalMinimumOfRastrigin) {
    // Five dimensions from (3, ..., 3): the first runs end in local minima
    // and restart (collapse or stall); the seed below reached 1e-6 after 4
    // restarts and 13552 evaluations, population 8 -> 128.
    CmaesSettings settings;
    settings.dimension = 5;
    settings.initialMean.assign(5, 3.0);
    settings.initialSigma = 2.0;
    settings.seed = 1;
    settings.restarts = true;
    Cmaes cmaes(settings);
    int lambda = cmaes.populationSize();
    while (cmaes.bestCost() >= 1e-6 && cmaes.evaluations() < 30000) {
        const int restarts = cmaes.restarts();
        untilRestart(cmaes, testing::rastrigin, 1);
        if (cmaes.restarts() != restarts) {
            EXPECT_TRUE(cmaes.lastRestartReason() == RestartReason::Collapse ||
                        cmaes.lastRestartReason() == RestartReason::Stall);
            EXPECT_EQ(cmaes.populationSize(), 2 * lambda);
            lambda = cmaes.populationSize();
        }
    }
    EXPECT_LT(cmaes.bestCost(), 1e-6);
    EXPECT_GE(cmaes.restarts(), 2);
    for (double x : cmaes.bestSolution()) {
        EXPECT_NEAR(x, 0.0, 1e-3);
    }
}

// The evolution tool's optimiser restarts as its settings say: a flat
// fitness stalls a search that may restart, and never ends one that may not.
TEST(CmaesRestartTest, AnOptimizerRestartsOnlyWhenItsSettingsLetIt) {
    for (const bool restarts : {true, false}) {
        SCOPED_TRACE(restarts);
        OptimizerSettings settings;
        settings.network =
            NetDefinition{{3, {2}, 2}, Activation::BipolarSigmoid, WeightRule::Tenths, false};
        settings.restarts = restarts;
        const std::unique_ptr<Optimizer> optimizer = makeOptimizer(settings);
        for (int g = 0; g < 200; ++g) {
            const Optimizer::Candidates candidates = optimizer->ask();
            optimizer->tell(candidates, std::vector<double>(candidates.size(), 1.0));
        }
        EXPECT_EQ(optimizer->restarts() > 0, restarts);
    }
}

}  // namespace
}  // namespace gaitlab

// The update formulas of one generation against the tutorial's equations,
// worked out here from the asked candidates and the costs.

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <vector>

#include "optim/cmaes.h"
#include "optim/cmaes_parameters.h"

namespace gaitlab {
namespace {

// Recomputes one CMA-ES generation independently and compares the result with what Cmaes makes of
// the same candidates and costs. Tests call ask, keep the batch and the state as they stand before
// tell, then tell the costs and hold the new state against expectedUpdate or a hand-ranked mean.
// checkGenerations repeats that cycle so that covariance, paths and step size are also checked
// once they have left their starting values. Other tests cover the parameter formulas, the
// eigendecomposition, non-finite costs and candidates that the caller changed before scoring them.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
constexpr double kInf = std::numeric_limits<double>::infinity();

// Hansen's weights ln((lambda + 1) / 2) - ln i, normalised.
std::vector<double> recombinationWeights(int lambda) {
    // With lambda = 8 the raw values are ln 4.5, ln 2.25, ln 1.5 and ln 1.125, which normalise to
    // about 0.530, 0.286, 0.143 and 0.042. An odd lambda rounds mu down: 5 gives two weights.
    // Since i stays below (lambda + 1) / 2, every raw weight is positive and the sum cannot be
    // zero for lambda >= 2.
    std::vector<double> weights;
    for (int i = 1; i <= lambda / 2; ++i) {
        weights.push_back(std::log((lambda + 1) / 2.0) - std::log(i));
    }
    const double sum = std::accumulate(weights.begin(), weights.end(), 0.0);
    for (double& w : weights) {
        w /= sum;
    }
    return weights;
}

// The Map only views the vector's memory, but returning it as a VectorXd copies the values, so the
// result outlives the argument.
Eigen::VectorXd vec(const std::vector<double>& values) {
    return Eigen::Map<const Eigen::VectorXd>(values.data(),
                                             static_cast<Eigen::Index>(values.size()));
}

// The nonzero mean and a sigma other than 1 matter: an update that left out the shift by the mean
// or the scaling by sigma would give other numbers. A population of 8 means mu = 4, and tests that
// spell out eight costs depend on it.
CmaesSettings smallSettings() {
    CmaesSettings settings;
    settings.dimension = 4;
    settings.initialMean = {0.5, -1.0, 2.0, 0.25};
    settings.initialSigma = 0.7;
    settings.populationSize = 8;
    settings.seed = 42;
    return settings;
}

// Literal constants keep this check independent of the helper formulas below, so a mistake shared
// by the code and expectedUpdate would still show here.
TEST(CmaesParametersTest, TenDimensionsMatchTheTutorialFormulas) {
    // Values of the tutorial's formulas for n = 10, lambda = 10, worked out
    // apart in double precision.
    const CmaesParameters p = cmaesParameters(10, 10);
    EXPECT_EQ(p.mu, 5);
    const double weights[] = {0.45627264690340597, 0.2707530970017852, 0.16223111715866978,
                              0.08523354710016448, 0.025509591835974777};
    // Fatal on purpose: the loop indexes five weights and would read past the end of a shorter
    // vector.
    ASSERT_EQ(p.weights.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        EXPECT_NEAR(p.weights[i], weights[i], 1e-15) << i;
    }
    EXPECT_NEAR(p.muEff, 3.1672992814107017, 1e-13);
    EXPECT_NEAR(p.cC, 0.29499038303562225, 1e-15);
    // (muEff + 2) / (n + muEff + 5) = 5.1673 / 18.1673 = 0.28443. dSigma is 1 plus this value
    // here, because its middle term is zero while muEff stays below n + 2.
    EXPECT_NEAR(p.cSigma, 0.28442858794636744, 1e-15);
    EXPECT_NEAR(p.c1, 0.015283824524751714, 1e-16);
    EXPECT_NEAR(p.cMu, 0.02015428276120837, 1e-16);
    EXPECT_NEAR(p.dSigma, 1.2844285879463675, 1e-15);
    EXPECT_NEAR(p.chiN, 3.0847265651690123, 1e-15);
}

TEST(CmaesParametersTest, WeightsFollowTheFormulaForOddAndEvenPopulations) {
    for (int lambda : {2, 3, 4, 5, 7, 16, 17, 23}) {
        const CmaesParameters p = cmaesParameters(6, lambda);
        const std::vector<double> w = recombinationWeights(lambda);
        ASSERT_EQ(p.mu, lambda / 2) << "lambda " << lambda;
        ASSERT_EQ(p.weights.size(), w.size());
        for (std::size_t i = 0; i < w.size(); ++i) {
            EXPECT_NEAR(p.weights[i], w[i], 1e-15) << "lambda " << lambda << ", weight " << i;
        }
    }
}

TEST(CmaesParametersTest, DefaultPopulationIsFourPlusThreeLogN) {
    struct Case {
        int dimension;
        int lambda;
    };
    // 4 + floor(3 ln n): ln 85 = 4.44, ln 570 = 6.35.
    for (const Case& c : {Case{1, 4}, Case{2, 6}, Case{10, 10}, Case{85, 17}, Case{570, 23}}) {
        CmaesSettings settings;
        settings.dimension = c.dimension;
        EXPECT_EQ(initialPopulationSize(settings), c.lambda) << "n = " << c.dimension;
        // The two large dimensions check the formula alone; an optimizer is built and asked just
        // for the small ones.
        if (c.dimension <= 10) {
            EXPECT_EQ(Cmaes(settings).ask().size(), static_cast<std::size_t>(c.lambda));
        }
    }
}

// What one tell must make of a state, by the tutorial's equations, from the
// state before it, the asked candidates and their costs (all finite).
struct ExpectedUpdate {
    Eigen::VectorXd mean;
    // Measured in coordinates whitened by C^-1/2, so its length can be compared with chiN; pathC
    // stays in the unwhitened coordinates of C.
    Eigen::VectorXd pathSigma;
    Eigen::VectorXd pathC;
    Eigen::MatrixXd covariance;
    double sigma = 0.0;
    // False when pathSigma is too long: pathC then gets no new step, and the covariance update
    // makes up for the missing variance.
    bool hsig = false;
};

// `before` must be the state after ask and before tell, since its mean, sigma and basis are the
// ones the candidates are measured against. Everything is derived from that snapshot, including
// lambda, so the function also holds after a restart that changes the population.
ExpectedUpdate expectedUpdate(const CmaesState& before, const Cmaes::Candidates& asked,
                              const std::vector<double>& costs) {
    const int n = before.settings.dimension;
    const int lambda = before.lambda;
    const int mu = lambda / 2;
    const std::vector<double> w = recombinationWeights(lambda);
    double squares = 0.0;
    for (double v : w) {
        squares += v * v;
    }
    // The effective number of parents, between 1 and mu. For lambda = 8 the squared weights sum to
    // about 0.385, giving 2.60.
    const double muEff = 1.0 / squares;
    const double cc = (4.0 + muEff / n) / (n + 4.0 + 2.0 * muEff / n);
    const double cs = (muEff + 2.0) / (n + muEff + 5.0);
    const double c1 = 2.0 / ((n + 1.3) * (n + 1.3) + muEff);
    // The cap at 1 - c1 keeps the factor 1 - c1 - cmu of the old covariance from going negative
    // with large populations.
    const double cmu =
        std::min(1.0 - c1, 2.0 * (muEff - 2.0 + 1.0 / muEff) / ((n + 2.0) * (n + 2.0) + muEff));
    const double ds = 1.0 + 2.0 * std::max(0.0, std::sqrt((muEff - 1.0) / (n + 1.0)) - 1.0) + cs;
    // Approximates the expected length of a standard normal vector in n dimensions; n = 4 gives 2
    // * (1 - 1/16 + 1/336) = 1.881.
    const double chiN = std::sqrt(n) * (1.0 - 1.0 / (4.0 * n) + 1.0 / (21.0 * n * n));

    std::vector<int> order(lambda);
    std::iota(order.begin(), order.end(), 0);
    // Sorts indices so that asked and costs stay paired. The costs must be finite, because a NaN
    // would break the strict ordering std::sort requires, and the order among equal costs is
    // unspecified.
    std::sort(order.begin(), order.end(), [&costs](int a, int b) { return costs[a] < costs[b]; });
    Eigen::VectorXd meanStep = Eigen::VectorXd::Zero(n);
    Eigen::MatrixXd rankMu = Eigen::MatrixXd::Zero(n, n);
    for (int i = 0; i < mu; ++i) {
        // Steps are taken from the old mean in units of the old sigma; both must be read before
        // the update replaces them.
        const Eigen::VectorXd y = (vec(asked[order[i]]) - before.mean) / before.sigma;
        meanStep += w[i] * y;
        rankMu += w[i] * y * y.transpose();
    }
    // C^-1/2 from the decomposition ask sampled with, which may be older
    // than C itself.
    const Eigen::MatrixXd inverseSqrtC =
        before.basis * before.axisLengths.cwiseInverse().asDiagonal() * before.basis.transpose();
    ExpectedUpdate e;
    e.mean = before.mean + before.sigma * meanStep;
    // The path decays by 1 - cs and gains the whitened mean step. The square root scales that step
    // so that under random selection the path keeps the spread of a standard normal vector.
    e.pathSigma = (1.0 - cs) * before.pathSigma +
                  std::sqrt(cs * (2.0 - cs) * muEff) * inverseSqrtC * meanStep;
    // `before` has not counted this generation yet, hence the + 1: the first generation of a run
    // uses the exponent 2 in the bias correction below.
    const double generations = static_cast<double>(before.runGeneration + 1);
    // The path starts at zero and is too short at first; dividing by the square root corrects for
    // that. With n = 4 the limit is 1.4 + 2/5 = 1.8 times the expected length.
    e.hsig = e.pathSigma.norm() / std::sqrt(1.0 - std::pow(1.0 - cs, 2.0 * generations)) / chiN <
             1.4 + 2.0 / (n + 1.0);
    e.pathC = (1.0 - cc) * before.pathC +
              (e.hsig ? 1.0 : 0.0) * std::sqrt(cc * (2.0 - cc) * muEff) * meanStep;
    const Eigen::MatrixXd& c = before.covariance;
    // With hsig false the rank-one term loses the variance of the skipped step, and cc * (2 - cc)
    // * C puts it back. pathC has to be the updated path here, not the one in `before`.
    e.covariance = (1.0 - c1 - cmu) * c +
                   c1 * (e.pathC * e.pathC.transpose() + (e.hsig ? 0.0 : cc * (2.0 - cc)) * c) +
                   cmu * rankMu;
    // A path longer than chiN raises sigma and a shorter one lowers it. The cap limits growth to a
    // factor of e per generation.
    e.sigma = before.sigma * std::exp(std::min(1.0, cs / ds * (e.pathSigma.norm() / chiN - 1.0)));
    return e;
}

// Runs `generations` tells of `objective`, checking each against the
// equations; returns how many had h_sigma = 0.
template <class Objective>
int checkGenerations(Cmaes& cmaes, Objective objective, int generations) {
    int stalledPaths = 0;
    for (int g = 0; g < generations; ++g) {
        const Cmaes::Candidates asked = cmaes.ask();
        // Copied by value, since tell changes the state and the equations need the old one.
        const CmaesState before = cmaes.state();
        std::vector<double> costs;
        for (const std::vector<double>& x : asked) {
            costs.push_back(objective(x));
        }
        cmaes.tell(costs);
        const ExpectedUpdate e = expectedUpdate(before, asked, costs);
        const CmaesState& after = cmaes.state();
        const double tolerance = 1e-12;
        // Non-fatal checks, because gtest's ASSERT macros need a function returning void. The 1 +
        // norm makes the bound absolute for vectors near zero, where a purely relative one would
        // demand too much.
        EXPECT_LT((after.mean - e.mean).norm(), tolerance * (1.0 + e.mean.norm())) << g;
        EXPECT_LT((after.pathSigma - e.pathSigma).norm(), tolerance * (1.0 + e.pathSigma.norm()))
            << g;
        EXPECT_LT((after.pathC - e.pathC).norm(), tolerance * (1.0 + e.pathC.norm())) << g;
        EXPECT_LT((after.covariance - e.covariance).norm(), tolerance * e.covariance.norm()) << g;
        EXPECT_NEAR(after.sigma, e.sigma, tolerance * e.sigma) << g;
        // Counted from the equations' own hsig, so the caller can tell that both branches of the
        // formulas were exercised.
        stalledPaths += e.hsig ? 0 : 1;
    }
    return stalledPaths;
}

TEST(CmaesUpdateTest, FirstGenerationFollowsTheTutorialEquations) {
    const CmaesSettings settings = smallSettings();
    Cmaes cmaes(settings);
    const Cmaes::Candidates asked = cmaes.ask();
    const std::vector<double> costs = {3.0, -1.0, 7.5, 0.0, 2.0, -4.0, 9.0, 1.0};
    // Evaluated before tell, so the state can be passed straight in without a copy.
    const ExpectedUpdate e = expectedUpdate(cmaes.state(), asked, costs);
    cmaes.tell(costs);

    const CmaesState& state = cmaes.state();
    EXPECT_LT((state.mean - e.mean).norm(), 1e-14);
    EXPECT_LT((state.pathSigma - e.pathSigma).norm(), 1e-14);
    EXPECT_LT((state.pathC - e.pathC).norm(), 1e-14);
    EXPECT_LT((state.covariance - e.covariance).norm(), 1e-14);
    EXPECT_NEAR(state.sigma, e.sigma, 1e-15);
    // Ranked by cost, candidate 5 is the best.
    EXPECT_EQ(cmaes.bestCost(), -4.0);
    EXPECT_EQ(cmaes.bestSolution(), asked[5]);
    EXPECT_EQ(cmaes.generation(), 1);
    EXPECT_EQ(cmaes.evaluations(), 8);
}

TEST(CmaesUpdateTest, LaterGenerationsFollowTheEquationsWithAnAdaptedC) {
    // A slope makes p_sigma long enough to stall the rank-one path, and
    // stretches C away from I; a tilted ellipsoid then turns it.
    Cmaes cmaes(smallSettings());
    // The slope has a constant gradient, so successive mean steps point the same way and add up in
    // p_sigma.
    const int stalled = checkGenerations(
        cmaes, [](const std::vector<double>& x) { return x[0] + 2.0 * x[1] - x[3]; }, 12);
    EXPECT_GT(stalled, 0) << "h_sigma = 0 should have come up";
    EXPECT_GT(cmaes.state().axisLengths.maxCoeff() / cmaes.state().axisLengths.minCoeff(), 1.5);
    // Continues with the same optimizer, so these generations start from the stretched C. The
    // factor 100 on (x0 + x1)^2 couples two coordinates and gives C off-diagonal entries. The
    // count is ignored, as the checks happen inside.
    checkGenerations(
        cmaes,
        [](const std::vector<double>& x) {
            const double a = x[0] + x[1];
            return 100.0 * a * a + x[2] * x[2] + 10.0 * x[3] * x[3];
        },
        12);
}

TEST(CmaesUpdateTest, ARestartedRunStartsItsPathsAfresh) {
    // The bias correction of h_sigma counts the generations of the current
    // run, not of all runs.
    CmaesSettings settings = smallSettings();
    settings.restarts = true;
    // The first flat generation improves on the infinite starting cost, the second does not, and
    // one stalled generation is enough to restart.
    settings.stallGenerations = 1;
    Cmaes cmaes(settings);
    for (int g = 0; g < 2; ++g) {
        cmaes.ask();
        cmaes.tell(std::vector<double>(8, 1.0));  // flat: no improvement after the first
    }
    ASSERT_EQ(cmaes.restarts(), 1);
    // The first generation checked here needs the exponent 2 in the bias correction; counting the
    // two generations before the restart would make it 6 and could flip h_sigma.
    const int stalled = checkGenerations(
        cmaes, [](const std::vector<double>& x) { return x[0] + 2.0 * x[1] - x[3]; }, 12);
    EXPECT_GT(stalled, 0);
}

TEST(CmaesUpdateTest, EigendecompositionReproducesCAndIsOrthonormal) {
    Cmaes cmaes(smallSettings());
    // A tilted ellipsoid, so that C leaves the axes.
    for (int g = 0; g < 30; ++g) {
        const Cmaes::Candidates& candidates = cmaes.ask();
        std::vector<double> costs;
        for (const std::vector<double>& x : candidates) {
            const double a = x[0] + x[1];
            const double b = x[2] - 0.5 * x[3];
            costs.push_back(100.0 * a * a + b * b + x[1] * x[1] + 10.0 * x[3] * x[3]);
        }
        cmaes.tell(costs);
    }
    const CmaesState& state = cmaes.state();
    // With n = 4 and lambda = 8 the interval is under 2 evaluations: C is
    // decomposed after every generation.
    ASSERT_EQ(state.eigenEvaluations, state.evaluations);
    const Eigen::MatrixXd& b = state.basis;
    // axisLengths holds square roots of the eigenvalues, so they are squared to get C = B D^2 B^T.
    const Eigen::MatrixXd rebuilt =
        b * state.axisLengths.array().square().matrix().asDiagonal() * b.transpose();
    const double scale = state.covariance.norm();
    EXPECT_LT((rebuilt - state.covariance).norm(), 1e-12 * scale);
    EXPECT_LT((b.transpose() * b - Eigen::MatrixXd::Identity(4, 4)).norm(), 1e-12);
    EXPECT_GT(state.axisLengths.maxCoeff() / state.axisLengths.minCoeff(), 3.0)
        << "C should have stretched along the ellipsoid";
}

TEST(CmaesUpdateTest, NonFiniteCostsRankLastAndNeverBecomeTheBest) {
    const CmaesSettings settings = smallSettings();
    Cmaes cmaes(settings);
    const Cmaes::Candidates asked = cmaes.ask();
    // Exactly mu = 4 costs are finite, so they take all the weight. The -inf must not win, though
    // it compares below every other cost.
    const std::vector<double> costs = {kNaN, 5.0, -kInf, 1.0, kInf, 3.0, 2.0, kNaN};
    cmaes.tell(costs);

    // Finite ranking: 3 (1.0), 6 (2.0), 5 (3.0), 1 (5.0).
    const int best[] = {3, 6, 5, 1};
    const std::vector<double> w = recombinationWeights(8);
    Eigen::VectorXd expected = Eigen::VectorXd::Zero(4);
    for (int i = 0; i < 4; ++i) {
        // Summing the candidates themselves is enough: with weights that add up to 1, m + sigma *
        // sum w (x - m) / sigma reduces to sum w x.
        expected += w[i] * vec(asked[best[i]]);
    }
    EXPECT_LT((cmaes.mean() - expected).norm(), 1e-14);
    EXPECT_EQ(cmaes.bestCost(), 1.0);
    EXPECT_EQ(cmaes.bestSolution(), asked[3]);
    EXPECT_TRUE(cmaes.state().covariance.allFinite());
    EXPECT_TRUE(std::isfinite(cmaes.sigma()));
}

TEST(CmaesUpdateTest, AllNonFiniteCostsLeaveTheDistributionButCount) {
    Cmaes cmaes(smallSettings());
    const Cmaes::Candidates first = cmaes.ask();
    cmaes.tell({kNaN, kInf, -kInf, kNaN, kNaN, kInf, kNaN, -kInf});
    const CmaesState& state = cmaes.state();
    // Compared exactly, since the distribution must be left untouched, not recomputed to nearly
    // the same values.
    EXPECT_EQ(state.mean, vec(smallSettings().initialMean));
    EXPECT_EQ(state.sigma, smallSettings().initialSigma);
    EXPECT_EQ(state.covariance, Eigen::MatrixXd::Identity(4, 4));
    EXPECT_EQ(state.generation, 1);
    EXPECT_EQ(state.evaluations, 8);
    EXPECT_EQ(cmaes.bestCost(), kInf);
    EXPECT_TRUE(cmaes.bestSolution().empty());
    EXPECT_NE(cmaes.ask(), first) << "the next generation draws new candidates";
}

// The caller rounds candidates to what a network file keeps: six decimals
// by way of float.
Cmaes::Candidates roundedLikeTheFile(const Cmaes::Candidates& candidates) {
    Cmaes::Candidates rounded = candidates;
    for (std::vector<double>& candidate : rounded) {
        for (double& value : candidate) {
            // 0.123456789 becomes about 0.12345679 as a float and 0.123457 after rounding.
            value = std::round(static_cast<double>(static_cast<float>(value)) * 1e6) / 1e6;
        }
    }
    return rounded;
}

TEST(CmaesUpdateTest, ScoredCandidatesReplaceTheAskedOnes) {
    const CmaesSettings settings = smallSettings();
    Cmaes cmaes(settings);
    const Cmaes::Candidates scored = roundedLikeTheFile(cmaes.ask());
    // Guards the test's premise: had rounding changed nothing, the mean could not show which batch
    // was used. Asking again before tell gives the same batch.
    ASSERT_NE(scored, cmaes.ask());
    cmaes.tell(scored, {3.0, -1.0, 7.5, 0.0, 2.0, -4.0, 9.0, 1.0});

    const int best[] = {5, 1, 3, 7};
    const std::vector<double> w = recombinationWeights(8);
    Eigen::VectorXd expected = Eigen::VectorXd::Zero(4);
    for (int i = 0; i < 4; ++i) {
        expected += w[i] * vec(scored[best[i]]);
    }
    EXPECT_LT((cmaes.mean() - expected).norm(), 1e-14);
    EXPECT_EQ(cmaes.bestSolution(), scored[5]);
}

TEST(CmaesUpdateTest, TellingTheAskedCandidatesIsTheSameAsTellingCosts) {
    Cmaes a(smallSettings());
    Cmaes b(smallSettings());
    for (int g = 0; g < 5; ++g) {
        const Cmaes::Candidates candidates = a.ask();
        ASSERT_EQ(candidates, b.ask());
        std::vector<double> costs;
        for (const std::vector<double>& x : candidates) {
            costs.push_back(x[0] * x[0] + 3.0 * x[1] * x[1] + x[2] + x[3]);
        }
        a.tell(costs);
        b.tell(candidates, costs);
    }
    // Exact equality: both forms of tell must do the same arithmetic in the same order, as one
    // last-bit difference would carry into later generations.
    EXPECT_EQ(a.state().mean, b.state().mean);
    EXPECT_EQ(a.state().covariance, b.state().covariance);
    EXPECT_EQ(a.sigma(), b.sigma());
}

TEST(CmaesUpdateTest, AFarAlteredCandidateCannotDragTheMeanFar) {
    const CmaesSettings settings = smallSettings();
    Cmaes cmaes(settings);
    Cmaes::Candidates scored = cmaes.ask();
    scored[0][0] += 1000.0;  // altered far away and scored best
    cmaes.tell(scored, {-100.0, 1.0, 2.0, 3.0, 4.0, 5.0, 6.0, 7.0});

    // Each step is at most max(sqrt(n) + 2n / (n + 2), its asked length) long
    // (C = I here), and the weights sum to 1.
    double limit = std::sqrt(4.0) + 8.0 / 6.0;
    // Same settings and seed, so it draws the unaltered batch; scored[0] no longer has its asked
    // length. The mean step is a weighted average and so cannot be longer than its longest member.
    Cmaes reference(settings);
    for (const std::vector<double>& x : reference.ask()) {
        limit =
            std::max(limit, (vec(x) - vec(settings.initialMean)).norm() / settings.initialSigma);
    }
    const double moved = (cmaes.mean() - vec(settings.initialMean)).norm() / settings.initialSigma;
    // Unshortened, the mean would move by about w_1 * 1000 / sigma0 = 650.
    EXPECT_LE(moved, limit * (1.0 + 1e-12));
    EXPECT_EQ(cmaes.bestSolution(), scored[0]) << "the best is what was scored, unclipped";
}

}  // namespace
}  // namespace gaitlab

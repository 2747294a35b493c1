#pragma once

#include <cstdint>
#include <vector>

namespace gaitlab {

// Where an IPOP restart puts the new mean.
enum class RestartMean {
    BestEver,     // the best solution scored so far (the initial mean while there is none)
    InitialMean,  // CmaesSettings::initialMean again
};

// What a caller chooses for a CMA-ES run. Zero in a count means "the usual
// default for this dimension and population".
struct CmaesSettings {
    int dimension = 0;
    std::vector<double> initialMean;  // empty: all zeros
    double initialSigma = 0.3;
    int populationSize = 0;  // lambda; 0: 4 + floor(3 ln n)
    std::uint64_t seed = 0;

    // IPOP: when a run has converged or stalls, start again with twice the
    // population. Numerical trouble restarts the run whether or not this is
    // on (it keeps the population when off).
    bool restarts = false;
    RestartMean restartMean = RestartMean::BestEver;

    // Collapse: sigma * max sqrt(C_ii) below collapseTolerance * initialSigma.
    // Relative, so that it does not depend on the scale of the problem; the
    // default stops well before the network file's six decimals make every
    // candidate of a run round to the same weights.
    double collapseTolerance = 1e-5;
    // Stall: the generations' median cost has not dropped below its best by
    // more than stallTolerance (absolute) for stallGenerations generations;
    // 0 means 10 + ceil(30 n / lambda) for the first run's lambda.
    int stallGenerations = 0;
    double stallTolerance = 1e-12;
    // Numerical trouble includes an eigenvalue ratio of C above this.
    double maxCondition = 1e14;
};

// Throws std::invalid_argument with a one-line message for settings that no
// run can start from: dimension below 1, an initial mean of another length or
// not finite, a step size that is not positive and finite, a population of 1
// or below 0, a negative count or tolerance.
void validateCmaesSettings(const CmaesSettings& settings);

// The population a run starts with: the setting or the default.
int initialPopulationSize(const CmaesSettings& settings);

// Beyond this IPOP stops doubling the population.
inline constexpr int kMaxPopulationSize = 1 << 20;
inline constexpr int kMaxDimension = 1 << 14;

}  // namespace gaitlab

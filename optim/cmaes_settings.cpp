/*
 * Checks CMA-ES settings and works out the population a run starts with. Validation throws at the
 * first broken rule. It belongs before initialPopulationSize, which takes the logarithm of the
 * dimension and does no checking itself.
 */
#include "optim/cmaes_settings.h"

#include <cmath>
#include <stdexcept>
#include <string>

namespace gaitlab {

namespace {

void require(bool condition, const char* message) {
    if (!condition) {
        throw std::invalid_argument(std::string("CMA-ES settings: ") + message);
    }
}

bool nonNegativeFinite(double value) { return std::isfinite(value) && value >= 0.0; }

}  // namespace

void validateCmaesSettings(const CmaesSettings& settings) {
    require(settings.dimension >= 1 && settings.dimension <= kMaxDimension,
            "dimension must be between 1 and 16384");
    // Empty passes because it stands for all zeros; initialCmaesState fills it in.
    require(settings.initialMean.empty() ||
                static_cast<int>(settings.initialMean.size()) == settings.dimension,
            "initial mean has a length other than the dimension");
    for (double value : settings.initialMean) {
        require(std::isfinite(value), "initial mean is not finite");
    }
    require(std::isfinite(settings.initialSigma) && settings.initialSigma > 0.0,
            "initial step size must be positive and finite");
    require(settings.populationSize == 0 ||
                (settings.populationSize >= 2 && settings.populationSize <= kMaxPopulationSize),
            "population size must be 0 (default) or between 2 and 1048576");
    // An enum variable can hold a number that matches no enumerator, for instance after a cast, so
    // both values are checked by name.
    require(settings.restartMean == RestartMean::BestEver ||
                settings.restartMean == RestartMean::InitialMean,
            "unknown restart mean");
    require(nonNegativeFinite(settings.collapseTolerance),
            "collapse tolerance must be non-negative and finite");
    require(settings.stallGenerations >= 0, "stall generations must not be negative");
    require(nonNegativeFinite(settings.stallTolerance),
            "stall tolerance must be non-negative and finite");
    // No condition number is below 1, and the identity has exactly 1, so a useful limit lies above
    // that.
    require(std::isfinite(settings.maxCondition) && settings.maxCondition > 1.0,
            "maximum condition number must be finite and above 1");
}

int initialPopulationSize(const CmaesSettings& settings) {
    if (settings.populationSize != 0) {
        return settings.populationSize;
    }
    // Dimension 10 gives 3 ln 10 = 6.9, floored to 6, so 10 candidates. Dimension 1 gives 4, so
    // the default meets the minimum of 2.
    return 4 +
           static_cast<int>(std::floor(3.0 * std::log(static_cast<double>(settings.dimension))));
}

}  // namespace gaitlab

/*
 * Banks elapsed time and pays out whole steps; past the cap the whole balance goes, its fraction
 * included.
 */
#include "app/watch/step_pacer.h"

#include <cmath>

namespace gaitlab {

int StepPacer::stepsFor(double elapsedSeconds) {
    if (elapsedSeconds > 0) owed += elapsedSeconds;
    const double whole = std::floor(owed / stepSeconds);
    if (whole > maxSteps) {
        owed = 0;
        return maxSteps;
    }
    owed -= whole * stepSeconds;
    return static_cast<int>(whole);
}

}  // namespace gaitlab

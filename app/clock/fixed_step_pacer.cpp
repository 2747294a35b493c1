#include "physics/fixed_step_pacer.h"

#include <cmath>

namespace gaitlab {

namespace {
// Clock readings are whole milliseconds in single precision; an interval of
// exactly three steps must not come out a hair short of three.
constexpr double kSlack = 1e-6;
}  // namespace

FixedStepPacer::FixedStepPacer(double stepSeconds, int maxStepsPerCall)
    : step(stepSeconds), maxSteps(maxStepsPerCall) {}

int FixedStepPacer::stepsDue(double seconds) {
    if (seconds > 0) pending += seconds;
    const double whole = std::floor((pending + kSlack) / step);
    if (whole > maxSteps) {
        pending = 0;
        return maxSteps;
    }
    const int due = static_cast<int>(whole);
    pending = std::fmax(0.0, pending - due * step);
    return due;
}

}  // namespace gaitlab

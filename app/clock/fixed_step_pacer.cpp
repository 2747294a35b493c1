#include "app/clock/fixed_step_pacer.h"

#include <cmath>

namespace gaitlab {

namespace {
// Time that reaches a whole number of steps to within this counts as reaching
// it. Readings come rounded (whole milliseconds or a counter's quotient, in
// single precision) and neither a step of 1/60 s nor decimal intervals are
// exact in binary, so time that is meant to be k steps lands a few units in
// the last place either side of k * step (a single reading of 0.3 s is
// 2.9999999999999996 steps of 0.1 s; 0.1 + 0.2 is 3.0000000000000004).
// Falling short would take k - 1 steps and carry all but nothing of a whole
// step, leaving the picture a step behind the clock until a later cycle
// catches up unevenly; a step taken at most a microsecond early is never
// seen.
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
    // A sum let through by the slack leaves a hair below zero: nothing is owed.
    pending = std::fmax(0.0, pending - due * step);
    return due;
}

}  // namespace gaitlab

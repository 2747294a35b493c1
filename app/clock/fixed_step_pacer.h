#pragma once

namespace gaitlab {

// Turns measured intervals into a whole number of fixed steps: what is left
// over waits for the next interval, and a long stall yields at most
// `maxSteps` steps, the rest of it dropped.
class FixedStepPacer {
  public:
    FixedStepPacer(double stepSeconds, int maxSteps);

    // Adds `seconds` of real time (non-positive adds nothing) and returns
    // how many steps are due now.
    int stepsDue(double seconds);
    // Real time carried to the next interval, in [0, one step).
    double carried() const { return pending; }

  private:
    double step;
    int maxSteps;
    double pending = 0;
};

}  // namespace gaitlab

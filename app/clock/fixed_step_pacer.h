#pragma once

namespace gaitlab {

// Turns measured real time into a count of fixed steps, so that fixed-size
// steps keep pace with the clock: the clock decides how many steps a cycle
// takes, never how long a step is. Time not yet worth a whole step carries
// over to the next interval; a stall longer than `maxSteps` steps yields
// `maxSteps` and the rest is dropped, so that a slow cycle cannot make the
// next one slower still and a picture pauses with the program instead of
// racing to catch up.
class FixedStepPacer {
  public:
    FixedStepPacer(double stepSeconds, int maxSteps);

    // Adds `seconds` of real time (non-positive adds nothing: a clock going
    // back counts nothing) and returns how many steps are due now.
    int stepsDue(double seconds);
    // Real time carried to the next interval, in [0, one step).
    double carried() const { return pending; }
    // Forgets the time carried over, e.g. after a pause.
    void reset() { pending = 0; }

  private:
    double step;
    int maxSteps;
    double pending = 0;
};

}  // namespace gaitlab

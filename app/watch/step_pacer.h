#pragma once

namespace gaitlab {

// Turns measured real time into a count of fixed steps, so that fixed-size
// steps keep pace with the clock: the clock decides how many steps a cycle
// takes, never how long a step is. Time not yet worth a whole step carries
// over to the next cycle.
class StepPacer {
  public:
    explicit StepPacer(double stepSeconds, int maxStepsPerCycle)
        : stepSeconds(stepSeconds), maxSteps(maxStepsPerCycle) {}

    // Steps owed after `elapsedSeconds` more of real time. A stall longer than
    // maxStepsPerCycle steps is dropped rather than raced through, as the
    // lab drops long intervals: the picture pauses with the program.
    int stepsFor(double elapsedSeconds);
    // Forgets the time carried over, e.g. after a pause.
    void reset() { owed = 0; }

  private:
    double stepSeconds;
    int maxSteps;
    double owed = 0;
};

}  // namespace gaitlab

#pragma once

#include <optional>

#include "app/clock/step_clock.h"
#include "physics/sim_world.h"

namespace gaitlab {

// A program's world and, when the program follows real time, the clock that
// paces it: the world steps whatever it is given, the clock decides what.
// Both programs' scenes take their idle cycles through here; what differs
// between them is only the work each does around a world step.
class ClockedWorld {
  public:
    // Without a clock the world steps only the intervals it is given.
    ClockedWorld(const WorldSettings& world, std::optional<StepClock> clock);

    SimWorld& sim() { return world; }
    const SimWorld& sim() const { return world; }
    bool hasClock() const { return clock.has_value(); }

    // Fixed pacing: how many steps are due now, for a caller that takes them
    // one at a time itself. Needs a clock.
    int fixedStepsDue() { return clock->fixedStepsDue(); }
    // Fixed pacing: real time until the next step falls due, as of the last
    // reading; 0 otherwise.
    double secondsToNextStep() const {
        if (!clock || clock->settings().pacing != StepPacing::Fixed) return 0;
        return clock->secondsToNextFixedStep();
    }

    // Forgets the time since the last cycle (a paused display); nothing
    // without a clock.
    void skipInterval() {
        if (clock) clock->skipInterval();
    }

    // One idle cycle by the clock, with the scene's work `before` and
    // `after` each world step. Measured pacing: `before`, a step of the
    // measured interval unless its bounds drop it, then `after`; the work
    // is done whether or not the world steps. Fixed pacing: the pair around
    // each of the steps due, and no work when none is. Returns whether the
    // world stepped. Needs a clock.
    template <typename Before, typename After>
    bool stepByClock(Before&& before, After&& after) {
        if (clock->settings().pacing == StepPacing::Fixed) {
            const int due = clock->fixedStepsDue();
            for (int i = 0; i < due; ++i) {
                before();
                world.stepBy(kFixedStepSeconds);
                after();
            }
            return due > 0;
        }
        before();
        const std::optional<double> dt = clock->measuredStep();
        if (dt) world.stepBy(*dt);
        after();
        return dt.has_value();
    }

  private:
    // The caller builds the clock before the world, so that the lab's timer
    // line appears before the engine's world exists.
    std::optional<StepClock> clock;
    SimWorld world;
};

}  // namespace gaitlab

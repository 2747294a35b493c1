#pragma once

#include <iostream>
#include <optional>
#include <variant>

#include "app/clock/clock_settings.h"
#include "app/clock/fixed_step_pacer.h"
#include "app/clock/frame_timer.h"
#include "app/clock/high_res_timer.h"

namespace gaitlab {

// Where a clock's timer reads its time and writes its start-up line; tests
// replace the clocks to control every interval.
struct TimeSources {
    std::ostream* out = &std::cout;
    MillisecondClock milliseconds = realTimeMilliseconds();
    HighResCounter counter = monotonicCounter();
};

// A program's clock: the timer of its settings' kind, and what it makes of
// each reading under the settings' pacing and step bounds. Every reading
// consumes its interval.
class StepClock {
  public:
    // A frame timer writes its start-up line here.
    explicit StepClock(const ClockSettings& settings, TimeSources time = TimeSources{});

    // The next interval is measured from here: called once the world the
    // clock paces exists, so that a slow engine start-up is not stepped.
    void start();
    // Forgets the time since the last reading, so that a world held still (a
    // paused display) does not simulate the pause.
    void skipInterval();

    // Measured pacing: the interval since the last reading, or nothing when
    // the bounds drop it.
    std::optional<double> measuredStep();
    // Fixed pacing: how many steps of kFixedStepSeconds are due now (at most
    // kMaxFixedStepsPerCycle), the remainder carried.
    int fixedStepsDue();
    // Fixed pacing: real time until the next step falls due, as of the last
    // reading.
    double secondsToNextFixedStep() const { return kFixedStepSeconds - pacer.carried(); }

    const ClockSettings& settings() const { return clockSettings; }

  private:
    float elapsedSeconds();

    ClockSettings clockSettings;
    std::variant<FrameTimer, HighResTimer> timer;
    FixedStepPacer pacer{kFixedStepSeconds, kMaxFixedStepsPerCycle};
};

}  // namespace gaitlab

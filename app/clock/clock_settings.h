#pragma once

#include <limits>

#include "names/name_table.h"

namespace gaitlab {

// Which clock measures the real time between cycles.
enum class StepTimerKind {
    FrameTimer,    // real-time milliseconds; announces itself on standard output
    HighResTimer,  // monotonic high-resolution counter; silent
};

// How a program that follows its clock turns real time into world steps.
enum class StepPacing {
    Measured,  // one step of the measured interval per cycle
    Fixed,     // steps of kFixedStepSeconds; the remainder waits for the next cycle
};
inline constexpr auto kStepPacingNames = nameTable<StepPacing>(
    "step", {{StepPacing::Measured, "measured"}, {StepPacing::Fixed, "fixed"}});

// Everything in which the programs' clocks differ, side by side. The world
// itself knows no time: it steps the intervals these decide.
struct ClockSettings {
    StepTimerKind timer;
    // Measured pacing steps an interval in (0, longestStep] whole and drops
    // any other; the stepper refuses a zero interval.
    double longestStep;
    StepPacing pacing = StepPacing::Measured;
};

inline constexpr ClockSettings kLabClock{
    .timer = StepTimerKind::FrameTimer,
    // Compared in double: the float nearest 0.1 exceeds 0.1, so an interval
    // of exactly 100 ms is dropped too.
    .longestStep = 0.1,
};
inline constexpr ClockSettings kBenchClock{
    .timer = StepTimerKind::HighResTimer,
    // Any positive interval, however long, is stepped whole.
    .longestStep = std::numeric_limits<double>::infinity(),
};

// Fixed pacing: the step, and how many a cycle may take before the rest of
// a stall is dropped (as measured pacing drops long intervals), so that a
// slow cycle cannot make the next one slower still.
inline constexpr double kFixedStepSeconds = 1.0 / 60;
inline constexpr int kMaxFixedStepsPerCycle = 8;

}  // namespace gaitlab

#pragma once

namespace gaitlab {

// Which clock sizes a world step.
enum class StepTimerKind {
    FrameTimer,    // real-time milliseconds; announces itself on standard output
    HighResTimer,  // monotonic high-resolution counter; silent
};

// Everything in which the two programs' physics worlds differ, side by side.
struct WorldSettings {
    float gravity;  // along y, world units per second squared
    float erp;      // the solver's error reduction
    bool setCfm;    // false leaves the engine's default CFM
    float cfm;      // constraint force mixing when setCfm is true
    StepTimerKind timer;
    bool boundedStep;  // drop intervals outside (0, 0.1] s instead of stepping them
};

// The lab program keeps the single-precision engine's default CFM of 1e-5; a
// double-precision engine defaults to 1e-10, so the value is set explicitly.
inline constexpr WorldSettings kLabWorld{-39.24f, 0.8f, true, 1e-5f, StepTimerKind::FrameTimer,
                                         true};
inline constexpr WorldSettings kBenchWorld{-29.43f, 0.6f, true, 0.01f, StepTimerKind::HighResTimer,
                                           false};

// Shared by both programs.
inline constexpr int kSolverIterations = 5;
inline constexpr int kAutoDisableSteps = 5;
// Bodies rest when their squared linear and angular speeds stay at or below this.
inline constexpr double kAutoDisableSquaredSpeed = 0.1;
inline constexpr int kMaxContactsPerPair = 4;

}  // namespace gaitlab

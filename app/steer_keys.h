#pragma once

#include <optional>
#include <string>

#include "humanoid/command.h"

namespace gaitlab {

// The keys that steer figures that sense commands, the same in the watch
// window and in the lab:
//   i and k  ask for 0.5 units/s faster or slower
//   j and l  ask for a turn 0.1 rad/s more to the left or to the right
//   space    asks to stand still
enum class SteerChange { Faster, Slower, TurnLeft, TurnRight, Stop };
std::optional<SteerChange> steerChangeForKey(unsigned char key);

inline constexpr double kSpeedStep = 0.5;  // units a second
inline constexpr double kTurnStep = 0.1;   // radians a second

// What `now` becomes under `change`: in whole steps, so that a command by
// keys reads as what was pressed, and within the bounds any run may give
// its commands (kMostCommandSpeed, kMostCommandTurn), past which a press
// changes nothing. The heading asked for is kept: only its rate changes.
Command steered(const Command& now, SteerChange change);

// What a figure is asked, as the display lines show it:
// "asked speed 0.5 turn +0.1" (units/s, rad/s, + to the left).
std::string askedText(const Command& asked);

}  // namespace gaitlab

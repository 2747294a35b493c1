#pragma once

#include "names/name_table.h"

namespace gaitlab {

// What a figure is asked to do while it walks: a speed along a heading that
// turns at a rate. Headings are in radians from +z, positive towards +x (the
// figure's left, as it stands built), so that a positive turn rate turns it
// left; speeds are units/s (a unit is a quarter metre).
struct Command {
    double speed = 0;
    double turnRate = 0;
    double heading = 0;  // where the turn rate has brought the heading asked for
};

// What a command sense reads of the command, in the figure's own frame.
enum class CommandReading {
    // the speed asked for over the sense's scale, then the turn rate: a
    // figure told how to move and left to find its own way
    SpeedAndTurn,
    // how far the heading asked for lies to the left of the torso's, in
    // radians within +-pi, then the speed over the scale: a figure that can
    // steer back onto a course it drifted off
    HeadingAndSpeed,
};
inline constexpr auto kCommandReadingNames =
    nameTable<CommandReading>("reads", {{CommandReading::SpeedAndTurn, "speedAndTurn"},
                                        {CommandReading::HeadingAndSpeed, "headingAndSpeed"}});

}  // namespace gaitlab

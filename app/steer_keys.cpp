/*
 * Turns key presses into changed walking commands and words a command for display. A key first
 * becomes a SteerChange, or nothing when it steers nothing, and steered() then computes a new
 * command from the old one without keeping any state.
 */
#include "app/steer_keys.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "episode/command_schedule.h"

namespace gaitlab {

std::optional<SteerChange> steerChangeForKey(unsigned char key) {
    switch (key) {
        case 'i':
            return SteerChange::Faster;
        case 'k':
            return SteerChange::Slower;
        case 'j':
            return SteerChange::TurnLeft;
        case 'l':
            return SteerChange::TurnRight;
        case ' ':
            return SteerChange::Stop;
        default:
            return std::nullopt;
    }
}

Command steered(const Command& now, SteerChange change) {
    double speed = now.speed, turn = now.turnRate;
    switch (change) {
        case SteerChange::Faster:
            speed += kSpeedStep;
            break;
        case SteerChange::Slower:
            speed -= kSpeedStep;
            break;
        case SteerChange::TurnLeft:
            turn += kTurnStep;
            break;
        case SteerChange::TurnRight:
            turn -= kTurnStep;
            break;
        case SteerChange::Stop:
            speed = turn = 0;
            break;
    }
    // Copying first carries over whatever the two assignments below do not set.
    Command next = now;
    // Rounding to whole steps keeps repeated additions of 0.1 from drifting, and pulls in a value
    // between steps: 0.7 made faster is 1.2, or 2.4 steps, which becomes 1.0.
    next.speed = std::clamp(std::round(speed / kSpeedStep) * kSpeedStep, -kMostCommandSpeed,
                            kMostCommandSpeed);
    next.turnRate =
        std::clamp(std::round(turn / kTurnStep) * kTurnStep, -kMostCommandTurn, kMostCommandTurn);
    return next;
}

std::string askedText(const Command& asked) {
    char text[64];
    std::snprintf(text, sizeof text, "asked speed %.1f turn %+.1f", asked.speed, asked.turnRate);
    return text;
}

}  // namespace gaitlab

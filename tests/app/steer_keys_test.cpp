// The keys that steer a figure that senses commands, which the watch window
// and the lab share: which key asks what, in whole steps, within the bounds
// any run may give.
#include "app/steer_keys.h"

#include <gtest/gtest.h>

#include <map>

#include "episode/command_schedule.h"

namespace gaitlab {
namespace {

TEST(SteerKeys, OnlyIKJLAndSpaceSteer) {
    const std::map<int, SteerChange> changes = {
        {'i', SteerChange::Faster},    {'k', SteerChange::Slower}, {'j', SteerChange::TurnLeft},
        {'l', SteerChange::TurnRight}, {' ', SteerChange::Stop},
    };
    for (int key = 0; key < 256; ++key) {
        SCOPED_TRACE(key);
        const auto found = changes.find(key);
        const std::optional<SteerChange> got = steerChangeForKey(static_cast<unsigned char>(key));
        if (found == changes.end()) {
            EXPECT_FALSE(got);
        } else {
            EXPECT_EQ(got, found->second);
        }
    }
}

TEST(SteerKeys, EachChangeLandsOnWholeStepsWithinTheBoundsAndKeepsTheHeading) {
    const struct {
        const char* why;
        Command now;
        SteerChange change;
        double speed, turn;
    } cases[] = {
        {"half a unit faster", {1, 0.2, 0}, SteerChange::Faster, 1.5, 0.2},
        {"half a unit slower, past standing", {0, 0.2, 0}, SteerChange::Slower, -0.5, 0.2},
        {"a tenth to the left", {1, 0.2, 0}, SteerChange::TurnLeft, 1, 0.3},
        {"a tenth to the right, past straight", {1, 0, 0}, SteerChange::TurnRight, 1, -0.1},
        {"space stands still", {2.5, -0.6, 0}, SteerChange::Stop, 0, 0},
        // A drawn command lies between steps: the first press rounds it.
        {"drawn, faster", {2.7, -0.43, 0}, SteerChange::Faster, 3, -0.4},
        {"drawn, to the left", {2.7, -0.43, 0}, SteerChange::TurnLeft, 2.5, -0.3},
        // The bounds any run may give its commands hold the keys too.
        {"at the fastest", {kMostCommandSpeed, 0, 0}, SteerChange::Faster, kMostCommandSpeed, 0},
        {"at the fastest back",
         {-kMostCommandSpeed, 0, 0},
         SteerChange::Slower,
         -kMostCommandSpeed,
         0},
        {"at the sharpest left",
         {0, kMostCommandTurn, 0},
         SteerChange::TurnLeft,
         0,
         kMostCommandTurn},
        {"at the sharpest right",
         {0, -kMostCommandTurn, 0},
         SteerChange::TurnRight,
         0,
         -kMostCommandTurn},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        Command now = c.now;
        now.heading = 1.25;
        const Command next = steered(now, c.change);
        EXPECT_NEAR(next.speed, c.speed, 1e-12);
        EXPECT_NEAR(next.turnRate, c.turn, 1e-12);
        EXPECT_EQ(next.heading, 1.25);
    }
}

TEST(SteerKeys, TheTextSaysSpeedAndSignedTurn) {
    EXPECT_EQ(askedText(Command{0.5, 0.1, 3}), "asked speed 0.5 turn +0.1");
    EXPECT_EQ(askedText(Command{-1, -0.3, 0}), "asked speed -1.0 turn -0.3");
    EXPECT_EQ(askedText(Command{}), "asked speed 0.0 turn +0.0");
}

}  // namespace
}  // namespace gaitlab

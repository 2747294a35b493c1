// The track fitness and the tracking measures on a figure that cannot move:
// a block standing still whatever it is asked, so that what each command
// pays it and how far off it stays are worked out by hand.
#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "episode/episode.h"
#include "humanoid/body_library.h"

namespace gaitlab {
namespace {

// A wide block on a foot, which under the exact solver stands still within
// a few steps of its start's shake: what it is paid and how far off it is
// are the commands' alone.
const char* const kBlock = R"({
  "name": "block",
  "world": {"gravity": -39.24, "erp": 0.5, "cfm": 1e-5, "solver": "exact", "iterations": 10,
            "autoDisable": false, "selfContacts": false,
            "contact": {"friction": 1, "bounce": 0, "bounceVelocity": 0, "frictionFromLoad": true}},
  "ground": -1,
  "segments": [
    {"name": "block", "shape": "box", "size": [2, 1, 2], "centre": [0, 0, 0],
     "mass": {"density": 1}, "colour": [0.5, 0, 0, 1]},
    {"name": "foot", "shape": "box", "size": [2, 0.5, 2], "centre": [0, -0.75, 0],
     "mass": {"density": 1}, "colour": [0.2, 0.2, 0.2, 1]}
  ],
  "joints": [
    {"name": "ankle", "kind": "hinge", "parent": "foot", "child": "block",
     "anchor": {"on": "foot", "at": [0, 1, 0]},
     "axes": [{"axis": [1, 0, 0], "stops": [-0.5, 0.5], "torque": 1}]}
  ],
  "channels": [{"joint": "ankle", "control": "torque"}],
  "senses": [{"kind": "command", "reads": "speedAndTurn", "scale": 1}],
  "torso": "block",
  "feet": ["foot"],
  "limits": {"anchorDrift": 0.75, "speed": 200}
})";

// The block with no network, asked for one command held throughout.
EpisodeSettings stillBlock(double speed, double turnRate, double seconds) {
    EpisodeSettings settings;
    settings.body = BodyChoice{"block", bodyFromText(kBlock, "block"), false};
    settings.rigid = true;
    settings.fitness = FitnessKind::Track;
    settings.seconds = seconds;
    settings.schedule = {{.step = 0, .speed = speed, .turnRate = turnRate}};
    return settings;
}

EpisodeResult stood(const EpisodeSettings& settings) {
    const std::vector<float> unused(episodeNetwork(settings).shape.weightCount(), 0.0f);
    return runEpisode(settings, unused, StartKey{1, kHeldOutGeneration, 0});
}

TEST(TrackFitness, AFigureStandingStillIsPaidForWhatItWasAsked) {
    const struct {
        const char* asked;
        double speed, turnRate;
        double perSecond;  // exp(-speed^2 / 4) + 0.5 exp(-turn^2 / 0.25) at rest
    } cases[] = {
        {"stand still: all of both", 0, 0, 1.5},
        {"walk at 2: exp(-1) and all the turn's", 2, 0, std::exp(-1.0) + 0.5},
        {"walk at 4: exp(-4)", 4, 0, std::exp(-4.0) + 0.5},
        {"turn on the spot at 0.5: half of exp(-1)", 0, 0.5, 1 + 0.5 * std::exp(-1.0)},
        {"turn right as fast", 0, -0.5, 1 + 0.5 * std::exp(-1.0)},
    };
    // Whatever it is asked the block does the same, so each command's pay
    // differs from standing's by what the commands differ by alone.
    const EpisodeResult still = stood(stillBlock(0, 0, 3));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.asked);
        const EpisodeResult r = stood(stillBlock(c.speed, c.turnRate, 3));
        ASSERT_EQ(r.outcome, Outcome::Upright);
        EXPECT_EQ(r.torqueCost, still.torqueCost);
        // Over 3 s, less the motor's effort holding the joint.
        EXPECT_NEAR(r.fitness + 0.005 * r.torqueCost, 3 * c.perSecond, 0.002);
        EXPECT_NEAR(r.fitness - still.fitness, 3 * (c.perSecond - 1.5), 0.001);
    }
}

TEST(TrackFitness, TheErrorsAreMeasuredFromASecondAfterTheCommand) {
    // At speed 2 the still figure's speed is 2 off throughout, and its
    // heading right.
    const EpisodeResult walk = stood(stillBlock(2, 0, 3));
    EXPECT_NEAR(walk.speedError, 2, 0.01);
    EXPECT_NEAR(walk.headingError, 0, 0.001);
    // Turning at 0.5 the heading asked for is 0.5 t off at t: over t from 1
    // to 3 s, the root mean square 0.5 sqrt((27 - 1) / 3 / 2).
    const EpisodeResult turn = stood(stillBlock(0, 0.5, 3));
    EXPECT_NEAR(turn.speedError, 0, 0.01);
    EXPECT_NEAR(turn.headingError, 0.5 * std::sqrt(26.0 / 6), 0.01);
    EXPECT_NEAR(turn.turned, 0, 0.001);
    EXPECT_LT(turn.path, 0.05);
}

// Switched half way, the errors are those of the command switched to.
TEST(TrackFitness, TheErrorsAreTheLastCommandsAlone) {
    EpisodeSettings settings = stillBlock(3, 0, 4);
    settings.schedule.push_back({.step = 120, .speed = 1, .turnRate = 0});
    const EpisodeResult r = stood(settings);
    EXPECT_NEAR(r.speedError, 1, 0.001);
}

TEST(TrackFitness, AnEpisodeDrawsItsCommandsFromItsStartAndAKeyOverridesThem) {
    EpisodeSettings settings = stillBlock(0, 0, 20);
    settings.schedule.clear();
    settings.seconds = 20;
    settings.commands = CommandRanges{.speedMost = 3, .turnMost = 0.5};
    const std::vector<float> unused(episodeNetwork(settings).shape.weightCount(), 0.0f);
    const StartKey key{4, 2, 1};
    Episode episode(settings, unused, key);
    const CommandSchedule drawn = drawCommands(settings.commands, key, 20);
    ASSERT_GT(drawn.size(), 2u);
    EXPECT_EQ(episode.commands(), drawn);
    // The figure senses the first command from the first step.
    episode.step();
    EXPECT_EQ(episode.figure().command().speed, drawn[0].speed);
    EXPECT_EQ(episode.figure().command().turnRate, drawn[0].turnRate);
    // Asked by hand at step 1, the figure walks the new command from step 1
    // on, and nothing the draw said after it.
    const double heading = episode.figure().command().heading;
    episode.command(1.5, -0.25);
    EXPECT_EQ(episode.commands(),
              (CommandSchedule{drawn[0], {.step = 1, .speed = 1.5, .turnRate = -0.25}}));
    // Asked at once, for a window to show while paused.
    EXPECT_EQ(episode.figure().command().speed, 1.5);
    episode.step();
    EXPECT_EQ(episode.figure().command().speed, 1.5);
    EXPECT_EQ(episode.figure().command().turnRate, -0.25);
    // The heading asked for turned at the first command's rate for a step.
    EXPECT_DOUBLE_EQ(episode.figure().command().heading, heading + drawn[0].turnRate / 60);
}

TEST(TrackFitness, CommandsAndTheBodysSensesMustAgree) {
    EpisodeSettings plain;
    EXPECT_NO_THROW(checkCommands(plain));
    const struct {
        const char* why;
        EpisodeSettings settings;
        const char* says;
    } cases[] = {
        {"commands for a body that senses none",
         [] {
             EpisodeSettings s;
             s.commands.speedMost = 2;
             return s;
         }(),
         "walker: senses: none reads commands, but the episodes give them"},
        {"a schedule likewise",
         [] {
             EpisodeSettings s;
             s.schedule = {{.step = 0, .speed = 1, .turnRate = 0}};
             return s;
         }(),
         "walker: senses: none reads commands"},
        {"tracking nothing",
         [] {
             EpisodeSettings s;
             s.fitness = FitnessKind::Track;
             return s;
         }(),
         "walker: the track fitness needs commands to follow"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        try {
            checkCommands(c.settings);
            ADD_FAILURE() << "accepted";
        } catch (const std::invalid_argument& error) {
            EXPECT_NE(std::string(error.what()).find(c.says), std::string::npos) << error.what();
        }
    }
}

}  // namespace
}  // namespace gaitlab

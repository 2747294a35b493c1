// Evolved walkers that sense commands, steered in the lab: one command for
// every figure, changed by the steering keys within the bounds any run may
// give, each figure walking it in its own heading; the display line says it.
// Without such a body the keys are the lab's as ever.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <sstream>
#include <vector>

#include "app/hud_scene.h"
#include "app/lab/lab_figures.h"
#include "app/lab/lab_scene.h"
#include "episode/command_schedule.h"
#include "episode/episode.h"

namespace gaitlab {
namespace {

constexpr std::uint64_t kRunSeed = 5;
constexpr dReal kStep = static_cast<dReal>(1.0 / 60);

// The steering walker under its recipe's ranges, its network all zeros: it
// stands whatever it is asked, so that every figure stays in the world.
EpisodeSettings steeringRun() {
    EpisodeSettings settings;
    settings.body = chooseBody("walker-steer");
    settings.commands = CommandRanges{.speedMost = 4, .turnMost = 0.6};
    return settings;
}

std::vector<float> silentWeights(const EpisodeSettings& settings) {
    return std::vector<float>(episodeNetwork(settings).shape.weightCount(), 0.0f);
}

// The value a figure's command sense reads of the speed asked, over the
// sense's scale: what its network is given.
double sensedSpeed(Humanoid& figure) {
    const BodyDefinition& body = figure.definition();
    int at = 0;
    for (const SenseDefinition& sense : body.senses) {
        if (sense.kind == SenseKind::Command) {
            // Heading first, then the speed; a mirrored half reads the same speed.
            return figure.senseInputs()[at + 1] * sense.scale;
        }
        at += valueCount(sense.kind);
    }
    ADD_FAILURE() << "no command sense";
    return 0;
}

class LabSteerTest : public ::testing::Test {
  protected:
    LabSteerTest()
        : settings(steeringRun()),
          figures(runFigures(settings, kRunSeed, silentWeights(settings))),
          scene(std::nullopt, figures.program.world, figures, SlabKind::Thin, notices) {}

    void steps(int count) {
        for (int i = 0; i < count; ++i) scene.stepFixed(kStep);
    }

    EpisodeSettings settings;
    LabFigures figures;
    std::ostringstream notices;
    LabScene scene;
};

TEST(LabSteerStart, TheMiddleOfTheRunsSpeedsInWholeStepsStraightAhead) {
    const struct {
        const char* why;
        CommandRanges ranges;
        double speed;
    } cases[] = {
        {"the steering walker's recipe", {.speedMost = 4, .turnMost = 0.6}, 2},
        {"from a least speed", {.speedMost = 4, .speedLeast = 1, .turnMost = 0.6}, 2.5},
        {"between steps: the nearest", {.speedMost = 1.6, .turnMost = 0.6}, 1},
        {"speeds back and forth", {.speedMost = 2, .speedLeast = -2}, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const Command first = startingCommand(c.ranges);
        EXPECT_DOUBLE_EQ(first.speed, c.speed);
        EXPECT_EQ(first.turnRate, 0);
        EXPECT_EQ(first.heading, 0);
    }
    // Only a body that senses commands is steered.
    EpisodeSettings steering = steeringRun();
    const LabFigures steered = runFigures(steering, kRunSeed, silentWeights(steering));
    ASSERT_TRUE(steered.steering);
    EXPECT_EQ(steered.steering->speed, 2);
    EpisodeSettings walker;
    EXPECT_FALSE(runFigures(walker, kRunSeed, silentWeights(walker)).steering);
}

TEST_F(LabSteerTest, AKeyChangesWhatEveryFigureSensesFromItsNextStep) {
    scene.spawnHumanoid();
    steps(10);
    scene.spawnHumanoid();
    steps(10);
    for (const auto& figure : scene.getHumanoids()) EXPECT_NEAR(sensedSpeed(*figure), 2, 1e-6);
    const struct {
        unsigned char key;
        double speed, turn;
    } presses[] = {
        {'i', 2.5, 0}, {'k', 2, 0}, {'j', 2, 0.1}, {'l', 2, 0}, {'l', 2, -0.1}, {' ', 0, 0},
    };
    for (const auto& p : presses) {
        SCOPED_TRACE(p.key);
        EXPECT_EQ(scene.key(p.key), KeyResult::Handled);
        ASSERT_TRUE(scene.asked());
        EXPECT_DOUBLE_EQ(scene.asked()->speed, p.speed);
        EXPECT_NEAR(scene.asked()->turnRate, p.turn, 1e-12);
        // A figure dropped after the press walks it too.
        scene.spawnHumanoid();
        steps(1);
        for (const auto& figure : scene.getHumanoids()) {
            EXPECT_DOUBLE_EQ(figure->command().speed, p.speed);
            EXPECT_NEAR(figure->command().turnRate, p.turn, 1e-12);
            EXPECT_NEAR(sensedSpeed(*figure), p.speed, 1e-6);
        }
    }
    EXPECT_EQ(scene.getHumanoids().size(), 8u);
    EXPECT_EQ(notices.str(), "");
}

TEST_F(LabSteerTest, EachFigureTurnsItsOwnHeadingFromWhereItFacedWhenDropped) {
    const Humanoid& first = scene.spawnHumanoid();
    steps(30);
    EXPECT_EQ(first.command().heading, 0);  // straight ahead until a turn
    scene.key('j');
    scene.key('j');  // 0.2 rad/s to the left
    steps(60);
    const Humanoid& second = scene.spawnHumanoid();
    steps(60);
    // Each heading asked is the turn rate over the seconds it was walked.
    EXPECT_NEAR(first.command().heading, 0.2 * 2, 1e-6);
    EXPECT_NEAR(second.command().heading, 0.2 * 1, 1e-6);
    // A new rate turns each from where its own heading stands.
    scene.key('l');
    steps(60);
    EXPECT_NEAR(first.command().heading, 0.4 + 0.1, 1e-6);
    EXPECT_NEAR(second.command().heading, 0.2 + 0.1, 1e-6);
}

TEST_F(LabSteerTest, PressesPastTheBoundsAnyRunMayGiveChangeNothing) {
    scene.spawnHumanoid();
    const struct {
        unsigned char key;
        int presses;
        double speed, turn;
    } held[] = {
        {'i', 30, kMostCommandSpeed, 0},
        {'k', 50, -kMostCommandSpeed, 0},
        {'j', 40, -kMostCommandSpeed, kMostCommandTurn},
        {'l', 70, -kMostCommandSpeed, -kMostCommandTurn},
    };
    for (const auto& h : held) {
        SCOPED_TRACE(h.key);
        for (int i = 0; i < h.presses; ++i) scene.key(h.key);
        EXPECT_NEAR(scene.asked()->speed, h.speed, 1e-9);
        EXPECT_NEAR(scene.asked()->turnRate, h.turn, 1e-9);
        steps(1);
        EXPECT_NEAR(scene.getHumanoids().front()->command().speed, h.speed, 1e-9);
        EXPECT_NEAR(scene.getHumanoids().front()->command().turnRate, h.turn, 1e-9);
    }
    EXPECT_EQ(scene.overlay(), "asked speed -10.0 turn -3.0");
}

TEST_F(LabSteerTest, TheLineSaysTheCommandAndUnderTheDisplayLineIsItsSecond) {
    EXPECT_EQ(scene.overlay(), "asked speed 2.0 turn +0.0");
    scene.key(' ');
    scene.key('i');
    scene.key('j');
    EXPECT_EQ(scene.overlay(), "asked speed 0.5 turn +0.1");

    std::ostringstream report;
    auto lab = std::make_unique<LabScene>(std::nullopt, figures.program.world, figures);
    LabScene& inner = *lab;
    HudScene hud(std::move(lab), hudSubjectFor(inner), report, [] { return 0.0; });
    inner.spawnHumanoid();
    hud.key('k');
    EXPECT_EQ(hud.overlay(),
              "figures 1  time 0.0 s  steps/s 0  fps 0.0\nasked speed 1.5 turn +0.0");
    EXPECT_EQ(hud.key('q'), KeyResult::Quit);
    EXPECT_EQ(report.str(),
              "figures 1  time 0.0 s  steps/s 0  fps 0.0\nasked speed 1.5 turn +0.0\n"
              "0 frames in 0.0 s\n");
}

TEST(LabSteerNone, WithoutACommandSenseTheSteeringKeysDoNothing) {
    EpisodeSettings walker;  // the walker senses no commands
    std::ostringstream notices;
    const LabFigures figures = runFigures(walker, kRunSeed, silentWeights(walker));
    LabScene run(std::nullopt, figures.program.world, figures, SlabKind::Thin, notices);
    LabScene lab(std::nullopt);
    for (LabScene* scene : {&run, &lab}) {
        scene->spawnHumanoid();
        for (unsigned char key : {'i', 'k', 'j', 'l', ' '}) {
            EXPECT_EQ(scene->key(key), KeyResult::Ignored);
        }
        scene->stepFixed(kStep);
        EXPECT_FALSE(scene->asked());
        EXPECT_EQ(scene->overlay(), "");
        const Command& asked = scene->getHumanoids().front()->command();
        EXPECT_EQ(asked.speed, 0);
        EXPECT_EQ(asked.turnRate, 0);
    }
}

}  // namespace
}  // namespace gaitlab

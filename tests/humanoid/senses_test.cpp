// A figure's senses read from its built parts alone, no figure around them:
// every kind of sense, for a figure put by hand into a known pose, against
// values worked out here from the file below.
#include "humanoid/senses.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "humanoid/body_file.h"
#include "humanoid/figure_build.h"
#include "support/world_fixture.h"

namespace gaitlab {
namespace {

// A torso (mass 4) on a hinged leg (1) with a universal ankle and a foot
// (1) whose sole stands on the ground, 3.2 under the torso's centre.
const char* const kLeg = R"({
  "name": "leg",
  "world": {"gravity": -39.24, "erp": 0.5, "cfm": 1e-5, "solver": "quickStep", "iterations": 10,
            "autoDisable": false, "selfContacts": false,
            "contact": {"friction": 1, "bounce": 0, "bounceVelocity": 0, "frictionFromLoad": true}},
  "ground": -3.2,
  "segments": [
    {"name": "torso", "shape": "box", "size": [1, 2, 0.5], "centre": [0, 0, 0],
     "mass": {"total": 4}, "colour": [0.5, 0, 0, 1]},
    {"name": "leg", "shape": "box", "size": [0.3, 2, 0.3], "centre": [0, -2, 0],
     "mass": {"total": 1}, "colour": [0.5, 0, 0, 1]},
    {"name": "foot", "shape": "box", "size": [0.4, 0.2, 0.8], "centre": [0, -3.1, 0.2],
     "mass": {"total": 1}, "colour": [0.2, 0.2, 0.2, 1]}
  ],
  "joints": [
    {"name": "hip", "kind": "hinge", "parent": "torso", "child": "leg",
     "anchor": {"on": "leg", "at": [0, 1, 0]}, "axes": [{"axis": [1, 0, 0], "torque": 10}]},
    {"name": "ankle", "kind": "universal", "parent": "leg", "child": "foot",
     "anchor": {"on": "leg", "at": [0, -1, 0]},
     "axes": [{"axis": [1, 0, 0]}, {"axis": [0, 0, 1]}]}
  ],
  "channels": [{"joint": "hip", "control": "torque"}],
  "senses": [{"kind": "clock", "steps": 40},
             {"kind": "tilt", "segment": "torso"},
             {"kind": "tiltRate", "segment": "torso", "scale": 2},
             {"kind": "velocity", "segment": "leg", "scale": 1},
             {"kind": "centreOfMassVelocity", "scale": 2},
             {"kind": "height", "segment": "torso", "over": "foot", "scale": 2},
             {"kind": "jointAngle", "joint": "hip"},
             {"kind": "jointAngle", "joint": "ankle", "axis": 1},
             {"kind": "soleHeightDifference", "segment": "leg", "over": "foot"},
             {"kind": "footContact", "segment": "foot"},
             {"kind": "stanceOffset", "scale": 1},
             {"kind": "bias"},
             {"kind": "command", "reads": "speedAndTurn", "scale": 2},
             {"kind": "command", "reads": "headingAndSpeed", "scale": 4}],
  "torso": "torso",
  "feet": ["foot"],
  "limits": {"anchorDrift": 0.5, "speed": 100}
})";

enum Input {
    ClockSin,
    ClockCos,
    TiltForward,
    TiltSideways,
    TiltingForward,
    TiltingSideways,
    LegForward,
    LegSideways,
    ComForward,
    ComSideways,
    TorsoOverFoot,
    Hip,
    AnkleAboutZ,
    LegSoleOverFoot,
    FootContact,
    StanceForward,
    StanceSideways,
    Bias,
    CommandSpeed,
    CommandTurn,
    CommandHeadingOff,
    CommandHeadingSpeed,
    kInputs
};

// Built standing on the slab, with the torso's centre at (0.5, 0.7, -1);
// no world step ever runs, so only the test moves anything.
class LegSenses : public testing::WorldFixture {
  protected:
    explicit LegSenses(const std::string& text = kLeg)
        : body(parseBody(text, "leg.json")),
          parts(buildFigure(sim, body, Placement{{0.5, 0.7, -1}, {0, 0, 0}}, this)),
          senses(body, parts, command) {}

    ~LegSenses() override {
        for (const EngineJoint& j : parts.joints) dJointDestroy(j.joint);
    }

    std::vector<float> read(long clock = 0) {
        std::vector<float> values(kInputs, -99.0f);
        senses.readInto(values.data(), clock);
        return values;
    }
    dBodyID bodyOf(int segment) const { return parts.segments[segment]->getBody(); }

    BodyDefinition body;
    FigureParts parts;
    Command command;
    FigureSenses senses;
};

TEST_F(LegSenses, ReadsItsInputCountInTheBodysOrder) { ASSERT_EQ(body.inputCount(), kInputs); }

TEST_F(LegSenses, StandingAsBuilt) {
    const std::vector<float> v = read();
    EXPECT_EQ(v[ClockSin], 0.0f);
    EXPECT_EQ(v[ClockCos], 1.0f);
    for (Input still : {TiltForward, TiltSideways, TiltingForward, TiltingSideways, LegForward,
                        LegSideways, ComForward, ComSideways, Hip, AnkleAboutZ, StanceSideways}) {
        EXPECT_NEAR(v[still], 0.0, 1e-6) << still;
    }
    // The torso's centre 0.7 and the foot's -2.4, over the scale of 2.
    EXPECT_NEAR(v[TorsoOverFoot], (0.7 + 2.4) / 2, 1e-6);
    // The leg's lower face at -2.3, the sole on the ground at -2.5.
    EXPECT_NEAR(v[LegSoleOverFoot], 0.2, 1e-6);
    EXPECT_EQ(v[FootContact], 1.0f);
    // The centre of mass is 0.2 / 6 ahead of the torso and leg, the sole's
    // centre 0.2 ahead.
    EXPECT_NEAR(v[StanceForward], 0.2 - 0.2 / 6, 1e-6);
    EXPECT_EQ(v[Bias], 1.0f);
    // Asked for nothing: stand where it faces.
    for (Input none : {CommandSpeed, CommandTurn, CommandHeadingOff, CommandHeadingSpeed}) {
        EXPECT_EQ(v[none], 0.0f) << none;
    }
    EXPECT_TRUE(senses.footDown(0));
}

TEST_F(LegSenses, TheClockTurnsOnceEveryItsSteps) {
    // A quarter turn, and the same a whole turn later.
    for (long clock : {10L, 50L}) {
        const std::vector<float> v = read(clock);
        EXPECT_EQ(v[ClockSin], 1.0f) << clock;
        EXPECT_NEAR(v[ClockCos], 0.0f, 1e-7) << clock;
    }
    const std::vector<float> half = read(20);
    EXPECT_NEAR(half[ClockSin], 0.0f, 1e-7);
    EXPECT_EQ(half[ClockCos], -1.0f);
}

TEST_F(LegSenses, LeaningMovingAndLiftingTheFoot) {
    // The torso leans forward, 0.3 about +x, turning forward and to the left.
    dMatrix3 lean;
    dRFromAxisAndAngle(lean, 1, 0, 0, 0.3);
    dBodySetRotation(bodyOf(0), lean);
    dBodySetAngularVel(bodyOf(0), 2, 0, -1);
    // Torso forward at 3; leg forward at 3 and left at 1; foot left at 2.
    dBodySetLinearVel(bodyOf(0), 0, 0, 3);
    dBodySetLinearVel(bodyOf(1), 1, 0, 3);
    dBodySetLinearVel(bodyOf(2), 2, 0, 0);
    // The foot half a unit up, turned 0.2 about z.
    dMatrix3 turn;
    dRFromAxisAndAngle(turn, 0, 0, 1, 0.2);
    dBodySetRotation(bodyOf(2), turn);
    dBodySetPosition(bodyOf(2), 0.5, -1.9, -0.8);

    const std::vector<float> v = read();
    EXPECT_NEAR(v[TiltForward], std::sin(0.3), 1e-6);
    EXPECT_NEAR(v[TiltSideways], 0.0, 1e-6);
    EXPECT_NEAR(v[TiltingForward], 2.0 / 2, 1e-6);
    EXPECT_NEAR(v[TiltingSideways], -1.0 / 2, 1e-6);
    EXPECT_NEAR(v[LegForward], 3.0, 1e-6);
    EXPECT_NEAR(v[LegSideways], 1.0, 1e-6);
    // Momentum (0 + 1 + 2, 0, 12 + 3 + 0) over the mass of 6, over 2.
    EXPECT_NEAR(v[ComForward], 15.0 / 6 / 2, 1e-6);
    EXPECT_NEAR(v[ComSideways], 3.0 / 6 / 2, 1e-6);
    EXPECT_NEAR(v[TorsoOverFoot], (0.7 + 1.9) / 2, 1e-6);
    // The torso, the hip's parent, turned forward against the leg; the
    // foot, the ankle's child, turned about the ankle's second axis.
    EXPECT_NEAR(v[Hip], 0.3, 1e-6);
    EXPECT_NEAR(v[AnkleAboutZ], -0.2, 1e-6);
    // The turned foot reaches down by sin 0.2 of its half width and
    // cos 0.2 of its half height.
    const double sole = -1.9 - (std::sin(0.2) * 0.2 + std::cos(0.2) * 0.1);
    EXPECT_NEAR(v[LegSoleOverFoot], -2.3 - sole, 1e-6);
    EXPECT_EQ(v[FootContact], 0.0f);
    EXPECT_FALSE(senses.footDown(0));
    EXPECT_EQ(v[Bias], 1.0f);
}

TEST_F(LegSenses, StandingOnTheLowerFoot) {
    // The sole's centre moves with the foot, the centre of mass by a sixth
    // of that.
    dBodySetPosition(bodyOf(2), 0.5 + 0.6, -2.4, -0.8 - 0.3);
    const std::vector<float> v = read();
    EXPECT_NEAR(v[StanceForward], (0.2 - 0.3) - (0.2 - 0.3) / 6, 1e-6);
    EXPECT_NEAR(v[StanceSideways], 0.6 - 0.6 / 6, 1e-6);
}

// The command as the figure's own frame has it: the heading asked for
// against where the torso faces, turned about up by hand.
TEST_F(LegSenses, TheCommandInItsOwnFrame) {
    const struct {
        double torsoTurn;  // about +y, towards the left
        double heading;    // asked for
        double off;        // worked out by hand, within +-pi
    } cases[] = {
        {0, 0.4, 0.4},
        {0.1, 0.4, 0.3},
        {-0.5, -0.2, 0.3},
        // Past half a turn the short way round is the other way.
        {-3.0, 3.0, 6.0 - 2 * M_PI},
        {3.0, -3.0, 2 * M_PI - 6.0},
        // A heading that has turned once round is the same heading.
        {0.2, 0.2 + 2 * M_PI, 0},
    };
    for (const auto& c : cases) {
        dMatrix3 turn;
        dRFromAxisAndAngle(turn, 0, 1, 0, c.torsoTurn);
        dBodySetRotation(bodyOf(0), turn);
        command = Command{.speed = 3, .turnRate = -0.6, .heading = c.heading};
        const std::vector<float> v = read();
        EXPECT_NEAR(v[CommandSpeed], 3.0 / 2, 1e-6);
        EXPECT_NEAR(v[CommandTurn], -0.6, 1e-6);
        EXPECT_NEAR(v[CommandHeadingOff], c.off, 1e-5) << c.torsoTurn << " " << c.heading;
        EXPECT_NEAR(v[CommandHeadingSpeed], 3.0 / 4, 1e-6);
    }
}

// The leg reading its senses in the frame its torso faces.
class TurningLegSenses : public LegSenses {
  protected:
    TurningLegSenses() : LegSenses(inHeadingFrame()) {}
    static std::string inHeadingFrame() {
        nlohmann::json leg = nlohmann::json::parse(kLeg);
        leg["senseFrame"] = "heading";
        return leg.dump();
    }
};

// Turned to face +x (its left as built) and moving that way, the figure
// senses its speed forward and its lean as its own, whichever way it faces;
// the heading off the one asked for is the same as in the level frame.
TEST_F(TurningLegSenses, ForwardAndLeftAreWhereTheTorsoFaces) {
    for (const double facing : {0.0, M_PI / 2, -2.0}) {
        SCOPED_TRACE(facing);
        // Turned about up, then leaning forward by 0.3 about its own left.
        dMatrix3 turn, lean, both;
        dRFromAxisAndAngle(turn, 0, 1, 0, facing);
        dRFromAxisAndAngle(lean, 1, 0, 0, 0.3);
        dMultiply0(both, turn, lean, 3, 3, 3);
        dBodySetRotation(bodyOf(0), both);
        // The leg moving 3 along the torso's forward and 1 to its left.
        const double forward[3] = {std::sin(facing), 0, std::cos(facing)};
        const double left[3] = {std::cos(facing), 0, -std::sin(facing)};
        dBodySetLinearVel(bodyOf(1), 3 * forward[0] + left[0], 0, 3 * forward[2] + left[2]);
        command = Command{.speed = 1, .turnRate = 0, .heading = facing + 0.25};
        const std::vector<float> v = read();
        EXPECT_NEAR(v[TiltForward], std::sin(0.3), 1e-6);
        EXPECT_NEAR(v[TiltSideways], 0.0, 1e-6);
        EXPECT_NEAR(v[LegForward], 3.0, 1e-6);
        EXPECT_NEAR(v[LegSideways], 1.0, 1e-6);
        EXPECT_NEAR(v[CommandHeadingOff], 0.25, 1e-6);
    }
}

// A slope is gravity turned over flat ground: standing square to it, the
// figure leans back from gravity's up, and its forward speed along the
// ground is partly upward.
TEST_F(LegSenses, OnASlopeItSensesGravityNotTheGround) {
    const double a = 6 * M_PI / 180, g = 39.24;
    dWorldSetGravity(world(), 0, -g * std::cos(a), -g * std::sin(a));  // uphill along +z
    dBodySetLinearVel(bodyOf(1), 0, 0, 3);
    const std::vector<float> v = read();
    EXPECT_NEAR(v[TiltForward], -std::sin(a), 1e-6);
    EXPECT_NEAR(v[TiltSideways], 0.0, 1e-6);
    EXPECT_NEAR(v[LegForward], 3 * std::cos(a), 1e-6);
    // Straight up the torso from the foot is partly backwards from gravity's up.
    EXPECT_NEAR(v[TorsoOverFoot], ((0.7 + 2.4) * std::cos(a) - 0.2 * std::sin(a)) / 2, 1e-6);
}

}  // namespace
}  // namespace gaitlab

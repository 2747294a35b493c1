// A figure's channels driven from outputs, on its built parts alone: the
// torque on a torque channel's axis, the motor speed towards a target
// channel's angle, a held axis's motor, and the efforts read back.
#include "humanoid/actuation.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <vector>

#include "humanoid/body_file.h"
#include "humanoid/figure_build.h"
#include "support/world_fixture.h"

namespace gaitlab {
namespace {

// Three boxes of unit mass on one centre, the anchor of both joints: a hand
// whose hinge tracks targets, and a foot whose universal joint is driven
// by a torque about x and held about z. Turning about the shared centre
// needs no force at the anchors, so a joint's only torque about its axis
// is its motor's.
const char* const kHandAndFoot = R"({
  "name": "hand-and-foot",
  "world": {"gravity": -39.24, "erp": 0.5, "cfm": 1e-5, "solver": "quickStep", "iterations": 10,
            "autoDisable": false, "selfContacts": false,
            "contact": {"friction": 1, "bounce": 0, "bounceVelocity": 0, "frictionFromLoad": true}},
  "ground": -1,
  "segments": [
    {"name": "base", "shape": "box", "size": [1, 1, 1], "centre": [0, 0, 0],
     "mass": "unit", "colour": [0.5, 0, 0, 1]},
    {"name": "hand", "shape": "box", "size": [1, 1, 1], "centre": [0, 0, 0],
     "mass": "unit", "colour": [0.5, 0, 0, 1]},
    {"name": "foot", "shape": "box", "size": [1, 1, 1], "centre": [0, 0, 0],
     "mass": "unit", "colour": [0.5, 0, 0, 1]}
  ],
  "joints": [
    {"name": "wrist", "kind": "hinge", "parent": "base", "child": "hand",
     "anchor": {"on": "hand", "at": [0, 0, 0]},
     "axes": [{"axis": [1, 0, 0], "torque": 1, "target": {"gain": 10, "range": [-0.5, 0.8]}}]},
    {"name": "ankle", "kind": "universal", "parent": "base", "child": "foot",
     "anchor": {"on": "foot", "at": [0, 0, 0]},
     "axes": [{"axis": [1, 0, 0], "torque": 20}, {"axis": [0, 0, 1], "hold": {"gain": 4, "torque": 3}}]}
  ],
  "channels": [{"joint": "wrist", "control": "target"}, {"joint": "ankle", "control": "torque"}],
  "senses": [{"kind": "bias"}],
  "torso": "base",
  "feet": [],
  "limits": {"anchorDrift": 0.5, "speed": 100}
})";

enum Segment { Base, Hand, Foot };
enum Joint { Wrist, Ankle };

const BodyDefinition& handAndFoot() {
    static const BodyDefinition body = parseBody(kHandAndFoot, "hand-and-foot.json");
    return body;
}

// In the body's own world, where its segments never touch each other, and
// without gravity.
class HandAndFoot : public testing::WorldFixture {
  protected:
    HandAndFoot()
        : WorldFixture(withBodyPhysics(WorldSettings{}, handAndFoot())),
          body(handAndFoot()),
          parts(buildFigure(sim, body, Placement{{0, 5, 0}, {0, 0, 0}}, this)),
          actuation(body, parts) {
        dWorldSetGravity(world(), 0, 0, 0);
    }
    ~HandAndFoot() override {
        for (const EngineJoint& j : parts.joints) dJointDestroy(j.joint);
    }

    dBodyID bodyOf(Segment s) const { return parts.segments[s]->getBody(); }
    dJointID jointOf(Joint j) const { return parts.joints[j].joint; }
    // Turns a segment about a world axis through the shared centre.
    void turn(Segment s, double x, double y, double z, double angle) {
        dMatrix3 r;
        dRFromAxisAndAngle(r, x, y, z, angle);
        dBodySetRotation(bodyOf(s), r);
    }

    const BodyDefinition& body;
    FigureParts parts;
    Actuation actuation;
};

TEST(ChannelTarget, PicksAnAngleAlongEitherHalfOfTheRange) {
    ChannelDefinition channel;
    channel.range = {-0.5, 0.8};
    struct Row {
        float output;
        double target;
    };
    const Row rows[] = {
        {0, 0},          // the built angle
        {0.5f, 0.4},     // half way to the high end
        {-0.5f, -0.25},  // half way to the low end
        {1, 0.8},        // the ends
        {-1, -0.5},      //
        {3, 0.8},        // beyond them, no further
        {-2.5f, -0.5},   //
    };
    for (const Row& row : rows)
        EXPECT_EQ(channelTarget(channel, row.output), row.target) << row.output;
}

TEST(ChannelTorque, IsTheOutputTimesTheTorqueInSinglePrecision) {
    ChannelDefinition channel;
    channel.torque = 20;
    EXPECT_EQ(channelTorque(channel, 0.5f), 10.0f);
    EXPECT_EQ(channelTorque(channel, -0.3f), static_cast<float>(-0.3f * 20.0));
}

TEST_F(HandAndFoot, ATargetChannelsMotorRunsTowardsItsAngleAtItsGain) {
    ASSERT_EQ(dJointGetHingeParam(jointOf(Wrist), dParamFMax), 1.0);
    // As built, the wrist at 0 and asked for 0.4: 10 rad/s per rad.
    actuation.drive(std::vector<float>{0.5f, 0}.data());
    EXPECT_NEAR(dJointGetHingeParam(jointOf(Wrist), dParamVel), 4.0, 1e-9);
    // The hand turned forward by 0.2 puts the wrist at -0.2.
    turn(Hand, 1, 0, 0, 0.2);
    actuation.drive(std::vector<float>{0.5f, 0}.data());
    EXPECT_NEAR(dJointGetHingeParam(jointOf(Wrist), dParamVel), 6.0, 1e-9);
    actuation.drive(std::vector<float>{-1.0f, 0}.data());
    EXPECT_NEAR(dJointGetHingeParam(jointOf(Wrist), dParamVel), 10 * (-0.5 + 0.2), 1e-9);
}

TEST_F(HandAndFoot, ATorqueChannelTurnsTheParentAlongItsAxisAndTheChildAgainstIt) {
    actuation.drive(std::vector<float>{0, -0.25f}.data());
    EXPECT_NEAR(dBodyGetTorque(bodyOf(Base))[0], -5.0, 1e-9);
    EXPECT_NEAR(dBodyGetTorque(bodyOf(Foot))[0], 5.0, 1e-9);
    EXPECT_EQ(dBodyGetTorque(bodyOf(Hand))[0], 0.0);
    EXPECT_EQ(actuation.efforts()[1], -5.0);
}

TEST_F(HandAndFoot, AHeldAxisIsDrivenBackToItsBuiltAngle) {
    EXPECT_EQ(dJointGetUniversalParam(jointOf(Ankle), dParamFMax2), 3.0);
    actuation.drive(std::vector<float>{0, 0}.data());
    EXPECT_EQ(dJointGetUniversalParam(jointOf(Ankle), dParamVel2), 0.0);
    // The foot turned by 0.1 about z puts the ankle's second axis at -0.1.
    turn(Foot, 0, 0, 1, 0.1);
    actuation.drive(std::vector<float>{0, 0}.data());
    EXPECT_NEAR(dJointGetUniversalParam(jointOf(Ankle), dParamVel2), 4 * 0.1, 1e-9);
    // The driven axis has no motor.
    EXPECT_EQ(dJointGetUniversalParam(jointOf(Ankle), dParamVel), 0.0);
}

TEST_F(HandAndFoot, ATargetChannelsEffortIsWhatItsMotorPushedInTheLastStep) {
    // Asked for 8 rad/s, far more than its limit of 1 reaches in a step: it
    // pushes its whole limit, turning the base along +x.
    actuation.drive(std::vector<float>{1.0f, 0}.data());
    EXPECT_EQ(actuation.efforts()[0], 0.0);  // nothing pushed yet
    step(1);
    EXPECT_NEAR(actuation.efforts()[0], 1.0, 1e-6);
    EXPECT_GT(dBodyGetAngularVel(bodyOf(Base))[0], 0.0);
    EXPECT_LT(dBodyGetAngularVel(bodyOf(Hand))[0], 0.0);
}

TEST_F(HandAndFoot, ARestingFigureKeepsOnlyThisCyclesTorque) {
    // The engine would keep a disabled body's torque until it wakes.
    for (dBodyID b : parts.bodies) dBodyDisable(b);
    for (int cycle = 0; cycle < 3; ++cycle) {
        actuation.drive(std::vector<float>{0, -0.25f}.data());
        step(1);
    }
    EXPECT_NEAR(dBodyGetTorque(bodyOf(Base))[0], -5.0, 1e-9);
    EXPECT_NEAR(dBodyGetTorque(bodyOf(Foot))[0], 5.0, 1e-9);
}

}  // namespace
}  // namespace gaitlab

// Every kind of part a body file can name, built: a ball joint (a ball and
// an Euler angular motor), a universal joint, a turned segment, each mass
// rule, channels on the axes of each, and the senses the lab's bodies do not
// use. Expected values are worked out here from the file below.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <memory>
#include <vector>

#include "humanoid/body_file.h"
#include "humanoid/humanoid.h"
#include "support/world_fixture.h"

namespace gaitlab {
namespace {

// A pelvis on one leg with a foot, and an arm laid along y by a quarter turn
// about z. The foot's sole is at -2.45 in the figure's frame.
const char* const kOneLeg = R"({
  "name": "one-leg",
  "world": {"gravity": -39.24, "erp": 0.5, "cfm": 1e-5, "solver": "quickStep", "iterations": 10,
            "autoDisable": false, "selfContacts": false,
            "contact": {"friction": 1, "bounce": 0, "bounceVelocity": 0, "frictionFromLoad": true}},
  "ground": -2.45,
  "segments": [
    {"name": "pelvis", "shape": "box", "size": [1, 0.5, 0.5], "centre": [0, 0, 0],
     "mass": {"total": 10}, "colour": [0.5, 0, 0, 1]},
    {"name": "leg", "shape": "box", "size": [0.3, 2, 0.3], "centre": [0, -1.25, 0],
     "mass": {"density": 2}, "colour": [0.5, 0, 0, 1]},
    {"name": "foot", "shape": "box", "size": [0.4, 0.2, 0.8], "centre": [0, -2.35, 0.2],
     "mass": "unit", "colour": [0.2, 0.2, 0.2, 1]},
    {"name": "arm", "shape": "box", "size": [2, 0.2, 0.2], "centre": [0.8, -0.75, 0],
     "orientation": [0.7071067811865476, 0, 0, 0.7071067811865476],
     "mass": "unit", "colour": [0.5, 0, 0, 1]}
  ],
  "joints": [
    {"name": "hip", "kind": "ball", "parent": "pelvis", "child": "leg",
     "anchor": {"on": "leg", "at": [0, 1, 0]},
     "axes": [{"axis": [1, 0, 0], "torque": 100},
              {"axis": [0, 1, 0], "stops": [-1, 1]},
              {"axis": [0, 0, 1], "torque": 50, "target": {"gain": 10, "range": [-0.5, 0.5]}}]},
    {"name": "ankle", "kind": "universal", "parent": "leg", "child": "foot",
     "anchor": {"on": "leg", "at": [0, -1, 0]},
     "axes": [{"axis": [1, 0, 0], "stops": [-0.5, 0.5]},
              {"axis": [0, 0, 1], "torque": 20,
               "target": {"gain": 5, "fudge": 0.5, "range": [-0.3, 0.3]}}]},
    {"name": "shoulder", "kind": "hinge", "parent": "pelvis", "child": "arm",
     "anchor": {"on": "arm", "at": [1, 0, 0]}, "axes": [{"axis": [1, 0, 0], "torque": 30}]}
  ],
  "channels": [{"joint": "hip", "axis": 0, "control": "torque"},
               {"joint": "hip", "axis": 2, "control": "target"},
               {"joint": "ankle", "axis": 1, "control": "target"},
               {"joint": "shoulder", "control": "torque"}],
  "senses": [{"kind": "jointAngle", "joint": "hip", "axis": 0},
             {"kind": "jointAngle", "joint": "hip", "axis": 1},
             {"kind": "jointAngle", "joint": "hip", "axis": 2},
             {"kind": "jointAngle", "joint": "ankle", "axis": 1},
             {"kind": "footContact", "segment": "foot"},
             {"kind": "stanceOffset", "scale": 1},
             {"kind": "centreOfMassVelocity", "scale": 2},
             {"kind": "tilt", "segment": "pelvis"},
             {"kind": "bias"}],
  "torso": "pelvis",
  "feet": ["foot"],
  "limits": {"anchorDrift": 0.5, "speed": 100}
})";

enum Input {
    HipX,
    HipY,
    HipZ,
    AnkleZ,
    FootContact,
    StanceForward,
    StanceSideways,
    ComForward,
    ComSideways,
    TiltForward,
    TiltSideways,
    Bias
};

// Standing on the slab, its sole on the slab's top face.
class OneLeg : public testing::WorldFixture {
  protected:
    OneLeg()
        : body(std::make_shared<const BodyDefinition>(parseBody(kOneLeg, "one-leg.json"))),
          origin{0.5, kGroundHeight + body->originAboveGround(), -1.0} {
        figure = std::make_unique<Humanoid>(sim, body, Placement{origin, {0, 0, 0}}, nullptr);
    }

    dJointID motorOf(dBodyID b) const {
        for (int i = 0; i < dBodyGetNumJoints(b); ++i) {
            if (dJointGetType(dBodyGetJoint(b, i)) == dJointTypeAMotor) return dBodyGetJoint(b, i);
        }
        return nullptr;
    }

    void expectNear(const dReal* got, Vec3d want, double tolerance, const char* what) {
        EXPECT_NEAR(got[0], want.x, tolerance) << what;
        EXPECT_NEAR(got[1], want.y, tolerance) << what;
        EXPECT_NEAR(got[2], want.z, tolerance) << what;
    }

    std::shared_ptr<const BodyDefinition> body;
    Vec3d origin;
    std::unique_ptr<Humanoid> figure;
};

TEST_F(OneLeg, ABallJointIsABallBesideAnEulerMotor) {
    dJointID hip = figure->joint("hip");
    ASSERT_EQ(dJointGetType(hip), dJointTypeBall);
    dVector3 anchor;
    dJointGetBallAnchor(hip, anchor);
    // The leg's top face: its centre plus half its height.
    expectNear(anchor, {origin.x, origin.y - 1.25 + 1, origin.z}, 1e-6, "hip anchor");

    dJointID motor = motorOf(figure->segment("leg").getBody());
    ASSERT_NE(motor, nullptr);
    EXPECT_EQ(dJointGetAMotorMode(motor), dAMotorEuler);
    EXPECT_EQ(dJointGetBody(motor, 0), figure->segment("pelvis").getBody());
    dVector3 axis;
    dJointGetAMotorAxis(motor, 0, axis);
    expectNear(axis, {1, 0, 0}, 1e-12, "first axis");
    dJointGetAMotorAxis(motor, 2, axis);
    expectNear(axis, {0, 0, 1}, 1e-12, "last axis");
    EXPECT_EQ(dJointGetAMotorParam(motor, dParamLoStop2), -1.0);
    EXPECT_EQ(dJointGetAMotorParam(motor, dParamHiStop2), 1.0);
    // The target channel on the last axis: its motor's limit.
    EXPECT_EQ(dJointGetAMotorParam(motor, dParamFMax3), 50.0);
    EXPECT_EQ(dJointGetAMotorParam(motor, dParamFMax), 0.0);
}

TEST_F(OneLeg, ATurnedSegmentAnchorsInItsOwnFrame) {
    const dReal* r = dBodyGetRotation(figure->segment("arm").getBody());
    EXPECT_NEAR(r[4], 1.0, 1e-9);  // its local x lies along world y
    dVector3 anchor;
    dJointGetHingeAnchor(figure->joint("shoulder"), anchor);
    // The end of its local +x, a unit from its centre: straight up.
    expectNear(anchor, {origin.x + 0.8, origin.y - 0.75 + 1, origin.z}, 1e-6, "shoulder anchor");
}

TEST_F(OneLeg, EachMassRuleGivesItsMass) {
    dMass m;
    dBodyGetMass(figure->segment("pelvis").getBody(), &m);
    EXPECT_NEAR(m.mass, 10.0, 1e-12);
    dBodyGetMass(figure->segment("leg").getBody(), &m);
    EXPECT_NEAR(m.mass, 2 * 0.3 * 2 * 0.3, 1e-6);
    dBodyGetMass(figure->segment("foot").getBody(), &m);
    EXPECT_EQ(m.mass, 1.0);
}

TEST_F(OneLeg, AnglesOfTheBallAreItsEulerAnglesAsOfTheLastStep) {
    dQuaternion q;
    dQFromAxisAndAngle(q, 1, 0, 0, 0.3);
    dBodySetQuaternion(figure->segment("leg").getBody(), q);
    // The engine measures an angular motor's angles as a step begins.
    EXPECT_EQ(figure->senseInputs()[HipX], 0.0f);
    dWorldSetGravity(world(), 0, 0, 0);
    step(1);
    const std::vector<float> inputs = figure->senseInputs();
    ASSERT_EQ(inputs.size(), 12u);
    EXPECT_NEAR(std::fabs(inputs[HipX]), 0.3, 1e-6);
    EXPECT_NEAR(inputs[HipY], 0.0, 1e-6);
    EXPECT_NEAR(inputs[HipZ], 0.0, 1e-6);
}

TEST_F(OneLeg, TheFootTouchesAndStandsAheadOfTheCentreOfMass) {
    const std::vector<float> standing = figure->senseInputs();
    EXPECT_EQ(standing[FootContact], 1.0f);
    // Masses 10, 0.36, 1 and 1; only the foot (z 0.2) and the arm (x 0.8)
    // sit off the origin; the sole lies under the foot's centre.
    const double total = 10 + 0.36 + 1 + 1;
    EXPECT_NEAR(standing[StanceForward], 0.2 - 0.2 / total, 1e-5);
    EXPECT_NEAR(standing[StanceSideways], 0.0 - 0.8 / total, 1e-5);

    for (SceneObject* segment : figure->segments()) dBodySetLinearVel(segment->getBody(), 0, 0, 3);
    dBodySetLinearVel(figure->segment("foot").getBody(), 0, 0, 3 + total);
    figure->setPosition({origin.x, origin.y + 0.5, origin.z});
    const std::vector<float> lifted = figure->senseInputs();
    EXPECT_EQ(lifted[FootContact], 0.0f);
    EXPECT_EQ(lifted[Bias], 1.0f);
    EXPECT_NEAR(lifted[ComForward], (3 + 1.0) / 2, 1e-5);  // (3 M + M) / M, over the scale 2
}

// A slope is gravity turned over flat ground: standing square to an uphill
// ground, the figure leans back from gravity's up, its sole lies ahead of
// its centre of mass by the height between them, and it walks a little less
// forward than along the ground. Its balance reads that, as on a real slope.
TEST_F(OneLeg, OnASlopeItSensesGravityNotTheGround) {
    const double a = 6 * M_PI / 180, g = 39.24;
    dWorldSetGravity(world(), 0, -g * std::cos(a), -g * std::sin(a));  // uphill along +z
    for (SceneObject* segment : figure->segments()) dBodySetLinearVel(segment->getBody(), 0, 0, 3);
    const std::vector<float> inputs = figure->senseInputs();

    EXPECT_NEAR(inputs[TiltForward], -std::sin(a), 1e-6);
    EXPECT_NEAR(inputs[TiltSideways], 0.0, 1e-6);
    const double total = 10 + 0.36 + 1 + 1;
    const double soleAhead = 0.2 - 0.2 / total;
    const double soleBelow = -2.45 - (0.36 * -1.25 + 1 * -2.35 + 1 * -0.75) / total;
    EXPECT_NEAR(inputs[StanceForward], soleAhead * std::cos(a) - soleBelow * std::sin(a), 1e-5);
    EXPECT_NEAR(inputs[StanceSideways], -0.8 / total, 1e-5);
    EXPECT_NEAR(inputs[ComForward], 3 * std::cos(a) / 2, 1e-5);
    EXPECT_NEAR(inputs[ComSideways], 0.0, 1e-6);
}

// A network whose every output is its weight for that channel: identity
// neurons, one hidden neuron reading the foot's contact alone.
std::unique_ptr<NeuralNet> constantOutputs(const BodyDefinition& body, std::vector<float> outputs) {
    std::vector<float> weights(body.inputCount(), 0.0f);
    weights[FootContact] = 1.0f;
    weights.insert(weights.end(), outputs.begin(), outputs.end());
    RandomSource unused;
    return std::make_unique<NeuralNet>(NetDefinition{{body.inputCount(), {1}, body.outputCount()},
                                                     Activation::Identity,
                                                     WeightRule::Continuous,
                                                     false},
                                       weights, unused);
}

TEST_F(OneLeg, ChannelsDriveTheAxesTheyName) {
    figure->setNetwork(constantOutputs(*body, {0.5f, 0.0f, 0.5f, -0.25f}));
    figure->controlStep();
    // The ball's first axis: +50 about x on the pelvis, -50 on the leg.
    expectNear(dBodyGetTorque(figure->segment("pelvis").getBody()), {50 - 0.25 * 30, 0, 0}, 1e-9,
               "pelvis torque");
    expectNear(dBodyGetTorque(figure->segment("leg").getBody()), {-50, 0, 0}, 1e-9, "leg torque");
    // The hinge: -0.25 of 30 on the pelvis, the opposite on the arm.
    expectNear(dBodyGetTorque(figure->segment("arm").getBody()), {0.25 * 30, 0, 0}, 1e-9,
               "arm torque");
    // The ankle's second axis tracks half its range, 0.15 rad, at 5 rad/s per rad.
    dJointID ankle = figure->joint("ankle");
    EXPECT_NEAR(dJointGetUniversalParam(ankle, dParamVel2), 5 * 0.15, 1e-9);
    EXPECT_EQ(dJointGetUniversalParam(ankle, dParamFMax2), 20.0);
    EXPECT_EQ(dJointGetUniversalParam(ankle, dParamFudgeFactor2), 0.5);
    EXPECT_EQ(dJointGetUniversalParam(ankle, dParamVel), 0.0);  // its first axis is never driven
    EXPECT_EQ(figure->channelEfforts()[0], 50.0f);
}

TEST_F(OneLeg, LockedItHoldsEveryAxisOfEveryKind) {
    figure->lockJoints();
    dJointID motor = motorOf(figure->segment("leg").getBody());
    for (int param :
         {dParamLoStop, dParamHiStop, dParamLoStop2, dParamHiStop2, dParamLoStop3, dParamHiStop3}) {
        EXPECT_EQ(dJointGetAMotorParam(motor, param), 0.0) << param;
    }
    for (int param : {dParamLoStop, dParamHiStop, dParamLoStop2, dParamHiStop2}) {
        EXPECT_EQ(dJointGetUniversalParam(figure->joint("ankle"), param), 0.0) << param;
    }
    EXPECT_TRUE(figure->plausible());
    dBodySetLinearVel(figure->segment("arm").getBody(), 0, 101, 0);
    EXPECT_FALSE(figure->plausible());  // faster than the body's limit
}

}  // namespace
}  // namespace gaitlab

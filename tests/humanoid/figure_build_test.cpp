// Building a figure's parts alone, without a figure around them: the mark
// on every geom, the push, which segments share a body, and the motors of
// the target channels and held axes with the feedback they fill. Sizes,
// places, masses and anchors are checked through the figure in
// construction_test, body_kinds_test and fixed_joint_test.
#include "humanoid/figure_build.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <vector>

#include "humanoid/body_file.h"
#include "support/world_fixture.h"

namespace gaitlab {
namespace {

// A pelvis carrying an arm on a fixed joint, on a leg hung from a ball
// joint with targets on its first and last axes and a torque on its middle
// one, and a foot whose ankle tracks targets about z and is held about x.
const char* const kRig = R"({
  "name": "rig",
  "world": {"gravity": -39.24, "erp": 0.5, "cfm": 1e-5, "solver": "quickStep", "iterations": 10,
            "autoDisable": false, "selfContacts": false,
            "contact": {"friction": 1, "bounce": 0, "bounceVelocity": 0, "frictionFromLoad": true}},
  "ground": -2.45,
  "segments": [
    {"name": "pelvis", "shape": "box", "size": [1, 0.5, 0.5], "centre": [0, 0, 0],
     "mass": {"total": 10}, "colour": [0.5, 0, 0, 1]},
    {"name": "arm", "shape": "box", "size": [0.2, 1, 0.2], "centre": [0.6, -0.5, 0],
     "mass": {"total": 1}, "colour": [0.5, 0, 0, 1]},
    {"name": "leg", "shape": "box", "size": [0.3, 2, 0.3], "centre": [0, -1.25, 0],
     "mass": {"total": 2}, "colour": [0.5, 0, 0, 1]},
    {"name": "foot", "shape": "box", "size": [0.4, 0.2, 0.8], "centre": [0, -2.35, 0.2],
     "mass": "unit", "colour": [0.2, 0.2, 0.2, 1]}
  ],
  "joints": [
    {"name": "shoulder", "kind": "fixed", "parent": "pelvis", "child": "arm"},
    {"name": "hip", "kind": "ball", "parent": "pelvis", "child": "leg",
     "anchor": {"on": "leg", "at": [0, 1, 0]},
     "axes": [{"axis": [1, 0, 0], "torque": 40, "target": {"gain": 10, "fudge": 0.25, "range": [-1, 1]}},
              {"axis": [0, 1, 0], "stops": [-1, 1], "torque": 30},
              {"axis": [0, 0, 1], "torque": 50, "target": {"gain": 10, "fudge": 0.75, "range": [-1, 1]}}]},
    {"name": "ankle", "kind": "universal", "parent": "leg", "child": "foot",
     "anchor": {"on": "leg", "at": [0, -1, 0]},
     "axes": [{"axis": [1, 0, 0], "hold": {"gain": 5, "torque": 7}},
              {"axis": [0, 0, 1], "torque": 20, "target": {"gain": 5, "range": [-0.3, 0.3]}}]}
  ],
  "channels": [{"joint": "hip", "axis": 0, "control": "target"},
               {"joint": "hip", "axis": 1, "control": "torque"},
               {"joint": "hip", "axis": 2, "control": "target"},
               {"joint": "ankle", "axis": 1, "control": "target"}],
  "senses": [{"kind": "bias"}],
  "torso": "pelvis",
  "feet": ["foot"],
  "limits": {"anchorDrift": 0.5, "speed": 100}
})";

enum Segment { Pelvis, Arm, Leg, Foot };
enum Joint { Shoulder, Hip, Ankle };

class Rig : public testing::WorldFixture {
  protected:
    explicit Rig(Vec3d push = {0, 0, 0})
        : body(parseBody(kRig, "rig.json")),
          parts(buildFigure(sim, body, Placement{{1, 2.45 + kSlabTop, -1}, push}, &mark)) {}
    ~Rig() override {
        for (const EngineJoint& j : parts.joints) {
            if (j.motor) dJointDestroy(j.motor);
            if (j.joint) dJointDestroy(j.joint);
        }
    }

    dBodyID bodyOf(Segment s) const { return parts.segments[s]->getBody(); }

    int mark = 0;  // only its address counts
    BodyDefinition body;
    FigureParts parts;
};

TEST_F(Rig, EveryGeomCarriesTheFiguresMark) {
    ASSERT_EQ(parts.segments.size(), 4u);
    for (const auto& segment : parts.segments) EXPECT_EQ(dGeomGetData(segment->getGeom()), &mark);
}

TEST_F(Rig, AFixedJointsChildRidesOnItsParentsBody) {
    EXPECT_EQ(parts.carriers, (std::vector<int>{Pelvis, Pelvis, Leg, Foot}));
    EXPECT_TRUE(parts.rides(Arm));
    EXPECT_FALSE(parts.rides(Pelvis));
    EXPECT_EQ(bodyOf(Arm), bodyOf(Pelvis));
    // Each body once, in the order of the segments that own them.
    EXPECT_EQ(parts.bodies, (std::vector<dBodyID>{bodyOf(Pelvis), bodyOf(Leg), bodyOf(Foot)}));
    EXPECT_EQ(parts.joints[Shoulder].joint, nullptr);
    EXPECT_EQ(parts.joints[Shoulder].motor, nullptr);
}

TEST_F(Rig, WithoutAPushNothingWaitsForTheFirstStep) {
    for (dBodyID b : parts.bodies) {
        const dReal* f = dBodyGetForce(b);
        EXPECT_EQ(f[0] * f[0] + f[1] * f[1] + f[2] * f[2], 0.0);
    }
}

class PushedRig : public Rig {
  protected:
    PushedRig() : Rig({3, 0, -2}) {}
};

TEST_F(PushedRig, ThePushWaitsOnTheTorsoAlone) {
    const dReal* f = dBodyGetForce(bodyOf(Pelvis));
    EXPECT_EQ(f[0], 3.0);
    EXPECT_EQ(f[1], 0.0);
    EXPECT_EQ(f[2], -2.0);
    for (Segment s : {Leg, Foot}) EXPECT_EQ(dBodyGetForce(bodyOf(s))[0], 0.0) << s;
}

TEST_F(Rig, TargetChannelsGetMotorsUpToTheirTorqueWithTheirFudge) {
    dJointID hip = parts.joints[Hip].motor;
    EXPECT_EQ(dJointGetAMotorParam(hip, dParamFMax), 40.0);
    EXPECT_EQ(dJointGetAMotorParam(hip, dParamFudgeFactor), 0.25);
    EXPECT_EQ(dJointGetAMotorParam(hip, dParamFMax2), 0.0);  // its torque channel's
    EXPECT_EQ(dJointGetAMotorParam(hip, dParamFMax3), 50.0);
    EXPECT_EQ(dJointGetAMotorParam(hip, dParamFudgeFactor3), 0.75);
    dJointID ankle = parts.joints[Ankle].joint;
    EXPECT_EQ(dJointGetUniversalParam(ankle, dParamFMax2), 20.0);
    EXPECT_EQ(dJointGetUniversalParam(ankle, dParamFudgeFactor2), 1.0);
    // The held axis: its hold's torque.
    EXPECT_EQ(dJointGetUniversalParam(ankle, dParamFMax), 7.0);
}

TEST_F(Rig, EachJointUnderTargetControlFillsOneFeedbackOfItsOwn) {
    // The hip's two target channels share one: its motor's.
    EXPECT_EQ(parts.feedbackOf, (std::vector<int>{-1, 0, 1}));
    ASSERT_EQ(parts.feedback.size(), 2u);
    EXPECT_EQ(dJointGetFeedback(parts.joints[Hip].motor), &parts.feedback[0]);
    EXPECT_EQ(dJointGetFeedback(parts.joints[Hip].joint), nullptr);
    EXPECT_EQ(dJointGetFeedback(parts.joints[Ankle].joint), &parts.feedback[1]);
}

}  // namespace
}  // namespace gaitlab

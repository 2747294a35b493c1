// Each joint kind's adapter between two bare bodies: the angles it reads,
// the axis each parameter and torque reaches, where its axes point and its
// anchors lie. Expected values follow from the poses set here and the
// engine's convention that a joint's angle grows as the parent turns
// positively about the axis relative to the child.
#include "humanoid/joint_kinds.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

#include "support/world_fixture.h"

namespace gaitlab {
namespace {

using Axis = std::array<double, 3>;

struct KindCase {
    const char* name;
    JointKind kind;
    // Where each axis points as built: a ball's middle axis is its last
    // crossed with its first.
    std::vector<Axis> axes;
};

const KindCase kKinds[] = {
    {"Hinge", JointKind::Hinge, {{1, 0, 0}}},
    {"Universal", JointKind::Universal, {{1, 0, 0}, {0, 0, 1}}},
    {"Ball", JointKind::Ball, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
};

void PrintTo(const KindCase& c, std::ostream* os) { *os << c.name; }

// A parent at the origin and a child two units under it, the anchor
// halfway, in a world without gravity: nothing moves them but the test.
class EachKind : public testing::WorldFixture, public ::testing::WithParamInterface<KindCase> {
  protected:
    static constexpr std::array<float, 3> kAnchor{0, -1, 0};

    EachKind() : kind(jointKind(GetParam().kind)) {
        dWorldSetGravity(world(), 0, 0, 0);
        dBodySetPosition(parent, 0, 0, 0);
        dBodySetPosition(child, 0, -2, 0);
        definition.kind = GetParam().kind;
        for (const Axis& a : GetParam().axes) {
            AxisDefinition axis;
            axis.direction = a;
            definition.axes.push_back(axis);
        }
        joint = kind.build(world(), parent, child, kAnchor, definition);
    }

    // Turns the child by `angle` about a world axis through the anchor.
    void turnChild(const Axis& axis, double angle) {
        dMatrix3 r;
        dRFromAxisAndAngle(r, axis[0], axis[1], axis[2], angle);
        dBodySetRotation(child, r);
        const dVector3 fromAnchor{0, -1, 0, 0};
        dVector3 turned;
        dMultiply0_331(turned, r, fromAnchor);
        dBodySetPosition(child, turned[0], kAnchor[1] + turned[1], turned[2]);
        // A ball's motor measures its angles as a step begins; with nothing
        // pushing, the step leaves the pose as it is.
        if (GetParam().kind == JointKind::Ball) step(1);
    }

    // The engine's own reading of a parameter of one axis.
    double engineParam(int axis, int parameter) const {
        const int forAxis = parameter + dParamGroup * axis;
        switch (GetParam().kind) {
            case JointKind::Hinge:
                return dJointGetHingeParam(joint.joint, parameter);
            case JointKind::Universal:
                return dJointGetUniversalParam(joint.joint, forAxis);
            default:
                return dJointGetAMotorParam(joint.motor, forAxis);
        }
    }

    int axisCount() const { return static_cast<int>(GetParam().axes.size()); }

    const JointKindRow& kind;
    dBodyID parent = dBodyCreate(world());
    dBodyID child = dBodyCreate(world());
    JointDefinition definition;
    EngineJoint joint;
};

TEST_P(EachKind, TurningTheChildAboutOneAxisReadsOnThatAxisAlone) {
    EXPECT_EQ(dJointGetBody(joint.joint, 0), parent);
    EXPECT_EQ(dJointGetBody(joint.joint, 1), child);
    for (int turned = 0; turned < axisCount(); ++turned) {
        SCOPED_TRACE(turned);
        turnChild(GetParam().axes[turned], 0.3);
        for (int axis = 0; axis < axisCount(); ++axis) {
            // The parent turned back relative to the child.
            EXPECT_NEAR(kind.angle(joint, axis), axis == turned ? -0.3 : 0.0, 1e-9) << axis;
        }
    }
}

TEST_P(EachKind, AParameterReachesItsOwnAxisOnly) {
    for (int axis = 0; axis < axisCount(); ++axis) {
        kind.setParam(joint, axis, dParamHiStop, 0.5 + axis);
        kind.setParam(joint, axis, dParamVel, -1.0 - axis);
    }
    for (int axis = 0; axis < axisCount(); ++axis) {
        SCOPED_TRACE(axis);
        EXPECT_EQ(engineParam(axis, dParamHiStop), 0.5 + axis);
        EXPECT_EQ(engineParam(axis, dParamVel), -1.0 - axis);
    }
}

TEST_P(EachKind, ATorqueTurnsTheParentAlongTheAxisAndTheChildAgainstIt) {
    for (int axis = 0; axis < axisCount(); ++axis) {
        SCOPED_TRACE(axis);
        dBodySetTorque(parent, 0, 0, 0);
        dBodySetTorque(child, 0, 0, 0);
        kind.addTorque(joint, axis, 40);
        const Axis& a = GetParam().axes[axis];
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(dBodyGetTorque(parent)[k], 40 * a[k], 1e-9);
            EXPECT_NEAR(dBodyGetTorque(child)[k], -40 * a[k], 1e-9);
        }
    }
}

TEST_P(EachKind, AxesTurnWithTheFigure) {
    // A quarter turn of both bodies about y takes x to -z and z to x.
    dQuaternion q;
    dQFromAxisAndAngle(q, 0, 1, 0, M_PI / 2);
    dBodySetQuaternion(parent, q);
    dBodySetQuaternion(child, q);
    dBodySetPosition(child, 0, -2, 0);
    for (int axis = 0; axis < axisCount(); ++axis) {
        SCOPED_TRACE(axis);
        const Axis& a = GetParam().axes[axis];
        const Axis turned{a[2], a[1], -a[0]};
        dVector3 direction;
        kind.axisDirection(joint, axis, direction);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(direction[k], turned[k], 1e-9) << k;
    }
}

TEST_P(EachKind, TheAnchorsAreWhereBuiltAndDriftWithAChildPulledAway) {
    dVector3 onParent, onChild;
    ASSERT_TRUE(kind.anchors(joint, onParent, onChild));
    for (int k = 0; k < 3; ++k) {
        EXPECT_NEAR(onParent[k], kAnchor[k], 1e-9);
        EXPECT_NEAR(onChild[k], kAnchor[k], 1e-9);
    }
    dBodySetPosition(child, 0.25, -2, 0);
    ASSERT_TRUE(kind.anchors(joint, onParent, onChild));
    EXPECT_NEAR(onParent[0], 0.0, 1e-9);
    EXPECT_NEAR(onChild[0], 0.25, 1e-9);
}

TEST_P(EachKind, OnlyABallIsDrivenThroughAMotorOfItsOwn) {
    const bool ball = GetParam().kind == JointKind::Ball;
    ASSERT_EQ(joint.motor != nullptr, ball);
    EXPECT_EQ(kind.driver(joint), ball ? joint.motor : joint.joint);
    if (ball) {
        EXPECT_EQ(dJointGetAMotorMode(joint.motor), dAMotorEuler);
    }
}

INSTANTIATE_TEST_SUITE_P(Kinds, EachKind, ::testing::ValuesIn(kKinds),
                         [](const auto& info) { return std::string(info.param.name); });

class FixedKind : public testing::WorldFixture {};

TEST_F(FixedKind, MakesNoEngineJointAndDoesNothing) {
    const JointKindRow& fixed = jointKind(JointKind::Fixed);
    dBodyID parent = dBodyCreate(world());
    dBodyID child = dBodyCreate(world());
    JointDefinition definition;
    definition.kind = JointKind::Fixed;
    const EngineJoint joint = fixed.build(world(), parent, child, {0, -1, 0}, definition);
    EXPECT_EQ(joint.joint, nullptr);
    EXPECT_EQ(joint.motor, nullptr);
    EXPECT_EQ(dBodyGetNumJoints(parent), 0);

    EXPECT_EQ(fixed.angle(joint, 0), 0.0);
    fixed.addTorque(joint, 0, 40);
    fixed.setParam(joint, 0, dParamVel, 1);
    EXPECT_EQ(dBodyGetTorque(parent)[0], 0.0);
    dVector3 a, b;
    EXPECT_FALSE(fixed.anchors(joint, a, b));
}

}  // namespace
}  // namespace gaitlab

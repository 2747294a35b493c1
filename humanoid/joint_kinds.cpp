/*
 * Puts four ways of joining two bodies in ODE behind one table of functions, so that callers fetch
 * a row by kind and then build, read and drive the joint through it. Each adapter is a struct of
 * static functions with matching signatures, which rowOf gathers into a constant row for jointKind
 * to hand out. The adapters keep no state: everything passes through the EngineJoint that build
 * returns, so a joint must go back to the row that built it.
 */
#include "humanoid/joint_kinds.h"

namespace gaitlab {

namespace {

// The engine's parameter of this kind for a joint's axis 0, 1 or 2.
int forAxis(int parameter, int axis) { return parameter + dParamGroup * axis; }

// One axis, the engine's hinge.
struct Hinge {
    static EngineJoint build(dWorldID world, dBodyID parent, dBodyID child,
                             const std::array<float, 3>& at, const JointDefinition& definition) {
        EngineJoint made;
        // With no joint group given, the joint lives until it is destroyed by itself or together
        // with its world.
        made.joint = dJointCreateHinge(world, nullptr);
        // Attaching comes first because ODE stores the anchor and axis relative to the attached
        // bodies; set before this, they would have nothing to refer to.
        dJointAttach(made.joint, parent, child);
        dJointSetHingeAnchor(made.joint, at[0], at[1], at[2]);
        const auto& d = definition.axes[0].direction;
        // Setting the axis also takes the bodies' present relative rotation as angle 0, so both
        // must already stand in their built pose.
        dJointSetHingeAxis(made.joint, d[0], d[1], d[2]);
        return made;
    }
    static double angle(const EngineJoint& j, int) { return dJointGetHingeAngle(j.joint); }
    static void setParam(const EngineJoint& j, int, int parameter, double value) {
        dJointSetHingeParam(j.joint, parameter, value);
    }
    static void addTorque(const EngineJoint& j, int, double torque) {
        dJointAddHingeTorque(j.joint, torque);
    }
    static void axisDirection(const EngineJoint& j, int, dVector3 direction) {
        dJointGetHingeAxis(j.joint, direction);
    }
    static bool anchors(const EngineJoint& j, dVector3 a, dVector3 b) {
        dJointGetHingeAnchor(j.joint, a);
        dJointGetHingeAnchor2(j.joint, b);
        return true;
    }
    static dJointID driver(const EngineJoint& j) { return j.joint; }
};

// Two axes, the first fixed in the parent, the second in the child.
struct Universal {
    static EngineJoint build(dWorldID world, dBodyID parent, dBodyID child,
                             const std::array<float, 3>& at, const JointDefinition& definition) {
        EngineJoint made;
        made.joint = dJointCreateUniversal(world, nullptr);
        dJointAttach(made.joint, parent, child);
        dJointSetUniversalAnchor(made.joint, at[0], at[1], at[2]);
        const auto& d1 = definition.axes[0].direction;
        const auto& d2 = definition.axes[1].direction;
        dJointSetUniversalAxis1(made.joint, d1[0], d1[1], d1[2]);
        dJointSetUniversalAxis2(made.joint, d2[0], d2[1], d2[2]);
        return made;
    }
    static double angle(const EngineJoint& j, int axis) {
        return axis == 0 ? dJointGetUniversalAngle1(j.joint) : dJointGetUniversalAngle2(j.joint);
    }
    static void setParam(const EngineJoint& j, int axis, int parameter, double value) {
        // Each axis has its own group of parameter numbers: axis 0 keeps the plain one, while
        // dParamLoStop for axis 1 becomes dParamLoStop2.
        dJointSetUniversalParam(j.joint, forAxis(parameter, axis), value);
    }
    static void addTorque(const EngineJoint& j, int axis, double torque) {
        // The engine takes both torques in one call, so the other axis gets 0; separate calls for
        // the two axes add up until the next step.
        dJointAddUniversalTorques(j.joint, axis == 0 ? torque : 0, axis == 1 ? torque : 0);
    }
    static void axisDirection(const EngineJoint& j, int axis, dVector3 direction) {
        axis == 0 ? dJointGetUniversalAxis1(j.joint, direction)
                  : dJointGetUniversalAxis2(j.joint, direction);
    }
    static bool anchors(const EngineJoint& j, dVector3 a, dVector3 b) {
        dJointGetUniversalAnchor(j.joint, a);
        dJointGetUniversalAnchor2(j.joint, b);
        return true;
    }
    static dJointID driver(const EngineJoint& j) { return j.joint; }
};

// Three axes: a ball joint holds the anchor, and an angular motor beside it
// measures and drives the Euler angles.
struct Ball {
    static EngineJoint build(dWorldID world, dBodyID parent, dBodyID child,
                             const std::array<float, 3>& at, const JointDefinition& definition) {
        EngineJoint made;
        made.joint = dJointCreateBall(world, nullptr);
        dJointAttach(made.joint, parent, child);
        dJointSetBallAnchor(made.joint, at[0], at[1], at[2]);
        // Euler mode: the first axis turns with the parent, the last with the
        // child, the middle one is their cross product.
        made.motor = dJointCreateAMotor(world, nullptr);
        // The motor joins the same bodies in the same order as the ball, because the axis calls
        // below name them by number: 1 is the parent, 2 the child.
        dJointAttach(made.motor, parent, child);
        dJointSetAMotorMode(made.motor, dAMotorEuler);
        dJointSetAMotorNumAxes(made.motor, 3);
        const auto& d0 = definition.axes[0].direction;
        const auto& d2 = definition.axes[2].direction;
        // Only the outer axes are given, so the definition's axes[1] is not read here. The two
        // should be perpendicular as built: with one along x and the other along z, the middle one
        // lies along y.
        dJointSetAMotorAxis(made.motor, 0, 1, d0[0], d0[1], d0[2]);
        dJointSetAMotorAxis(made.motor, 2, 2, d2[0], d2[1], d2[2]);
        return made;
    }
    static double angle(const EngineJoint& j, int axis) {
        return dJointGetAMotorAngle(j.motor, axis);
    }
    static void setParam(const EngineJoint& j, int axis, int parameter, double value) {
        dJointSetAMotorParam(j.motor, forAxis(parameter, axis), value);
    }
    static void addTorque(const EngineJoint& j, int axis, double torque) {
        dJointAddAMotorTorques(j.motor, axis == 0 ? torque : 0, axis == 1 ? torque : 0,
                               axis == 2 ? torque : 0);
    }
    static void axisDirection(const EngineJoint& j, int axis, dVector3 direction) {
        dJointGetAMotorAxis(j.motor, axis, direction);
    }
    static bool anchors(const EngineJoint& j, dVector3 a, dVector3 b) {
        // Read from the ball, since the angular motor acts on rotation only and has no anchor.
        dJointGetBallAnchor(j.joint, a);
        dJointGetBallAnchor2(j.joint, b);
        return true;
    }
    // The motor pushes the axes, not the ball.
    static dJointID driver(const EngineJoint& j) { return j.motor; }
};

// No axes and no engine joint: nothing to read, drive or drift apart.
struct Fixed {
    static EngineJoint build(dWorldID, dBodyID, dBodyID, const std::array<float, 3>&,
                             const JointDefinition&) {
        return {};
    }
    static double angle(const EngineJoint&, int) { return 0; }
    static void setParam(const EngineJoint&, int, int, double) {}
    static void addTorque(const EngineJoint&, int, double) {}
    static void axisDirection(const EngineJoint&, int, dVector3) {}
    // Both arrays are left unwritten, so a caller must look at the result before reading them.
    static bool anchors(const EngineJoint&, dVector3, dVector3) { return false; }
    static dJointID driver(const EngineJoint& j) { return j.joint; }
};

// A kind's row, from its adapter: the same static functions in each.
template <class Kind>
constexpr JointKindRow rowOf() {
    // The order must be that of JointKindRow's members; their function types all differ, so a
    // swapped pair does not compile.
    return {Kind::build,         Kind::angle,   Kind::setParam, Kind::addTorque,
            Kind::axisDirection, Kind::anchors, Kind::driver};
}

constexpr JointKindRow kHinge = rowOf<Hinge>();
constexpr JointKindRow kUniversal = rowOf<Universal>();
constexpr JointKindRow kBall = rowOf<Ball>();
constexpr JointKindRow kFixed = rowOf<Fixed>();

}  // namespace

const JointKindRow& jointKind(JointKind kind) {
    switch (kind) {
        case JointKind::Hinge:
            return kHinge;
        case JointKind::Universal:
            return kUniversal;
        case JointKind::Ball:
            return kBall;
        // Without a default label a compiler can warn when a new kind has no case here; such a
        // kind would get the fixed row, which builds nothing.
        case JointKind::Fixed:
            break;
    }
    return kFixed;
}

}  // namespace gaitlab

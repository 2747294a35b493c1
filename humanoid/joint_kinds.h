#pragma once

#include <ode/ode.h>

#include <array>

#include "humanoid/body_definition.h"

namespace gaitlab {

// A joint as the engine holds it: the joint, and beside a ball joint the
// Euler angular motor that measures and drives its three axes. A fixed
// joint has neither: its child is part of its parent's rigid body.
struct EngineJoint {
    dJointID joint = nullptr;
    dJointID motor = nullptr;
};

// Everything a figure does with a joint that depends on its kind, one row
// of functions per kind, so that building, sensing, driving and checking a
// joint never ask which kind it is. Axes are numbered as the definition
// lists them; a fixed joint has none, and its row does nothing.
struct JointKindRow {
    // Creates the engine's joint between the two bodies, attached parent
    // first, at `anchor` with the definition's axes. Stops and motors come
    // after, through setParam.
    EngineJoint (*build)(dWorldID world, dBodyID parent, dBodyID child,
                         const std::array<float, 3>& anchor, const JointDefinition& joint);
    // The angle about an axis in radians, 0 as built. A ball's are the
    // Euler angles its motor measured as the last step began.
    double (*angle)(const EngineJoint& joint, int axis);
    // One of the engine's joint parameters (dParamLoStop, dParamVel, ...)
    // for one axis.
    void (*setParam)(const EngineJoint& joint, int axis, int parameter, double value);
    // Adds a torque about one axis, as the engine adds it: along the axis on
    // the parent, against it on the child.
    void (*addTorque)(const EngineJoint& joint, int axis, double torque);
    // Where the axis points in the world now.
    void (*axisDirection)(const EngineJoint& joint, int axis, dVector3 direction);
    // The anchor as each of the two bodies carries it, which drift apart
    // when the solver fails to hold the joint; false for a joint with none.
    bool (*anchors)(const EngineJoint& joint, dVector3 onParent, dVector3 onChild);
    // The joint that pushes the axes and reports in its feedback what its
    // motors pushed.
    dJointID (*driver)(const EngineJoint& joint);
};

const JointKindRow& jointKind(JointKind kind);

}  // namespace gaitlab

#include "humanoid/actuation.h"

#include <algorithm>

#include "humanoid/joint_kinds.h"

namespace gaitlab {

float channelTorque(const ChannelDefinition& channel, float output) {
    return static_cast<float>(static_cast<double>(output) * channel.torque);
}

double channelTarget(const ChannelDefinition& channel, float output) {
    const double o = std::clamp(static_cast<double>(output), -1.0, 1.0);
    return o >= 0 ? o * channel.range[1] : -o * channel.range[0];
}

Actuation::Actuation(const BodyDefinition& body, const FigureParts& parts)
    : body(body), parts(parts), effort(body.channels.size(), 0.0) {
    for (const ChannelDefinition& c : body.channels) {
        anyTorqueChannel = anyTorqueChannel || c.control == ControlMode::Torque;
    }
}

void Actuation::discardTorqueWhileResting() const {
    // The engine neither applies nor clears the accumulators of a disabled
    // body, so a resting figure whose network keeps pushing would store up
    // every cycle's torque and receive it all at once when a contact wakes it.
    // A resting figure keeps only the current cycle's torque.
    for (dBodyID b : parts.bodies) {
        if (!dBodyIsEnabled(b)) dBodySetTorque(b, 0, 0, 0);
    }
}

void Actuation::drive(const float* outputs) {
    if (anyTorqueChannel) discardTorqueWhileResting();
    const std::size_t channels = body.channels.size();
    for (std::size_t i = 0; i < channels; ++i) {
        const ChannelDefinition& c = body.channels[i];
        const JointKindRow& kind = jointKind(c.kind);
        const EngineJoint& joint = parts.joints[c.joint];
        if (c.control == ControlMode::Target) {
            const double error = channelTarget(c, outputs[i]) - kind.angle(joint, c.axis);
            kind.setParam(joint, c.axis, dParamVel, c.gain * error);
        } else {
            const float torque = channelTorque(c, outputs[i]);
            kind.addTorque(joint, c.axis, torque);
            effort[i] = torque;
        }
    }
    for (const BodyDefinition::Held& h : body.held) {
        const JointKindRow& kind = jointKind(h.kind);
        const EngineJoint& joint = parts.joints[h.joint];
        kind.setParam(joint, h.axis, dParamVel, -h.gain * kind.angle(joint, h.axis));
    }
}

const std::vector<double>& Actuation::efforts() const {
    for (std::size_t i = 0; i < body.channels.size(); ++i) {
        const ChannelDefinition& c = body.channels[i];
        if (c.control == ControlMode::Torque) continue;  // set as it was applied
        // What the axis's motor and stops pushed about it in the last step.
        dVector3 axis;
        jointKind(c.kind).axisDirection(parts.joints[c.joint], c.axis, axis);
        const dReal* t = parts.feedback[parts.feedbackOf[c.joint]].t1;
        effort[i] = t[0] * axis[0] + t[1] * axis[1] + t[2] * axis[2];
    }
    return effort;
}

}  // namespace gaitlab

#pragma once

#include <vector>

#include "humanoid/body_definition.h"
#include "humanoid/figure_parts.h"

namespace gaitlab {

// The torque a torque channel applies for an output: the output times the
// channel's torque, in single precision as the engine is handed it.
float channelTorque(const ChannelDefinition& channel, float output);
// The angle a target channel's motor tracks for an output: piecewise linear
// about the built pose, so that a silent network holds the figure as it was
// built (standing); -1 and 1 and beyond pick the two ends of the range.
double channelTarget(const ChannelDefinition& channel, float output);

// A figure's channels driven by outputs: a torque about each torque
// channel's axis, a motor speed towards each target channel's angle, and
// the held axes' motors back towards their built angles; and the effort
// each channel spent.
class Actuation {
  public:
    // Both must outlive the actuation; the motors are set up already.
    Actuation(const BodyDefinition& body, const FigureParts& parts);

    // Drives every channel from its output, in channel order, then every
    // held axis. Torques act in the next world step that runs.
    void drive(const float* outputs);
    // The torque each channel drove its axis with in the last step, in
    // channel order: the applied torque, or what the motor (and its stops)
    // pushed about the axis, read from the engine on asking.
    const std::vector<double>& efforts() const;

  private:
    void discardTorqueWhileResting() const;

    const BodyDefinition& body;
    const FigureParts& parts;
    bool anyTorqueChannel = false;
    mutable std::vector<double> effort;
};

}  // namespace gaitlab

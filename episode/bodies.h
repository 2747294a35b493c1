#pragma once

#include <string>

#include "humanoid/program_definition.h"

namespace gaitlab {

// The evolution tool's figures. `Lab` is the lab's own figure, unit masses
// and huge torques, exactly as the lab builds it; `Sound` keeps its segments,
// joints, stops and network and gives it physics under which standing is
// possible.
enum class Body { Sound, Lab };
enum class NetKind { Lab, Bench };

// What makes an episode of a body invalid rather than merely failed: the
// engine has stopped simulating a plausible figure.
struct BodyLimits {
    double anchorDrift;  // largest distance between a hinge's two anchors
    double speed;        // largest speed of any segment, units per second
};

struct EvolutionBody {
    ProgramDefinition program;
    BodyLimits limits;
};

// The evolution tool's row for a body, a control, a network and what the
// network reads.
EvolutionBody evolutionBody(Body body, ControlMode control, NetKind net, Sensing sensing);

// What a body's network reads unless told otherwise: the lab's figure senses
// as the lab does; the sound body gets the clock and balance it needs to
// walk rather than lunge.
Sensing defaultSensing(Body body);

// The ground every episode stands on: the lab slab's top face.
inline constexpr double kGroundHeight = -2.5;

const char* bodyName(Body body);
const char* controlName(ControlMode control);
const char* netName(NetKind net);
const char* sensingName(Sensing sensing);

}  // namespace gaitlab

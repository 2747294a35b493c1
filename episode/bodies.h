#pragma once

#include <string>

#include "humanoid/program_definition.h"
#include "names/name_table.h"

namespace gaitlab {

// The evolution tool's figures. `Lab` is the lab's own figure, unit masses
// and huge torques, exactly as the lab builds it; `Sound` keeps its segments,
// joints, stops and network and gives it physics under which standing is
// possible.
enum class Body { Sound, Lab };
enum class NetKind { Lab, Bench };

inline constexpr auto kBodyNames =
    nameTable<Body>("body", {{Body::Sound, "sound", "the evolution tool's own figure"},
                             {Body::Lab, "lab", "the lab's, unit masses and huge torques"}});
inline constexpr auto kNetNames = nameTable<NetKind>(
    "net",
    {{NetKind::Lab, "lab", "9-5-8 bipolar sigmoid"}, {NetKind::Bench, "bench", "9-10x5-8 sine"}});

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

}  // namespace gaitlab

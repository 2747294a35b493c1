#pragma once

#include "humanoid/body_definition.h"
#include "humanoid/figure_parts.h"
#include "humanoid/program_definition.h"
#include "physics/sim_world.h"

namespace gaitlab {

// Builds a figure's engine parts from its definition: its segments (those
// joined by fixed joints fused into one rigid body), placed so that its
// frame's origin lands on the placement's origin, the placement's push on the
// torso, its joints with their stops, and the motors of its target channels
// and held axes. The engine calls that matter for determinism come in that
// order, each step in the definition's order: segments (body, geom, mass),
// placement, push, joints, motors. Every segment's geom carries `mark`,
// which tells one figure's segments from another's where a world lets no
// figure touch itself.
FigureParts buildFigure(SimWorld& world, const BodyDefinition& body, const Placement& placement,
                        void* mark);

}  // namespace gaitlab

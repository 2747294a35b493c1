#pragma once

#include <optional>
#include <vector>

#include "episode/bodies.h"
#include "humanoid/program_definition.h"

namespace gaitlab {

// What every h drops: the lab's figure with a new random network, or, when a
// network file was loaded, a figure driven by a copy of that network.
struct LabFigures {
    ProgramDefinition program = kLabProgram;
    std::optional<std::vector<float>> weights;  // none: random networks, as ever
};

// The lab's program with the evolution tool's figure for `body` and
// `control` (masses, torque limits, motors), placed and pushed as the lab
// places its figures, in the lab's own world: all the lab's figures share one
// world, so a sound figure here has the lab's contacts and solver, not the
// episodes'. Lab and torque give the lab's row unchanged.
ProgramDefinition labProgramFor(Body body, ControlMode control, Sensing sensing);

}  // namespace gaitlab

#pragma once

#include <optional>
#include <string>
#include <vector>

#include "episode/bodies.h"
#include "humanoid/program_definition.h"

namespace gaitlab {

// What every h drops: the lab's figure with a new random network, or, when a
// network file was loaded, a figure driven by a copy of that network.
struct LabFigures {
    ProgramDefinition program = labProgram();
    std::optional<std::vector<float>> weights;  // none: random networks, as ever
};

// The lab's program with `body` driven by `control` and reading its sense
// set `senseSet` (empty: its own), under the evolved network of the lab's
// kind (or of `hidden` layers), placed and pushed as the lab places its
// figures, in the lab's own world: all the lab's figures share one world, so
// a sound figure here has the lab's contacts and solver, not the episodes'.
// The lab body under torque gives the lab's row unchanged. Throws
// std::invalid_argument for a body that cannot take the choices.
ProgramDefinition labProgramFor(const BodyChoice& body, ControlMode control,
                                const std::string& senseSet, const std::vector<int>& hidden = {});

}  // namespace gaitlab

#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "episode/bodies.h"
#include "episode/command_schedule.h"
#include "episode/episode.h"
#include "humanoid/command.h"
#include "humanoid/program_definition.h"

namespace gaitlab {

// Which world the lab's figures share, and so what they stand on and how
// they are put down.
enum class LabWorld {
    // The lab's own, as ever: the slab, figures dropped at a random spot
    // with a random push, steps of the measured real time.
    Lab,
    // The world an evolved network's body was scored in (its run's, or the
    // body's own): its physics, its endless ground at kGroundHeight, each
    // figure standing as an episode starts it at a free spot, and the
    // episodes' steps of 1/60 s. The view follows the standing figures.
    Run,
};

// What every h drops: the lab's figure with a new random network, or, when a
// network file was loaded, a figure driven by a copy of that network.
struct LabFigures {
    ProgramDefinition program = labProgram();
    std::optional<std::vector<float>> weights;  // none: random networks, as ever
    LabWorld world = LabWorld::Lab;
    // In the run's world, figure n stands as held-out start n - 1 of this
    // run seed starts an episode: the starts a run's champion is judged on.
    std::uint64_t runSeed = 1;
    // For a body that senses commands, what every figure is asked until the
    // steering keys ask otherwise; none for a body that senses none, whose
    // lab has no steering keys.
    std::optional<Command> steering;
};

// What the figures of a run under `ranges` are first asked: the middle of
// its speeds in whole steps of the keys, straight ahead; a walk the network
// was evolved for, and as easily made faster as slower.
Command startingCommand(const CommandRanges& ranges);

// The figures an evolved network drives in the world it was scored in:
// `episode`'s body, network and world, with `weights`; a body that senses
// commands first asked the startingCommand of `episode`'s.
LabFigures runFigures(const EpisodeSettings& episode, std::uint64_t runSeed,
                      std::vector<float> weights);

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

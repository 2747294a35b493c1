#pragma once

#include <CLI/CLI.hpp>

#include "app/clock/clock_settings.h"
#include "app/scene_setup.h"
#include "physics/world_settings.h"

namespace gaitlab {

// The crowd options both programs take. The defaults are the programs as
// they have always run.
struct WorldOptions {
    SpaceKind space = SpaceKind::Simple;
    int threads = 1;
    StepPacing pacing = StepPacing::Measured;
    SlabKind slab = SlabKind::Thin;
};

// Adds --space, --threads, --step and --slab to `app`, filling `options`.
void addWorldOptions(CLI::App& app, WorldOptions& options);

// The program's world row with --space and --threads applied.
WorldSettings withWorldOptions(WorldSettings row, const WorldOptions& options);
// The program's clock row with --step applied.
ClockSettings withClockOptions(ClockSettings row, const WorldOptions& options);

}  // namespace gaitlab

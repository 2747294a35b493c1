#pragma once

#include <optional>

#include "app/shell_options.h"
#include "app/world_options.h"

namespace gaitlab {

// What gaitbench's command line asks for; the defaults are the bench as it
// has always been.
struct BenchOptions {
    ShellOptions shell;  // --draw, --fps
    bool hud = false;    // --hud: the display line and its keys
    WorldOptions world;  // --space, --threads, --step
};

// As parseLabOptions: nothing to go on, else the status to exit with.
std::optional<int> parseBenchOptions(int argc, const char* const* argv, BenchOptions& options);

}  // namespace gaitlab

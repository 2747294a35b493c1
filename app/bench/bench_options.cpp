/*
 * Declares gaitbench's command line from the shared window and world option groups, tied to the
 * caller's BenchOptions, and passes parseCommandLine's result back unchanged, so the caller
 * decides whether to exit.
 */
#include "app/bench/bench_options.h"

#include "app/window_cli.h"

namespace gaitlab {

std::optional<int> parseBenchOptions(int argc, const char* const* argv, BenchOptions& options) {
    CLI::App app{
        "gaitbench: one driven humanoid at a time, boxes and an upward kick.\n"
        "Keys: space adds a humanoid, b drops a box, f kicks, q quits; drag with the left "
        "button to turn the view."};
    app.name("gaitbench");
    options.shell.programName = "gaitbench";
    addWindowOptions(app, options.shell, options.hud);
    addWorldOptions(app, options.world);
    return parseCommandLine(app, argc, argv, "gaitbench");
}

}  // namespace gaitlab

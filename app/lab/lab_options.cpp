#include "app/lab/lab_options.h"

#include <CLI/CLI.hpp>

#include "app/window_cli.h"

namespace gaitlab {

int parseLabOptions(int argc, const char* const* argv, LabOptions& options) {
    CLI::App app{
        "gaitlab: humanoids with random networks in a shared world.\n"
        "Keys: h drops a humanoid, q quits; drag with the left button to turn the view."};
    app.name("gaitlab");
    options.shell.programName = "gaitlab";
    addWindowOptions(app, options.shell, options.hud);
    return parseCommandLine(app, argc, argv);
}

}  // namespace gaitlab

#include "app/lab/lab_options.h"

#include <algorithm>
#include <cstdio>
#include <string>

#include <CLI/CLI.hpp>

namespace gaitlab {

int parseLabOptions(int argc, const char* const* argv, LabOptions& options) {
    CLI::App app{
        "gaitlab: humanoids with random networks in a shared world.\n"
        "Keys: h drops a humanoid, q quits; drag with the left button to turn the view."};
    app.name("gaitlab");
    addWorldOptions(app, options.world);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        // One line, as the other tools of the lab write their errors.
        std::string message = error.what();
        std::replace(message.begin(), message.end(), '\n', ' ');
        std::fprintf(stderr, "gaitlab: %s (see --help)\n", message.c_str());
        return 2;
    }
    return -1;
}

}  // namespace gaitlab

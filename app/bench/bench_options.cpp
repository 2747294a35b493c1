#include "app/bench/bench_options.h"

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdio>
#include <string>

namespace gaitlab {

int parseBenchOptions(int argc, const char* const* argv, BenchOptions& options) {
    CLI::App app{
        "gaitbench: one driven humanoid at a time, boxes and an upward kick.\n"
        "Keys: space adds a humanoid, b drops a box, f kicks, q quits; drag with the left "
        "button to turn the view."};
    app.name("gaitbench");
    addWorldOptions(app, options.world);
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        std::string message = error.what();
        std::replace(message.begin(), message.end(), '\n', ' ');
        std::fprintf(stderr, "gaitbench: %s (see --help)\n", message.c_str());
        return 2;
    }
    return -1;
}

}  // namespace gaitlab

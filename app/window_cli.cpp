#include "app/window_cli.h"

#include <algorithm>
#include <cstdio>
#include <map>
#include <string>

namespace gaitlab {

void addWindowOptions(CLI::App& app, ShellOptions& shell, bool& hud) {
    const std::map<std::string, DrawMode> modes{{"immediate", DrawMode::Immediate},
                                                {"instanced", DrawMode::Instanced}};
    app.add_option("--draw", shell.draw,
                   "how shapes are drawn: immediate (every face sent each frame, the default) "
                   "or instanced (one call per shape, for crowds; needs OpenGL 3.1)")
        ->transform(CLI::CheckedTransformer(modes))
        ->option_text("MODE");
    // A frame takes at least a millisecond to draw anyway.
    app.add_option("--fps", shell.maxFramesPerSecond,
                   "draw at most N frames a second and sleep in between (default: no limit)")
        ->check(CLI::Range(1, 1000))
        ->option_text("N");
    app.add_flag("--hud", hud,
                 "show figures, simulated time, steps and frames per second; keys p pause, "
                 "n one step while paused, s screenshot (PNG in the working directory), "
                 "c follow the newest figure");
}

int parseCommandLine(CLI::App& app, int argc, const char* const* argv) {
    try {
        app.parse(argc, argv);
    } catch (const CLI::Success& help) {
        return app.exit(help);
    } catch (const CLI::ParseError& error) {
        // One line, as the other tools of the lab write their errors.
        std::string message = error.what();
        std::replace(message.begin(), message.end(), '\n', ' ');
        std::fprintf(stderr, "%s: %s (see --help)\n", app.get_name().c_str(), message.c_str());
        return 2;
    }
    return -1;
}

}  // namespace gaitlab

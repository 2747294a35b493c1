/*
 * Registers the window's options on a CLI11 parser, which fills in the caller's variables when it
 * parses the command line.
 */
#include "app/window_cli.h"

#include <string>

#include "cli/numbers.h"

namespace gaitlab {

// The options keep references to shell and hud, so both must outlive the parsing; a default is
// whatever the variable held beforehand.
void addWindowOptions(CLI::App& app, ShellOptions& shell, bool& hud) {
    addChoice(app, "--draw", shell.draw, kDrawModeNames,
              "How shapes are drawn: immediate (every face sent each frame, the default) "
              "or instanced (one call per shape, for crowds; needs OpenGL 3.1)");
    // A frame takes at least a millisecond to draw anyway.
    app.add_option("--fps", shell.maxFramesPerSecond,
                   "Draw at most N frames a second and sleep in between (default: no limit)")
        ->check(wholeWithin(1, 1000))
        ->option_text("N");
    app.add_flag("--hud", hud,
                 "Show figures, simulated time, steps and frames per second; keys p pause, "
                 "n one step while paused, s screenshot (PNG in the working directory), "
                 "c follow the newest figure");
}

}  // namespace gaitlab

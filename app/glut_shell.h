#pragma once

#include <memory>

#include "app/scene.h"
#include "app/shell_options.h"
#include "app/view.h"

namespace gaitlab {

// Opens the "Somaview" window with the program's view, installs the display,
// reshape, mouse, motion, keyboard and idle callbacks, sets up lighting and
// enters the GLUT main loop. Every idle cycle steps the scene by the clock;
// a key the scene answers with Quit destroys the scene and ends the process
// with status 0. A scene's Screenshot key saves the next frame as a PNG in the
// working directory and prints its name. Does not return.
[[noreturn]] void runGlutShell(int& argc, char** argv, const ViewSettings& view,
                               std::unique_ptr<Scene> scene, const ShellOptions& options = {});

}  // namespace gaitlab

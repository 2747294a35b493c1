#pragma once

#include <memory>

#include "app/frame_sink.h"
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
//
// With a frame sink every cycle that stepped draws its frame at once and
// hands it to the sink, so that frames and steps pair one to one; the window
// keeps the first frame's size; once the scene has finished the sink
// completes its output and the process ends with the sink's status. A sink
// not yet complete is abandoned (destroyed unfinished) by a key the scene
// answers with Quit and by closing the window, which end the process with
// status 1, and by SIGINT, SIGTERM or SIGHUP, which end it with 130, 143 or
// 129.
[[noreturn]] void runGlutShell(int& argc, char** argv, const ViewSettings& view,
                               std::unique_ptr<Scene> scene, const ShellOptions& options = {},
                               std::unique_ptr<FrameSink> frames = nullptr);

}  // namespace gaitlab

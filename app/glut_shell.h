#pragma once

#include "app/view.h"

namespace gaitlab {

// What a program adds to the shared window: drawing the scene (the view is
// already applied), its keys, and its simulation work of one idle cycle.
struct ShellHooks {
    void (*drawScene)();
    void (*keyPressed)(unsigned char key);
    void (*idleWork)();
};

// Opens the "Somaview" window with the program's view, installs the display,
// reshape, mouse, motion, keyboard and idle callbacks, sets up lighting and
// enters the GLUT main loop, which does not return.
[[noreturn]] void runGlutShell(int& argc, char** argv, const ViewSettings& view, ShellHooks hooks);

}  // namespace gaitlab

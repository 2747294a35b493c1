#pragma once

#include "app/shell_options.h"

namespace gaitlab {

// What gaitlab's command line asks for. The defaults are the lab as it has
// always been; every option only adds behaviour.
struct LabOptions {
    ShellOptions shell;  // --draw, --fps
    bool hud = false;    // --hud: the display line and its keys
};

// Reads the command line. Returns -1 when the program should go on with
// `options`; otherwise --help was printed (0) or one line saying what is
// wrong went to standard error (non-zero), and the caller exits with it.
int parseLabOptions(int argc, const char* const* argv, LabOptions& options);

}  // namespace gaitlab

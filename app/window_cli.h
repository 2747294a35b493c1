#pragma once

#include <CLI/CLI.hpp>

#include "app/shell_options.h"

namespace gaitlab {

// The window's options both programs take: --draw, --fps and --hud.
void addWindowOptions(CLI::App& app, ShellOptions& shell, bool& hud);

// Parses the command line of `app`. Returns -1 to go on; otherwise --help was
// printed (0) or one line saying what is wrong went to standard error (2).
int parseCommandLine(CLI::App& app, int argc, const char* const* argv);

}  // namespace gaitlab

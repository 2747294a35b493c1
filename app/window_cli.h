#pragma once

#include "cli/command_line.h"

#include "app/shell_options.h"

namespace gaitlab {

// The window's options both programs take: --draw, --fps and --hud.
void addWindowOptions(CLI::App& app, ShellOptions& shell, bool& hud);

}  // namespace gaitlab

#pragma once

#include <CLI/CLI.hpp>

#include "episode/run_file.h"

namespace gaitlab {

// The episode options of every command that runs episodes (--body,
// --control, --net, --hidden, --sense, --fitness, --seconds), each unset
// unless given.
void addEpisodeOptions(CLI::App& command, EpisodeChoices& choices);

}  // namespace gaitlab

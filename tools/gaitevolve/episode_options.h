#pragma once

#include <CLI/CLI.hpp>

#include "episode/run_file.h"

namespace gaitlab {

// --body, unset unless given.
void addBodyChoice(CLI::App& command, EpisodeChoices& choices);
// How the body is driven and what drives it (--control, --net, --hidden,
// --sense), each unset unless given.
void addNetworkOptions(CLI::App& command, EpisodeChoices& choices);

// The episode options of a command that replays episodes: the two above,
// --fitness and --seconds, each unset unless given. A run's own --fitness
// and --seconds are run settings (evolve/run_setting_rows.h).
void addEpisodeOptions(CLI::App& command, EpisodeChoices& choices);

}  // namespace gaitlab

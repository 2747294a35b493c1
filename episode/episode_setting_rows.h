#pragma once

#include "episode/episode.h"
#include "episode/setting_row.h"

namespace gaitlab {

// The episode's settings that a run's rows refer to and run.json holds as
// one field each: the fitness, the episode's length and the travel weight.
// The body, its control, senses and network are written as the episode's
// own (run_file.h).
const SettingRows<EpisodeSettings>& episodeSettingRows();

}  // namespace gaitlab

#pragma once

#include "episode/setting_row.h"
#include "evolve/evolution.h"

namespace gaitlab {

// Every setting of a run, one row each (episode/setting_row.h): the
// episode's (episode/episode_setting_rows.h), then the run's own, each
// after every setting it needs, which is the order they are settled in.
const SettingRows<RunSettings>& runSettingRows();
// The run's own, which run.json holds beside the episode's fields.
const SettingRows<RunSettings>& ownRunSettingRows();

}  // namespace gaitlab

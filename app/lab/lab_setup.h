#pragma once

#include "app/lab/lab_figures.h"
#include "app/lab/lab_options.h"
#include "app/watch/watch_scene.h"

namespace gaitlab {

// The episodes `gaitlab --watch` plays, each settled as gaitevolve eval
// settles it (chosenEpisodeFor): options given win over the run's run.json
// (when the file lies in a run directory, as champion.net or
// best/gNNNN.net), which wins over gaitevolve's defaults. Compared networks
// share one start: its seed is --seed, else the first file's. Throws FileError or
// std::invalid_argument (one line) for a file that cannot be read or a damaged run.json, and
// NetworkFileError for a network file of the wrong shape.
WatchSettings watchSettingsFor(const LabOptions& options);

// What h drops: the lab's figures as ever, or, with --net FILE, the chosen
// figure driven by copies of the file's network. Fails as watchSettingsFor.
LabFigures labFiguresFor(const LabOptions& options);

}  // namespace gaitlab

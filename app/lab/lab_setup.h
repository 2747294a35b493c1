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

// What h drops: the lab's figures as ever, or, with --net FILE, figures
// driven by copies of the file's network. A FILE in a run directory, or with
// --body, drives that body (the run's settings, options given winning over
// them, as watchSettingsFor settles them) in the world it was evolved in;
// without either, the lab's figure in the lab's world, as ever. Fails as
// watchSettingsFor, and with UsageError for --step or --slab in an evolved
// body's world and --view in the lab's.
LabFigures labFiguresFor(const LabOptions& options);

// The lab's clock for `figures`: --step's, or in an evolved body's world
// always the episodes' fixed steps.
ClockSettings labClockFor(const LabOptions& options, const LabFigures& figures);
// The window's options for `figures`: in an evolved body's world the first
// camera is --view's, else the side view.
ShellOptions labShellFor(const LabOptions& options, const LabFigures& figures);

}  // namespace gaitlab

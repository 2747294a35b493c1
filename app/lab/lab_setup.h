#pragma once

#include <string>
#include <vector>

#include "app/lab/lab_figures.h"
#include "app/lab/lab_options.h"
#include "app/watch/watch_scene.h"
#include "brain/network_shape.h"

namespace gaitlab {

// The episode `gaitlab --watch` plays, settled as gaitevolve eval settles it:
// options given win over the run's run.json (when the file lies in a run
// directory, as champion.net or best/gNNNN.net), which wins over gaitevolve's
// defaults. Throws FileError or std::invalid_argument (one line) for a file
// that cannot be read, a damaged run.json or body file, or a network made for
// another body; a network file of other hidden layers ends the program with
// the network reader's message and status 1.
WatchSettings watchSettingsFor(const LabOptions& options);

// What h drops: the lab's figures as ever, or, with --net FILE, the chosen
// figure driven by copies of the file's network. Fails as watchSettingsFor.
LabFigures labFiguresFor(const LabOptions& options);

// A network file's weights, checked against `shape`: a file made for another
// body (other input or output counts) throws std::invalid_argument; one of
// other hidden layers or a damaged one takes the network reader's own
// message and exit, after a line on standard error naming the file.
std::vector<float> readNetworkWeights(const std::string& path, const NetworkShape& shape,
                                      const BodyDefinition& body);

}  // namespace gaitlab

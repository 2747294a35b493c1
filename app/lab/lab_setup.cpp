#include "app/lab/lab_setup.h"

#include <cstdio>

#include "brain/network_file.h"
#include "episode/episode_names.h"
#include "episode/run_file.h"
#include "io/regular_file.h"

namespace gaitlab {

namespace {
// The start gaitevolve eval scores first.
constexpr long long kFirstHeldOutStart = 0;
}  // namespace

std::vector<float> readNetworkWeights(const std::string& path, const NetworkShape& shape) {
    File file = openRegularFile(path);
    NetworkFileContents contents;
    const NetworkFileStatus status = readNetworkFile(file.get(), shape, &contents);
    if (status != NetworkFileStatus::Ok) {
        std::fprintf(stderr, "gaitlab: %s:\n", path.c_str());
        quitOnNetworkFileError(status);
    }
    return contents.weights;
}

WatchSettings watchSettingsFor(const LabOptions& o) {
    const RecordedEpisode run = recordedEpisodeFor(o.watch);
    WatchSettings watch;
    EpisodeSettings& e = watch.episode;
    e = run.episode;
    if (!o.body.empty()) {
        e.body = bodyNames().at(o.body);
        e.sensing = defaultSensing(e.body);
    }
    if (!o.sense.empty()) e.sensing = sensingNames().at(o.sense);
    if (!o.control.empty()) e.control = controlNames().at(o.control);
    if (!o.net.empty()) e.net = netNames().at(o.net);
    if (!o.fitness.empty()) e.fitness = fitnessNames().at(o.fitness);
    if (o.seconds) e.seconds = *o.seconds;
    watch.key = StartKey{.runSeed = o.seed.value_or(run.seed),
                         .generation = kHeldOutGeneration,
                         .start = o.start.value_or(kFirstHeldOutStart)};
    watch.weights = readNetworkWeights(
        o.watch, evolutionBody(e.body, e.control, e.net, e.sensing).program.network.shape);
    return watch;
}

LabFigures labFiguresFor(const LabOptions& o) {
    LabFigures figures;
    if (o.net.empty()) return figures;
    const Body body = o.body.empty() ? Body::Lab : bodyNames().at(o.body);
    const ControlMode control =
        o.control.empty() ? kLabProgram.figure.control : controlNames().at(o.control);
    const Sensing sensing = o.sense.empty() ? defaultSensing(body) : sensingNames().at(o.sense);
    figures.program = labProgramFor(body, control, sensing);
    figures.weights = readNetworkWeights(o.net, figures.program.network.shape);
    return figures;
}

}  // namespace gaitlab

#include "app/lab/lab_setup.h"

#include <cstdio>

#include "brain/network_file.h"
#include "episode/episode_names.h"
#include "episode/network_fit.h"
#include "episode/run_file.h"
#include "io/regular_file.h"

namespace gaitlab {

namespace {
// The start gaitevolve eval scores first.
constexpr long long kFirstHeldOutStart = 0;
}  // namespace

std::vector<float> readNetworkWeights(const std::string& path, const NetworkShape& shape,
                                      const BodyDefinition& body) {
    File file = openRegularFile(path);
    checkNetworkFitsBody(file.get(), path, shape, body);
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
        e.body = chooseBody(o.body);
        e.sense.clear();  // a body given brings its own senses
    }
    if (!o.sense.empty()) e.sense = o.sense;
    if (!o.control.empty()) e.control = controlNames().at(o.control);
    if (!o.net.empty()) e.net = netNames().at(o.net);
    if (!o.hidden.empty()) e.hidden = parseHiddenSizes(o.hidden);
    if (!o.fitness.empty()) e.fitness = fitnessNames().at(o.fitness);
    if (o.seconds) e.seconds = *o.seconds;
    watch.key = StartKey{o.seed.value_or(run.seed), kHeldOutGeneration,
                         o.start.value_or(kFirstHeldOutStart)};
    watch.weights = readNetworkWeights(o.watch, episodeNetwork(e).shape, *episodeBody(e));
    return watch;
}

LabFigures labFiguresFor(const LabOptions& o) {
    LabFigures figures;
    if (o.net.empty()) return figures;
    const BodyChoice body = chooseBody(o.body.empty() ? std::string("lab") : o.body);
    // The lab's figures have always been driven by torque.
    const ControlMode control =
        o.control.empty() ? ControlMode::Torque : controlNames().at(o.control);
    const std::vector<int> hidden =
        o.hidden.empty() ? std::vector<int>{} : parseHiddenSizes(o.hidden);
    figures.program = labProgramFor(body, control, o.sense, hidden);
    figures.weights =
        readNetworkWeights(o.net, figures.program.network.shape, *figures.program.body);
    return figures;
}

}  // namespace gaitlab

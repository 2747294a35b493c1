#include "app/lab/lab_setup.h"

#include "episode/run_file.h"

namespace gaitlab {

namespace {
// The start gaitevolve eval scores first.
constexpr long long kFirstHeldOutStart = 0;
}  // namespace

WatchSettings watchSettingsFor(const LabOptions& o) {
    EpisodeChoices choices = o.episode;
    // With --watch, --net names the network's kind (checked with the options).
    if (!o.net.empty()) choices.net = kNetNames.parse(o.net);
    const RecordedEpisode chosen = chosenEpisodeFor(o.watch, choices);
    WatchSettings watch;
    watch.episode = chosen.episode;
    const EpisodeSettings& e = watch.episode;
    watch.key = StartKey{.runSeed = chosen.seed,
                         .generation = kHeldOutGeneration,
                         .start = o.start.value_or(kFirstHeldOutStart)};
    watch.weights = readNetworkWeights(
        o.watch, evolutionBody(e.body, e.control, e.net, e.sensing).program.network.shape);
    return watch;
}

LabFigures labFiguresFor(const LabOptions& o) {
    LabFigures figures;
    if (o.net.empty()) return figures;
    const EpisodeChoices& e = o.episode;
    const Body body = e.body.value_or(Body::Lab);
    figures.program = labProgramFor(body, e.control.value_or(kLabProgram.figure.control),
                                    e.sensing.value_or(defaultSensing(body)));
    figures.weights = readNetworkWeights(o.net, figures.program.network.shape);
    return figures;
}

}  // namespace gaitlab

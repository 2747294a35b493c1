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
    WatchSettings watch;
    for (const std::string& file : o.watch) {
        const RecordedEpisode chosen = chosenEpisodeFor(file, choices);
        if (watch.networks.empty()) {
            watch.key = StartKey{.runSeed = chosen.seed,
                                 .generation = kHeldOutGeneration,
                                 .start = o.start.value_or(kFirstHeldOutStart)};
        }
        const EpisodeSettings& e = chosen.episode;
        checkCommands(e);
        watch.networks.push_back(WatchedNetwork{
            .name = file,
            .episode = e,
            .weights = readNetworkWeights(file, episodeNetwork(e).shape, *episodeBody(e)),
        });
    }
    return watch;
}

LabFigures labFiguresFor(const LabOptions& o) {
    LabFigures figures;
    if (o.net.empty()) return figures;
    const EpisodeChoices& e = o.episode;
    const BodyChoice body = chooseBody(e.body.value_or("lab"));
    // The lab's figures have always been driven by torque.
    figures.program = labProgramFor(body, e.control.value_or(ControlMode::Torque),
                                    e.sense.value_or(""), e.hidden.value_or(std::vector<int>{}));
    figures.weights =
        readNetworkWeights(o.net, figures.program.network.shape, *figures.program.body);
    return figures;
}

}  // namespace gaitlab

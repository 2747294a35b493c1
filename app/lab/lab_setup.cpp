#include "app/lab/lab_setup.h"

#include "cli/command_line.h"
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
    // A run's network, or one for a body named, drives its body in the world
    // it was scored in: the lab's world breaks an evolved walker in seconds.
    if (runJsonFor(o.net) || e.body) {
        if (o.stepGiven)
            throw UsageError("--step: " + o.net +
                             " drives its figures in its own "
                             "world, which steps 1/60 s as its episodes did");
        if (o.slabGiven)
            throw UsageError("--slab: " + o.net +
                             " drives its figures on its own "
                             "world's endless ground, not the slab");
        const RecordedEpisode chosen = chosenEpisodeFor(o.net, e);
        const NetDefinition network = episodeNetwork(chosen.episode);
        return runFigures(chosen.episode, chosen.seed,
                          readNetworkWeights(o.net, network.shape, *episodeBody(chosen.episode)));
    }
    if (o.view) {
        throw UsageError("--view: " + o.net +
                         " drives the lab's own figure, whose view does not "
                         "follow; give --body, or a network of a run");
    }
    // The lab's figures have always been driven by torque.
    figures.program = labProgramFor(chooseBody("lab"), e.control.value_or(ControlMode::Torque),
                                    e.sense.value_or(""), e.hidden.value_or(std::vector<int>{}));
    figures.weights =
        readNetworkWeights(o.net, figures.program.network.shape, *figures.program.body);
    return figures;
}

ClockSettings labClockFor(const LabOptions& o, const LabFigures& figures) {
    ClockSettings clock = withClockOptions(kLabClock, o.world);
    // The step the episodes took, that the networks were evolved at.
    if (figures.world == LabWorld::Run) clock.pacing = StepPacing::Fixed;
    return clock;
}

ShellOptions labShellFor(const LabOptions& o, const LabFigures& figures) {
    ShellOptions shell = o.shell;
    // Walkers are seen best from the side, as the watch window shows them.
    if (figures.world == LabWorld::Run) shell.camera = o.view.value_or(CameraView::Side);
    return shell;
}

}  // namespace gaitlab

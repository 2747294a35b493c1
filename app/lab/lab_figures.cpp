/*
 * Puts together what the lab drops: its own program with another body and network, or an evolved
 * network with the body and world of its episodes. Either way the body is settled first, since the
 * network or the world is derived from it.
 */
#include "app/lab/lab_figures.h"

#include <cmath>

#include "app/steer_keys.h"

namespace gaitlab {

ProgramDefinition labProgramFor(const BodyChoice& body, ControlMode control,
                                const std::string& senseSet, const std::vector<int>& hidden) {
    ProgramDefinition program = labProgram();
    program.body = drivenBody(body, control, senseSet);
    // An evolved network carries no offspring genome and draws nothing.
    program.network = evolvedNetworkFor(*program.body, NetKind::Lab, hidden);
    return program;
}

Command startingCommand(const CommandRanges& ranges) {
    const double middle = (ranges.speedLeast + ranges.speedMost) / 2;
    // With a step of 0.25, say, speeds from 0.5 to 1.6 have the middle 1.05, which becomes 1.0.
    return Command{.speed = std::round(middle / kSpeedStep) * kSpeedStep};
}

LabFigures runFigures(const EpisodeSettings& episode, std::uint64_t runSeed,
                      std::vector<float> weights) {
    LabFigures figures;
    figures.program.body = episodeBody(episode);
    figures.program.network = episodeNetwork(episode);
    // The episodes' world, unperturbed, as on the held-out starts.
    figures.program.world = episodeWorld(*figures.program.body);
    figures.weights = std::move(weights);
    figures.world = LabWorld::Run;
    figures.runSeed = runSeed;
    // Otherwise steering stays empty, which is how LabScene knows to set no commands.
    if (figures.program.body->sensesCommands())
        figures.steering = startingCommand(episode.commands);
    return figures;
}

}  // namespace gaitlab

/*
 * Declares the command-line options that describe an episode and binds them to the fields of one
 * EpisodeChoices. The body and network groups can be added alone; addEpisodeOptions adds both,
 * then fitness and length. Values arrive only when the command is parsed, so the choices must
 * outlive that.
 */
#include "episode_options.h"

#include "cli/command_line.h"
#include "cli/numbers.h"
#include "episode/cli/body_options.h"

namespace gaitlab {

void addBodyChoice(CLI::App& command, EpisodeChoices& choices) {
    addBodyOption(command, choices.body,
                  "The figure: a built-in body (default " + EpisodeSettings().body.name +
                      ") or a body file (see docs/bodies.md)");
}

void addNetworkOptions(CLI::App& command, EpisodeChoices& choices) {
    // Read only for the help text; no default is written into choices here.
    const EpisodeSettings defaults;
    addChoice(command, "--control", choices.control, kControlNames,
              "drive every channel so; " + choiceHelp(kControlNames) +
                  " (default: as the body's channels say)");
    addChoice(command, "--net", choices.net, kNetNames,
              choiceHelp(kNetNames, defaults.net) +
                  ". Inputs and outputs are the body's senses and channels");
    addHiddenOption(command, choices.hidden,
                    "Hidden layer sizes instead of the --net kind's, e.g. 16,16");
    command
        .add_option("--sense", choices.sense,
                    "Which of the body's sense sets the network reads (default: the body's "
                    "own; sound and lab have balance and posture)")
        ->type_name("SET");
}

void addEpisodeOptions(CLI::App& command, EpisodeChoices& choices) {
    const EpisodeSettings defaults;
    addBodyChoice(command, choices);
    // CLI11 throws on a repeated option name, so a command given this set must not add the network
    // group again.
    addNetworkOptions(command, choices);
    addChoice(command, "--fitness", choices.fitness, kFitnessNames,
              choiceHelp(kFitnessNames, defaults.fitness));
    command.add_option("--seconds", choices.seconds, "Episode length (default 20)")
        ->check(realWithin(kShortestEpisode, kLongestEpisode));
}

}  // namespace gaitlab

#include "episode_options.h"

#include "cli/command_line.h"

namespace gaitlab {

void addEpisodeOptions(CLI::App& command, EpisodeChoices& choices) {
    const EpisodeSettings defaults;
    addChoice(command, "--body", choices.body, kBodyNames, choiceHelp(kBodyNames, defaults.body));
    addChoice(command, "--control", choices.control, kControlNames,
              choiceHelp(kControlNames, defaults.control));
    addChoice(command, "--net", choices.net, kNetNames, choiceHelp(kNetNames, defaults.net));
    addChoice(command, "--sense", choices.sensing, kSensingNames,
              "what the network reads; " + choiceHelp(kSensingNames) +
                  " (default: balance for the sound body, posture for the lab's)");
    addChoice(command, "--fitness", choices.fitness, kFitnessNames,
              choiceHelp(kFitnessNames, defaults.fitness));
    command.add_option("--seconds", choices.seconds, "Episode length (default 20)")
        ->check(CLI::Range(0.1, 3600.0));
}

}  // namespace gaitlab

// What a run's command line leaves unsaid, its body's recipe says; and
// what either asked for falls away with what it was for.
#include <cstdio>
#include <optional>
#include <string>

#include "cli/command_line.h"
#include "humanoid/body_file.h"
#include "run_command.h"

namespace gaitlab {

namespace {

// A recipe the tool cannot follow is the body file's fault.
[[noreturn]] void refuseRecipe(const std::string& body, const char* field, const std::string& why) {
    // The key is named by its place in the body file, so a bad population size reads as the body's
    // name, then "evolution.popsize:", then the reason.
    throw BodyFileError(body + ": evolution." + field + ": " + why);
}

// %g drops trailing zeros, so a whole count passed as a double still reads as one: 12.0 prints as
// 12.
std::string tooMuch(double value, const char* option, double most) {
    char text[160];
    std::snprintf(text, sizeof text, "%g is more than %s takes (%g)", value, option, most);
    return text;
}

}  // namespace

// Lays the recipe under the command line's settings in `run`: an option that was given wins, and a
// recipe value of 0 or an empty word counts as unsaid. A value the recipe gets wrong throws
// BodyFileError, an option that cannot apply throws UsageError. The order matters, since later
// steps read what earlier ones settled: fitness before travel weight, push and slope sizes before
// what shapes them, the first episode length before the ramp, and the perturbations before
// validation.
void RunCommand::followRecipe(RunSettings& run) const {
    const BodyDefinition::Evolution& recipe = run.episode.body.definition->evolution;
    const auto refuse = [&run](const char* field, const std::string& why) {
        refuseRecipe(run.episode.body.name, field, why);
    };
    // A recipe's word for one of a name table's values; the command line's wins.
    const auto choose = [&refuse](const std::string& word, const auto& names, const char* field,
                                  const CLI::Option* said, auto& value) {
        // The word is looked up even when the option was given, so a misspelt recipe is refused on
        // every run. refuse does not return, which is why `found` can be read after it.
        if (word.empty()) return;
        const auto found = names.find(word);
        if (!found) refuse(field, "unknown '" + word + "' (one of " + names.words() + ")");
        if (!*said) value = *found;
    };
    // What shapes pushes or slopes is refused on a command line without
    // them; a recipe's falls away with them.
    const auto without = [](const CLI::Option* said, const char* option, const char* verb,
                            const char* what, const char* theirs) {
        // Returns quietly when the option was not given; the caller then resets the value itself.
        if (*said) {
            throw UsageError(std::string(option) + ": there are no " + what + " to " + verb +
                             " without " + theirs);
        }
    };
    if (!episode.fitness && !recipe.fitness.empty()) {
        run.episode.fitness = *kFitnessNames.find(recipe.fitness);
    }
    // Checked before asking whether the weight will be used, so the bound holds for the body file
    // whatever the command line says.
    if (recipe.travelWeight > kMostTravelWeight) {
        refuse("travelWeight", tooMuch(recipe.travelWeight, "--travel-weight", kMostTravelWeight));
    }
    if (*travelWeightOption) {
        if (run.episode.fitness != FitnessKind::Progress) {
            throw UsageError("--travel-weight: only the progress fitness weighs travel");
        }
        run.episode.travelWeight = travelWeight;
    } else if (recipe.travelWeight != 0 && run.episode.fitness == FitnessKind::Progress) {
        // The recipe's weight falls away with the fitness it was set for.
        run.episode.travelWeight = recipe.travelWeight;
    }
    // The length and its generations are taken as a pair, so either option on the command line
    // sets both of the recipe's aside. A recipe of 5 s starts a run of 20 s episodes at 5 s, but
    // leaves a run of 4 s episodes as it was.
    if (!*trainSecondsOption && !*secondsGenerationsOption && recipe.trainSeconds != 0 &&
        recipe.trainSeconds < run.episode.seconds) {
        run.training.firstSeconds = recipe.trainSeconds;
        run.training.secondsGenerations = recipe.trainSecondsGenerations;
    }
    // Option i belongs to range i, so rangeOptions must keep the order of kTrainingRanges. A range
    // without a recipe member can come from the command line alone.
    for (std::size_t i = 0; i < rangeOptions.size(); ++i) {
        const TrainingRange& range = kTrainingRanges[i];
        if (!range.recipe || *rangeOptions[i] || recipe.*range.recipe == 0) continue;
        const double value = recipe.*range.recipe;
        if (value > range.most) refuse(range.recipeKey, tooMuch(value, range.option, range.most));
        run.training.*range.member = value;
    }
    choose(recipe.trainPushWays, kPushWayNames, "trainPushWays", pushWaysOption,
           run.training.pushWays);
    if (recipe.trainPushes > kMostTrainingPushes) {
        refuse("trainPushes", tooMuch(recipe.trainPushes, "--train-pushes", kMostTrainingPushes));
    }
    if (!*pushesOption && recipe.trainPushes != 0) run.training.pushCount = recipe.trainPushes;
    // Without pushes, their count, least size and ways go back to 1, 0 and Any. A value that
    // differs from these throws if its option was given: --train-pushes 3 is refused, while a
    // recipe's 3 quietly becomes 1.
    if (run.training.pushSize == 0) {
        const auto withoutPushes = [&without](const CLI::Option* said, const char* option,
                                              const char* verb) {
            without(said, option, verb, "pushes", "--train-push");
        };
        if (run.training.pushCount != 1) withoutPushes(pushesOption, "--train-pushes", "count");
        if (run.training.pushLeast != 0) {
            withoutPushes(pushLeastOption, "--train-push-least", "size");
        }
        if (run.training.pushWays != PushWays::Any) {
            withoutPushes(pushWaysOption, "--train-push-ways", "aim");
        }
        run.training.pushCount = 1;
        run.training.pushLeast = 0;
        run.training.pushWays = PushWays::Any;
    }
    if (run.training.slopeDegrees == 0 && run.training.slopeLeast != 0) {
        without(slopeLeastOption, "--train-slope-least", "size", "slopes", "--train-slope");
        run.training.slopeLeast = 0;
    }
    // The flag comes before the word, so a recipe that names a validation overrides its own
    // validatePerturbed.
    if (!*validationOption && recipe.validatePerturbed) run.validation = Validation::Perturbed;
    choose(recipe.validation, kValidationNames, "validation", validationOption, run.validation);
    if (!*rampOption && recipe.trainRamp) run.training.ramp = true;
    // A recipe can turn restarts off but not on.
    if (!*restartsOption && !recipe.restarts) run.restarts = false;
    if (recipe.popsize != 0 &&
        (recipe.popsize < kSmallestPopulation || recipe.popsize > kLargestPopulation)) {
        refuse("popsize", std::to_string(recipe.popsize) + " is not what --popsize takes (" +
                              std::to_string(kSmallestPopulation) + " to " +
                              std::to_string(kLargestPopulation) + ")");
    }
    if (recipe.starts > kMostStarts) {
        refuse("starts", tooMuch(recipe.starts, "--starts", kMostStarts));
    }
    if (!*startsOption && recipe.starts != 0) run.starts = recipe.starts;
    // The recipe's population was measured with CMA-ES.
    if (!*popsizeOption && recipe.popsize != 0 && run.algorithm == Algorithm::Cmaes) {
        run.populationSize = recipe.popsize;
    }
    // Runs after the recipe's restarts were applied, so that a false from there is undone for
    // other algorithms.
    if (run.algorithm != Algorithm::Cmaes) {
        if (*restartsOption) {
            throw UsageError("--restarts: only CMA-ES restarts");
        }
        run.restarts = true;  // the recipe's choice falls away with CMA-ES
    }
    // Reads firstSeconds as settled above: where the recipe's shorter episodes were not taken up,
    // its ramp has nothing to lengthen and goes too.
    if (run.training.ramp && run.training.firstSeconds == 0) {
        if (*rampOption) {
            throw UsageError(
                "--train-ramp: the training episodes do not lengthen without --train-seconds");
        }
        run.training.ramp = false;
    }
    // Comes last because perturbs() depends on the training settings that the steps above may have
    // changed or reset.
    if (run.validation == Validation::Perturbed && !run.training.perturbs()) {
        // The recipe's choice falls away with the perturbations it was made for.
        if (*validationOption) {
            throw UsageError(
                "--validation: perturbed, but training has no pushes, slopes, masses or "
                "noise to draw from");
        }
        run.validation = Validation::Plain;
    }
}

}  // namespace gaitlab

// A run's settings as rows: what a body's recipe gives, how the command
// line, the recipe and the defaults settle into a run's settings, and what
// run.json holds of them, as gaitevolve 1.5 wrote it.

#include "evolve/run_recipe.h"

#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>

#include "evolve/run_directory.h"
#include "evolve/run_setting_rows.h"
#include "evolve/settled_run.h"
#include "humanoid/body_file.h"
#include "humanoid/body_library.h"

namespace gaitlab {
namespace {

using nlohmann::json;

// The sound body with `evolution` as its recipe, named as a file is.
BodyChoice soundWithRecipe(const json& evolution, const std::string& name = "sound.json") {
    json body = json::parse(builtInBody("sound")->canonical);
    body["evolution"] = evolution;
    return BodyChoice{name, std::make_shared<const BodyDefinition>(parseBody(body.dump(), name))};
}

std::size_t rowOf(const char* option) {
    const SettingRows<RunSettings>& rows = runSettingRows();
    return static_cast<std::size_t>(&settingRow(rows, option) - rows.data());
}

// A command line's settings, by option.
GivenSettings givenBy(const std::map<const char*, json>& values) {
    GivenSettings given(runSettingRows().size());
    for (const auto& [option, value] : values) given[rowOf(option)] = value;
    return given;
}

SettledRun settled(const BodyChoice& body, const std::map<const char*, json>& given = {}) {
    RunSettings run;
    run.episode.body = body;
    return settleRun(run, givenBy(given));
}

SettingSource sourceOf(const SettledRun& run, const char* option) {
    return run.sources[rowOf(option)];
}

// clang-format off
const struct {
    const char* why;
    json evolution;
    const char* says;
} kDamagedRecipes[] = {
    {"training episodes of no length", {{"trainSeconds", 0}},
     "evolution.trainSeconds: must be greater than 0"},
    {"lengthening nothing", {{"trainSecondsGenerations", 100}},
     "evolution.trainSecondsGenerations: lengthens nothing without trainSeconds"},
    {"travel worth nothing", {{"travelWeight", 0}},
     "evolution.travelWeight: must be greater than 0"},
    {"restarts that are not a choice", {{"restarts", "no"}},
     "evolution.restarts: expected true or false"},
    {"pushes aimed without pushes", {{"trainPushWays", "sideways"}},
     "evolution.trainPushWays: aims nothing without trainPush"},
    {"pushes counted without pushes", {{"trainPushes", 2}},
     "evolution.trainPushes: counts nothing without trainPush"},
    {"pushes sized without pushes", {{"trainPushLeast", 0.5}},
     "evolution.trainPushLeast: sizes nothing without trainPush"},
    {"slopes sized without slopes", {{"trainSlopeLeast", 0.5}},
     "evolution.trainSlopeLeast: sizes nothing without trainSlope"},
    {"validation said twice", {{"validatePerturbed", true}, {"validation", "sturdy"}},
     "evolution.validation: says what validatePerturbed says; give one of them"},
    {"a population of none", {{"popsize", 0}},
     "evolution.popsize: must be from 1 to 1073741824"},
    // What the options would not take.
    {"a population of one", {{"popsize", 1}},
     "evolution.popsize: 1 is not what --popsize takes (2 to 1048576)"},
    {"too steep", {{"trainSlope", 45}},
     "evolution.trainSlope: 45 is more than --train-slope takes (30)"},
    // A whole number is written whole, never as 1.07374e+09.
    {"pushes past counting", {{"trainPush", 2}, {"trainPushes", 1073741824}},
     "evolution.trainPushes: 1073741824 is more than --train-pushes takes (100)"},
    {"an unknown fitness", {{"fitness", "dance"}},
     "evolution.fitness: unknown 'dance' (one of walk, stand, progress, track)"},
    {"a fitness of no name", {{"fitness", ""}}, "evolution.fitness: must not be empty"},
    {"starts of half a start", {{"starts", 2.5}}, "evolution.starts: expected a whole number"},
    // A misspelt field is not silently left out, nor a command line's word.
    {"a misspelt field", {{"trainPushs", 2}}, "evolution.trainPushs: no such field"},
    {"an option's name", {{"train_push", 2}}, "evolution.train_push: no such field"},
    {"not an object's fields", json::array({1}), "evolution: expected an object"},
    // The commands' block, a field of its own for each of their settings.
    {"commands turned without commands", {{"command", {{"turn", 0.5}}}},
     "evolution.command.turn: turns nothing without command.speed"},
    {"commands too fast", {{"command", {{"speed", 12}}}},
     "evolution.command.speed: 12 is more than --command-speed takes (10)"},
    {"a misspelt command field", {{"command", {{"speed", 2}, {"turns", 0.5}}}},
     "evolution.command.turns: no such field"},
    {"commands that are not a block", {{"command", 2}}, "evolution.command: expected an object"},
    {"a command's field outside its block", {{"speedLeast", 1}},
     "evolution.speedLeast: no such field"},
};
// clang-format on

TEST(RunRecipe, EachFaultIsOneLineNamingTheFileAndTheField) {
    for (const auto& row : kDamagedRecipes) {
        SCOPED_TRACE(row.why);
        try {
            readRecipe(soundWithRecipe(row.evolution));
            ADD_FAILURE() << "read without complaint";
        } catch (const BodyFileError& error) {
            const std::string message = error.what();
            EXPECT_EQ(message.rfind("sound.json: ", 0), 0u) << message;
            EXPECT_NE(message.find(row.says), std::string::npos) << message;
            EXPECT_EQ(message.find('\n'), std::string::npos) << message;
        }
    }
}

// The walker's recipe, as bodies/walker.json writes it, and nothing else.
TEST(RunRecipe, TheWalkersRecipeGivesWhatItsFileSays) {
    const GivenSettings recipe = readRecipe(chooseBody("walker"));
    const std::map<std::string, json> expected = {
        {"--fitness", "progress"}, {"--starts", 8},
        {"--train-seconds", 4.0},  {"--train-seconds-generations", 300},
        {"--train-push", 3.0},     {"--train-push-least", 0.5},
        {"--train-slope", 5.0},    {"--train-slope-least", 0.5},
        {"--train-ramp", true},    {"--validation", "sturdy"},
        {"--searches", 4},         {"--search-round", 50.0}};
    const SettingRows<RunSettings>& rows = runSettingRows();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(rows[i].option);
        const auto found = expected.find(rows[i].option);
        if (found == expected.end()) {
            EXPECT_FALSE(recipe[i].has_value());
        } else {
            ASSERT_TRUE(recipe[i].has_value());
            EXPECT_EQ(*recipe[i], found->second);
        }
    }
    // An older body's word for perturbed validation says the same.
    const GivenSettings older =
        readRecipe(soundWithRecipe({{"trainPush", 1}, {"validatePerturbed", true}}));
    EXPECT_EQ(older[rowOf("--validation")], json("perturbed"));
    EXPECT_TRUE(readRecipe(chooseBody("sound")) == GivenSettings(rows.size()));
}

// The steering walker's recipe is the walker's, with the track fitness and
// its commands' block read into the commands' settings.
TEST(RunRecipe, TheSteeringWalkersCommandsAreItsRecipesBlock) {
    const GivenSettings recipe = readRecipe(chooseBody("walker-steer"));
    const std::map<std::string, json> expected = {
        {"--fitness", "track"},   {"--command-speed", 4.0},      {"--command-turn", 0.6},
        {"--command-stand", 0.1}, {"--command-hold-least", 3.0}, {"--command-hold-most", 8.0}};
    for (const auto& [option, value] : expected) {
        SCOPED_TRACE(option);
        ASSERT_TRUE(recipe[rowOf(option.c_str())].has_value());
        EXPECT_EQ(*recipe[rowOf(option.c_str())], value);
    }
    EXPECT_FALSE(recipe[rowOf("--command-speed-least")].has_value());
}

// The command line wins over the recipe, the recipe over the defaults; what
// lacks what it needs falls away when the recipe or a default gave it.
TEST(SettledRun, TheCommandLineWinsAndWhatNeedsWhatIsGoneFallsAway) {
    const BodyChoice walker = chooseBody("walker");
    const SettledRun plain = settled(walker);
    EXPECT_EQ(plain.settings.episode.fitness, FitnessKind::Progress);
    EXPECT_EQ(plain.settings.training.pushSize, 3);
    EXPECT_EQ(plain.settings.training.pushLeast, 0.5);
    EXPECT_EQ(plain.settings.validated, kDefaultValidated);
    EXPECT_EQ(plain.settings.confirmationStarts, kDefaultConfirmationStarts);
    EXPECT_EQ(sourceOf(plain, "--train-push"), SettingSource::Recipe);
    EXPECT_EQ(sourceOf(plain, "--seed"), SettingSource::Default);

    // No pushes: the recipe's least push goes with them.
    const SettledRun unpushed = settled(walker, {{"--train-push", 0.0}});
    EXPECT_EQ(unpushed.settings.training.pushLeast, 0);
    EXPECT_EQ(sourceOf(unpushed, "--train-push"), SettingSource::CommandLine);
    EXPECT_EQ(sourceOf(unpushed, "--train-push-least"), SettingSource::Default);

    // A length of one's own: the recipe's lengthening is not taken with it.
    const SettledRun shorter = settled(walker, {{"--train-seconds", 2.0}});
    EXPECT_EQ(shorter.settings.training.firstSeconds, 2);
    EXPECT_EQ(shorter.settings.training.secondsGenerations, 0);
    EXPECT_TRUE(shorter.settings.training.ramp);

    // Episodes no longer than the recipe's training episodes: neither its
    // length nor what grows with it.
    const SettledRun brief = settled(walker, {{"--seconds", 4.0}});
    EXPECT_EQ(brief.settings.training.firstSeconds, 0);
    EXPECT_EQ(brief.settings.training.secondsGenerations, 0);
    EXPECT_FALSE(brief.settings.training.ramp);

    // Nothing validated: nothing confirmed, and validation is plain.
    const SettledRun unvalidated = settled(walker, {{"--validate", 0}});
    EXPECT_EQ(unvalidated.settings.confirmationStarts, 0);
    EXPECT_EQ(unvalidated.settings.validation, Validation::Plain);
    EXPECT_EQ(sourceOf(unvalidated, "--validation"), SettingSource::Default);

    // A recipe measured with CMA-ES: its population and restarts go with it.
    const BodyChoice measured = soundWithRecipe(
        {{"popsize", 6}, {"restarts", false}, {"travelWeight", 5}, {"fitness", "progress"}});
    const SettledRun cmaes = settled(measured);
    EXPECT_EQ(cmaes.settings.populationSize, 6);
    EXPECT_FALSE(cmaes.settings.restarts);
    EXPECT_EQ(cmaes.settings.episode.travelWeight, 5);
    const SettledRun ga = settled(measured, {{"--algo", "ga"}, {"--fitness", "walk"}});
    EXPECT_EQ(ga.settings.populationSize, 0);
    EXPECT_TRUE(ga.settings.restarts);
    EXPECT_EQ(ga.settings.episode.travelWeight, kProgressTravelWeight);
    // The genetic algorithm's population of one's own is no recipe's.
    EXPECT_EQ(settled(measured, {{"--algo", "ga"}, {"--popsize", 10}}).settings.populationSize, 10);
}

// Given on the command line without what it needs, a setting is refused in
// one line naming it; given at the value that asks for nothing, it is not.
TEST(SettledRun, ACommandLinesSettingWithoutWhatItNeedsIsRefused) {
    const BodyChoice sound = chooseBody("sound");
    const struct {
        std::map<const char*, json> given;
        const char* line;  // empty: settled
    } cases[] = {
        {{{"--train-push-least", 0.5}},
         "--train-push-least: there are no pushes to size without --train-push"},
        {{{"--train-push-least", 0.0}}, ""},
        {{{"--train-pushes", 1}}, ""},
        {{{"--train-ramp", false}}, ""},
        {{{"--validate", 0}, {"--confirm", 0}, {"--validation", "plain"}}, ""},
        {{{"--validate", 0}, {"--validation-starts", 10}},
         "--validation-starts: no candidates are validated with --validate 0"},
        {{{"--validation", "perturbed"}},
         "--validation: perturbed, but training has no pushes, slopes, masses or noise to draw "
         "from"},
        {{{"--validation", "perturbed"}, {"--train-noise", 0.1}}, ""},
        {{{"--algo", "ga"}, {"--restarts", true}}, "--restarts: only CMA-ES restarts"},
        {{{"--travel-weight", 3.0}}, "--travel-weight: only the progress fitness weighs travel"},
        {{{"--train-seconds", 30.0}},
         "--train-seconds: 30 s; training episodes are from 0.1 s to --seconds long"},
        {{{"--train-seconds", 20.0}, {"--train-seconds-generations", 0}}, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        if (*c.line == '\0') {
            EXPECT_NO_THROW(settled(sound, c.given));
            continue;
        }
        try {
            settled(sound, c.given);
            ADD_FAILURE() << "settled without complaint";
        } catch (const SettingRefused& refused) {
            EXPECT_EQ(std::string(refused.what()), c.line);
        }
    }
}

// Every row settles after what it needs, and each name is one row's.
TEST(RunSettingRows, EachNeedIsSettledFirstAndEachNameIsOnce) {
    const SettingRows<RunSettings>& rows = runSettingRows();
    std::map<std::string, int> names;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const SettingRow<RunSettings>& r = rows[i];
        SCOPED_TRACE(r.option);
        ++names[r.option];
        ++names[r.key];
        if (r.recipeKey && std::string(r.recipeKey) != r.key) ++names[r.recipeKey];
        for (const Requirement& need : r.needs) {
            for (const char* option : need.settings) EXPECT_LT(rowOf(option), i) << option;
        }
        if (r.recipeTogether) {
            EXPECT_NE(rowOf(r.recipeTogether), i);
        }
    }
    for (const auto& [name, count] : names) EXPECT_EQ(count, 1) << name;
}

std::string fileText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// run.json's settings as gaitevolve 1.5 wrote them, read and written again
// byte for byte: the settings digest a checkpoint holds is of these bytes.
// Each was made by that version's `gaitevolve run` (tests/evolve/data/README).
TEST(RunJson, TheSettingsGaitevolve15WroteAreWrittenAgainByteForByte) {
    for (const char* name : {"walker_recipe", "walker_trials", "lab_ga_stand", "walker_unvalidated",
                             "sound_lengthening", "sound_sturdy_ga"}) {
        SCOPED_TRACE(name);
        const std::string text =
            fileText(std::string(GAITEVOLVE_TEST_DATA) + "/run_json_1_5/" + name + ".json");
        ASSERT_FALSE(text.empty());
        EXPECT_EQ(RunDirectory::settingsJson(parseRunSettings(text)),
                  json::parse(text)["settings"].dump());
    }
}

}  // namespace
}  // namespace gaitlab

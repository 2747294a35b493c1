// gaitevolve run as a separate process, as a user runs it: what its runs,
// resumes, evaluations and plots leave on disk, its exit statuses and what
// it prints. Every run is tiny (half-second episodes, one start, four
// candidates), so each takes a fraction of a second.

#include <dirent.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "episode/run_file.h"
#include "evolve/evolution.h"
#include "evolve/run_directory.h"
#include "gaitevolve_files.h"
#include "gaitevolve_fixture.h"
#include "humanoid/body_library.h"
#include "support/process.h"
#include "support/temp_dir.h"

namespace gaitlab {
namespace {

using namespace gaitevolve_files;

// Validating, as runs do by default, and with perturbed training episodes.
TEST_F(Gaitevolve, TheNumberOfWorkersDoesNotChangeARun) {
    // The worker count is both the option and the directory's suffix, so the runs land in w1, w2
    // and w0. Everything else on the command line is the same, seed 5 included, so that a
    // difference between the directories can come from the workers alone.
    for (const char* workers : {"1", "2", "0"}) {
        succeed(Args{"run", "--out", std::string("w") + workers, "--seed", "5", "--generations",
                     "3", "--workers", workers, "--train-push", "3", "--train-noise", "0.05"} +
                kTiny);
    }
    const std::string csv = readFile(path("w1/generations.csv"));
    // Checked before any comparison: generations 0, 1 and 2 are there, so the equalities below
    // cannot hold merely because the files are all empty.
    ASSERT_EQ(generationsIn(csv), countingFrom0(3));
    // treeOf counts each entry under best, so 3 means one network file for each of the three
    // generations.
    ASSERT_EQ(treeOf(path("w1/best")).size(), 3u);
    for (const char* other : {"w2", "w0"}) {
        SCOPED_TRACE(other);
        const std::string run = path(other);
        EXPECT_EQ(withoutWallSeconds(readFile(run + "/generations.csv")), withoutWallSeconds(csv));
        EXPECT_EQ(readFile(run + "/champion.net"), readFile(path("w1/champion.net")));
        // The maps hold relative names and bytes, so a missing, extra or renamed network fails as
        // surely as a changed one.
        EXPECT_EQ(treeOf(run + "/best"), treeOf(path("w1/best")));
    }
}

// A budget of work ends a run at the generation whose episodes reach it,
// whatever the workers; a resume's is more of it.
TEST_F(Gaitevolve, ABudgetOfWorkStopsAtTheSameGenerationOnAnyWorkers) {
    const Args options = Args{"--seed", "4", "--searches", "2", "--search-round", "0.002"} + kTiny;
    for (const char* workers : {"0", "3"}) {
        succeed(Args{"run", "--out", std::string("k") + workers, "--work", "0.01", "--workers",
                     workers} +
                options);
    }
    const std::string csv = readFile(path("k0/generations.csv"));
    EXPECT_EQ(withoutWallSeconds(readFile(path("k3/generations.csv"))), withoutWallSeconds(csv));
    std::vector<double> work = columnOf(csv, "work_hours");
    ASSERT_GE(work.size(), 2u);
    EXPECT_GE(work.back(), 0.01);
    EXPECT_LT(work[work.size() - 2], 0.01);

    succeed({"resume", "k0", "--work", "0.005", "--workers", "2"});
    const std::vector<double> more = columnOf(readFile(path("k0/generations.csv")), "work_hours");
    ASSERT_GT(more.size(), work.size());
    EXPECT_GE(more.back() - work.back(), 0.005);
    EXPECT_LT(more[more.size() - 2] - work.back(), 0.005);
    const process::Result both = run(Args{"run", "--out", "x", "--work", "1", "--minutes", "1"});
    EXPECT_EQ(both.status, 2);
    EXPECT_FALSE(std::filesystem::exists(path("x")));
}

TEST_F(Gaitevolve, AResumedRunIsTheRunThatWasNeverStopped) {
    const struct {
        const char* name;
        Args options;
    } runs[] = {
        {"cmaes", {"--algo", "cmaes"}},  // validating, as runs do by default
        {"ga", {"--algo", "ga"}},
        {"unvalidated", {"--algo", "cmaes", "--validate", "0"}},
        {"perturbed",
         {"--algo", "ga", "--validate", "3", "--validation-starts", "2", "--train-push", "3",
          "--train-slope", "5", "--train-mass", "0.2", "--train-noise", "0.05"}},
        // Training episodes lengthening across the resume; validation's stay whole.
        {"lengthening", {"--train-seconds", "0.2", "--train-seconds-generations", "4"}},
        {"sturdy",
         {"--train-push", "2", "--train-push-least", "0.5", "--validation", "sturdy", "--confirm",
          "3"}},
        // Across both rounds' ends, in generations 2 and 3.
        {"searches", {"--searches", "3", "--search-round", "0.001"}},
    };
    for (const auto& r : runs) {
        SCOPED_TRACE(r.name);
        const std::string whole = std::string(r.name) + "-whole";
        const std::string halves = std::string(r.name) + "-halves";
        const Args options = r.options + Args{"--seed", "9", "--workers", "2"} + kTiny;
        succeed(Args{"run", "--out", whole, "--generations", "6"} + options);
        succeed(Args{"run", "--out", halves, "--generations", "3"} + options);
        succeed({"resume", halves, "--generations", "3", "--workers", "1"});

        const std::string csv = readFile(path(halves + "/generations.csv"));
        EXPECT_EQ(generationsIn(csv), countingFrom0(6));
        // The wall clock counts from the run's start, across the resume.
        const std::vector<double> wall = columnOf(csv, "wall_seconds");
        EXPECT_TRUE(std::is_sorted(wall.begin(), wall.end())) << csv;
        EXPECT_EQ(withoutWallSeconds(csv),
                  withoutWallSeconds(readFile(path(whole + "/generations.csv"))));
        EXPECT_EQ(readFile(path(halves + "/champion.net")),
                  readFile(path(whole + "/champion.net")));
        const auto best = treeOf(path(halves + "/best"));
        EXPECT_EQ(best.size(), 6u);
        EXPECT_EQ(best, treeOf(path(whole + "/best")));
    }
}

// A run gaitevolve 1.3 made, before validation and training perturbations:
// it goes on as that version would have, which is the run made without
// validation now.
TEST_F(Gaitevolve, ARunFromBeforeValidationGoesOnWithoutIt) {
    // The test works on a copy because resume writes into the directory; the stored run must stay
    // as it is for the next time.
    std::filesystem::copy(std::string(GAITEVOLVE_TEST_DATA) + "/ga_run_checkpoint_format_3",
                          path("old"), std::filesystem::copy_options::recursive);
    // Makes sure that the stored run still says it is of that version. Were the data regenerated
    // by a newer tool, the rest would pass without testing what it is here for.
    ASSERT_NE(readFile(path("old/run.json")).find("\"tool\": \"gaitevolve 1.3\""),
              std::string::npos);
    // The stored run already holds two generations, so two more make the four that the fresh run
    // below does in one go.
    const process::Result resumed = run({"resume", "old", "--generations", "2", "--workers", "1"});
    ASSERT_EQ(resumed.status, 0) << resumed.err;
    EXPECT_EQ(resumed.out.find("validated"), std::string::npos) << resumed.out;
    // These options must match the ones the stored run was made with, seed 6 and the genetic
    // algorithm among them. Validation has to be switched off by name, since a run validates by
    // default.
    succeed(Args{"run", "--out", "now", "--algo", "ga", "--seed", "6", "--generations", "4",
                 "--validate", "0", "--workers", "0"} +
            kTiny);

    const std::string csv = readFile(path("old/generations.csv"));
    // The plain header, without the validation columns: resuming must not widen a csv that already
    // has rows.
    EXPECT_EQ(linesOf(csv)[0], kGenerationsHeader);
    EXPECT_EQ(generationsIn(csv), countingFrom0(4));
    // This covers the two generations in the stored file as well as the two just added, so
    // training scores must still come out as the older version wrote them.
    EXPECT_EQ(withoutWallSeconds(csv), withoutWallSeconds(readFile(path("now/generations.csv"))));
    EXPECT_EQ(readFile(path("old/champion.net")), readFile(path("now/champion.net")));
    EXPECT_EQ(treeOf(path("old/best")), treeOf(path("now/best")));
    // Its checkpoint is of this version's format now, and still goes on.
    succeed({"resume", "old", "--generations", "1"});
}

// The champion of a validating run is the network whose mean on the
// validation and confirmation starts is the best so far, as the csv, the
// progress lines and the file itself say.
TEST_F(Gaitevolve, AValidatingRunsChampionScoresItsBestOnTheValidationStarts) {
    const process::Result result = run(
        Args{"run", "--out", "r", "--generations", "4", "--seed", "2", "--workers", "0"} + kTiny);
    ASSERT_EQ(result.status, 0) << result.err;
    const std::string csv = readFile(path("r/generations.csv"));
    EXPECT_EQ(linesOf(csv)[0], std::string(kGenerationsHeader) + kValidatedColumns);
    const std::vector<double> validated = columnOf(csv, "validated");
    const std::vector<double> bestEver = columnOf(csv, "validated_best_ever");
    const std::vector<std::string> progress = linesOf(result.out);
    ASSERT_EQ(validated.size(), 4u);
    ASSERT_EQ(progress.size(), 4u);
    EXPECT_TRUE(std::is_sorted(bestEver.begin(), bestEver.end())) << csv;
    for (std::size_t g = 0; g < validated.size(); ++g) {
        char shown[64];
        std::snprintf(shown, sizeof shown, "validated %9.3f  champion %9.3f", validated[g],
                      bestEver[g]);
        EXPECT_NE(progress[g].find(shown), std::string::npos) << progress[g];
    }

    const RunSettings settings = RunDirectory::open(path("r")).settings();
    ASSERT_EQ(settings.validated, kDefaultValidated);
    ASSERT_EQ(settings.validationStarts, kDefaultValidationStarts);
    ASSERT_EQ(settings.confirmationStarts, kDefaultConfirmationStarts);
    const std::vector<float> weights = readNetworkWeights(
        path("r/champion.net"), evolvedNetwork(settings).shape, *episodeBody(settings.episode));
    const auto meanOver = [&](int first, int count) {
        double mean = 0;
        for (int k = first; k < first + count; ++k) {
            const StartKey key{settings.seed, kValidationGeneration, k};
            mean += runEpisode(settings.episode, weights, key).fitness / count;
        }
        return mean;
    };
    const int starts = settings.validationStarts, more = settings.confirmationStarts;
    const double mean =
        (meanOver(0, starts) * starts + meanOver(starts, more) * more) / (starts + more);
    char written[32];
    std::snprintf(written, sizeof written, "%.6f", mean);
    EXPECT_EQ(fieldsOf(linesOf(csv).back()).back(), written);
    const std::string champion = readFile(path("r/champion.net"));
    EXPECT_NEAR(std::strtod(champion.c_str(), nullptr), mean, 1e-6);
    // With this seed validation preferred a candidate that trained second
    // best: the champion is none of the generations' training bests.
    const auto weightsOf = [](const std::string& network) {
        return network.substr(network.find('\n'));
    };
    for (const auto& [name, network] : treeOf(path("r/best"))) {
        EXPECT_NE(weightsOf(network), weightsOf(champion)) << name;
    }
}

// The optimiser hears the training scores alone: validating or not, a run
// makes the same generations and the same best networks.
TEST_F(Gaitevolve, ValidationChangesNoTraining) {
    // Shared by both runs, so that --validate is the one option in which they differ.
    const Args options = Args{"--generations", "3", "--seed", "8", "--workers", "0"} + kTiny;
    succeed(Args{"run", "--out", "validated", "--validate", "3"} + options);
    succeed(Args{"run", "--out", "plain", "--validate", "0"} + options);
    EXPECT_EQ(treeOf(path("validated/best")), treeOf(path("plain/best")));
    const std::string validated = readFile(path("validated/generations.csv"));
    const std::string plain = readFile(path("plain/generations.csv"));
    // The columns both files share, save two: evaluations also counts the validation episodes, and
    // wall_seconds is the clock, so those may differ between the runs.
    for (const char* column : {"best", "mean", "median", "worst", "step_size", "best_ever", "fell",
                               "best_min", "population"}) {
        EXPECT_EQ(columnOf(validated, column), columnOf(plain, column)) << column;
    }
}

// Each training perturbation alone changes what the candidates score, and
// run.json keeps it for resume; a run without any keeps none.
TEST_F(Gaitevolve, EachTrainingPerturbationChangesTheScoresAndIsKept) {
    const Args options = Args{"--generations", "1", "--seed", "4", "--workers", "0"} + kTiny;
    succeed(Args{"run", "--out", "plain"} + options);
    EXPECT_EQ(readFile(path("plain/run.json")).find("train_"), std::string::npos);
    const double plain = columnOf(readFile(path("plain/generations.csv")), "mean").at(0);
    const struct {
        const char* option;
        const char* value;
        const char* field;
    } parts[] = {
        {"--train-push", "3", "\"train_push\": 3.0"},
        {"--train-slope", "5", "\"train_slope\": 5.0"},
        {"--train-mass", "0.3", "\"train_mass\": 0.3"},
        {"--train-noise", "0.1", "\"train_noise\": 0.1"},
    };
    for (const auto& part : parts) {
        SCOPED_TRACE(part.option);
        const std::string out = std::string("run") + part.option;
        succeed(Args{"run", "--out", out, part.option, part.value} + options);
        const std::string runJson = readFile(path(out + "/run.json"));
        EXPECT_NE(runJson.find(part.field), std::string::npos) << runJson;
        EXPECT_NE(columnOf(readFile(path(out + "/generations.csv")), "mean").at(0), plain);
    }
}

// A run directory an earlier version wrote, whose checkpoint is in that
// version's text format: resume names the format in one line and leaves
// every file as it was.
TEST_F(Gaitevolve, ARunOfTheEarlierTextFormatIsRefusedByName) {
    std::filesystem::copy(std::string(GAITEVOLVE_TEST_DATA) + "/ga_run_text_format_1", path("old"),
                          std::filesystem::copy_options::recursive);
    // Taken before the first resume and compared after it, so a file that was added, removed or
    // rewritten by the refusal shows.
    const auto before = treeOf(path("old"));
    const process::Result result = run({"resume", "old", "--generations", "1", "--workers", "1"});
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(result.out, "");
    // The whole message is compared, since it has to tell the user which version can go on with
    // the run. Status 2 and an empty standard output go with it.
    EXPECT_EQ(result.err,
              "gaitevolve: old/checkpoint: written by gaitevolve 1.1 (text format 1); "
              "resume it with that version\n");
    EXPECT_EQ(treeOf(path("old")), before);

    // Its run.json edited to claim this version: the checkpoint still says
    // what it is.
    std::string runJson = readFile(path("old/run.json"));
    // 14 is the length of the old name with its version; the new text may be longer or shorter.
    runJson.replace(runJson.find("gaitevolve 1.1"), 14, kToolVersion);
    writeFile(path("old/run.json"), runJson);
    // With --force, edited settings would not stop the resume, so what refuses it must be the
    // checkpoint itself. The message can no longer give the version 1.1, which run.json has just
    // stopped saying, but it still names the format.
    const process::Result edited = run({"resume", "old", "--generations", "1", "--force"});
    EXPECT_EQ(edited.status, 2);
    EXPECT_EQ(edited.err,
              "gaitevolve: old/checkpoint: written by an earlier gaitevolve (text format 1); "
              "resume it with that version\n");
}

// A run made under the sideways hold, which training no longer has, cannot
// go on as it was: resume names the field in one line, forced or not, and
// touches nothing. Its networks still replay: no validation or evaluation
// episode was ever held.
TEST_F(Gaitevolve, ARunUnderTheRetiredHoldIsRefusedByName) {
    succeed(Args{"run", "--out", "r", "--generations", "1"} + kTiny);
    const std::string runJson = readFile(path("r/run.json"));
    const process::Result evaluated = run({"eval", "r/champion.net", "--starts", "2"});
    ASSERT_EQ(evaluated.status, 0) << evaluated.err;
    // As the tool that had the hold wrote its fields: the strength with its
    // fade, and each of what shaped it.
    for (const char* fields :
         {"\"train_hold\": 1.0, \"train_hold_generations\": 0", "\"train_hold_generations\": 40",
          "\"train_hold_from\": 100", "\"train_hold_cost\": 10.0", "\"train_hold_slack\": 0.1",
          "\"train_unheld_starts\": 3"}) {
        SCOPED_TRACE(fields);
        std::string edited = runJson;
        edited.replace(edited.find("\"starts\": 1"), 11, std::string("\"starts\": 1, ") + fields);
        writeFile(path("r/run.json"), edited);
        const auto before = treeOf(path("r"));
        const std::string key = std::string(fields).substr(1, std::string(fields).find('"', 1) - 1);
        for (const Args& args : {Args{"resume", "r"}, Args{"resume", "r", "--force"}}) {
            const process::Result result = run(args);
            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(result.err, "gaitevolve: r/run.json: settings." + key +
                                      ": the run trains under the sideways hold, which this "
                                      "gaitevolve no longer has; resume it with the gaitevolve "
                                      "that made it\n");
        }
        EXPECT_EQ(treeOf(path("r")), before);
        const process::Result replayed = run({"eval", "r/champion.net", "--starts", "2"});
        EXPECT_EQ(replayed.status, 0) << replayed.err;
        EXPECT_EQ(replayed.out, evaluated.out);
    }
}

// A run killed after a generation's line and networks but before its
// checkpoint redoes that generation: the same line, once, and the same files.
TEST_F(Gaitevolve, ResumeRedoesAGenerationItsCheckpointMissed) {
    succeed(Args{"run", "--out", "r", "--generations", "2"} + kTiny);
    // The checkpoint after two generations, kept so that it can be put back once the third is
    // done.
    const std::string older = readFile(path("r/checkpoint"));
    succeed({"resume", "r", "--generations", "1"});
    const std::string csv = readFile(path("r/generations.csv"));
    const auto files = treeOf(path("r/best"));
    const std::string champion = readFile(path("r/champion.net"));
    ASSERT_EQ(generationsIn(csv), countingFrom0(3));

    // This rebuilds what a kill at that moment leaves: a csv and networks up to generation 2,
    // beside a checkpoint that knows of generations 0 and 1.
    writeFile(path("r/checkpoint"), older);
    succeed({"resume", "r", "--generations", "1"});
    const std::string redone = readFile(path("r/generations.csv"));
    // Had the redone line been added after the old one, the numbers would read 0, 1, 2, 2. The
    // line past the checkpoint has to go before the generation is made again.
    EXPECT_EQ(generationsIn(redone), countingFrom0(3));
    EXPECT_EQ(withoutWallSeconds(redone), withoutWallSeconds(csv));
    EXPECT_EQ(treeOf(path("r/best")), files);
    EXPECT_EQ(readFile(path("r/champion.net")), champion);
}

// Evaluating a run's own networks takes the run's settings, here a network
// of another shape than the default, without repeating them.
TEST_F(Gaitevolve, EvalOfARunsNetworkTakesTheRunsSettings) {
    succeed(Args{"run", "--out", "r", "--generations", "1", "--net", "bench"} + kTiny);
    // The champion lies in the run's directory and the other file one level further down; the
    // settings must be found for both.
    for (const char* file : {"r/champion.net", "r/best/g0000.net"}) {
        const process::Result result = run({"eval", file, "--starts", "1"});
        EXPECT_EQ(result.status, 0) << file << "\n" << result.out << result.err;
        // A header, a line for the one start and the summary.
        EXPECT_EQ(linesOf(result.out).size(), 3u) << file << "\n" << result.out;
    }
    // Told otherwise, it reads the file as the default lab network and stops.
    const process::Result told = run({"eval", "r/champion.net", "--net", "lab"});
    // An explicit option wins over the run's settings. The mismatch is reported in the network
    // reader's own way, status 1 and a fixed line on standard output, unlike the tool's other
    // refusals, which give status 2 and write to standard error.
    EXPECT_EQ(told.status, 1);
    EXPECT_EQ(told.out, kMismatchLine);
}

TEST_F(Gaitevolve, RunRefusesADirectoryThatHoldsARunAndTouchesNothing) {
    succeed(Args{"run", "--out", "r", "--generations", "2"} + kTiny);
    // A directory holding any one of a run's files holds a run.
    for (const char* file : {"run.json", "checkpoint", "generations.csv", "champion.net"}) {
        // One directory for each file, holding nothing else, so that each file must be enough by
        // itself for the refusal.
        const std::string part = std::string("part-") + file;
        std::filesystem::create_directory(path(part));
        writeFile(path(part + "/" + file), "kept\n");
    }
    for (const char* target :
         {"r", "part-run.json", "part-checkpoint", "part-generations.csv", "part-champion.net"}) {
        SCOPED_TRACE(target);
        const auto before = treeOf(path(target));
        const process::Result result =
            run(Args{"run", "--out", target, "--generations", "2"} + kTiny);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.out, "");
        EXPECT_EQ(lineCount(result.err), 1) << result.err;
        // rfind from position 0 can match only at the very start, so this asks whether the message
        // begins with the tool's name.
        EXPECT_EQ(result.err.rfind("gaitevolve: ", 0), 0u) << result.err;
        EXPECT_EQ(treeOf(path(target)), before);
    }
}

// Runs of 1.4 go on, but not those that train on slopes: their figures
// sensed a slope against the ground, and would not continue as they were.
TEST_F(Gaitevolve, ARunOf14GoesOnUnlessItTrainsOnSlopes) {
    for (const bool sloped : {false, true}) {
        SCOPED_TRACE(sloped ? "sloped" : "flat");
        const std::string name = sloped ? "sloped" : "flat";
        succeed(
            Args{"run", "--out", name, "--generations", "1", "--train-slope", sloped ? "2" : "0"} +
            kTiny);
        std::string runJson = readFile(path(name + "/run.json"));
        runJson.replace(runJson.find(kToolVersion), std::string(kToolVersion).size(),
                        "gaitevolve 1.4");
        writeFile(path(name + "/run.json"), runJson);
        const auto before = treeOf(path(name));
        const process::Result result = run({"resume", name, "--generations", "1"});
        if (!sloped) {
            EXPECT_EQ(result.status, 0) << result.err;
            continue;
        }
        EXPECT_EQ(result.status, 2);
        EXPECT_NE(result.err.find("gaitevolve 1.4, whose figures sensed a slope against the "
                                  "ground"),
                  std::string::npos)
            << result.err;
        EXPECT_EQ(treeOf(path(name)), before);
    }
}

TEST_F(Gaitevolve, ResumeRefusesEditedSettingsUnlessForced) {
    succeed(Args{"run", "--out", "r", "--generations", "2", "--seed", "4", "--confirm", "0"} +
            kTiny);
    const std::string runJson = readFile(path("r/run.json"));
    const auto before = treeOf(path("r"));
    const struct {
        std::string from;
        std::string to;
    } edits[] = {
        {"\"starts\": 1", "\"starts\": 2"},
        {"\"seconds\": 0.5", "\"seconds\": 0.75"},
        {"\"seed\": 4", "\"seed\": 5"},
        {"\"fitness\": \"walk\"", "\"fitness\": \"stand\""},
        {"\"tool\": \"" + std::string(kToolVersion) + "\"", "\"tool\": \"gaitevolve 1.0\""},
        {"\"sense\": \"balance\"", "\"sense\": \"posture\""},
        {"\"validate\": 2", "\"validate\": 3"},
        {"\"validate\": 2,", "\"train_push\": 1, \"validate\": 2,"},
        {"ODE_double_precision", "ODE_single_precision"},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.to);
        std::string edited = runJson;
        const auto at = edited.find(edit.from);
        ASSERT_NE(at, std::string::npos) << runJson;
        edited.replace(at, edit.from.size(), edit.to);
        writeFile(path("r/run.json"), edited);
        const process::Result result = run({"resume", "r", "--generations", "1"});
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(lineCount(result.err), 1) << result.err;
        EXPECT_EQ(result.err.rfind("gaitevolve: ", 0), 0u) << result.err;
        writeFile(path("r/run.json"), runJson);
        EXPECT_EQ(treeOf(path("r")), before);
    }

    // Forced, the edited settings are the ones the next generation runs
    // with: twice the starts, so eight training episodes rather than four,
    // besides the validation's.
    std::string edited = runJson;
    edited.replace(edited.find("\"starts\": 1"), 11, "\"starts\": 2");
    writeFile(path("r/run.json"), edited);
    succeed({"resume", "r", "--generations", "1", "--force"});
    const std::vector<std::string> lines = linesOf(readFile(path("r/generations.csv")));
    const int validation = kDefaultValidated * kDefaultValidationStarts;
    ASSERT_EQ(lines.size(), 4u);
    ASSERT_EQ(fieldsOf(lines[0])[1], "evaluations");
    EXPECT_EQ(fieldsOf(lines[2])[1], std::to_string(2 * (4 + validation)));
    EXPECT_EQ(fieldsOf(lines[3])[0], "2");
    EXPECT_EQ(fieldsOf(lines[3])[1], std::to_string(2 * (4 + validation) + 8 + validation));

    // Validation forced off would write rows of other columns than the csv's.
    edited.replace(edited.find("\"validate\": 2,"), 14, "\"validate\": 0,");
    writeFile(path("r/run.json"), edited);
    const process::Result off = run({"resume", "r", "--generations", "1", "--force"});
    EXPECT_EQ(off.status, 2);
    EXPECT_EQ(lineCount(off.err), 1) << off.err;
    EXPECT_NE(off.err.find("generations.csv: its columns"), std::string::npos) << off.err;
}

// A Ctrl-C in the terminal reaches the whole process group; here only the
// tool gets it, so the workers must be stopped by the tool itself.
TEST_F(Gaitevolve, CtrlCStopsAfterAGenerationWithACheckpointThatResumes) {
    // Workers the tool leaves behind become this process's children.
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const pid_t tool = process::start(
        GAITEVOLVE_PATH,
        Args{"run", "--out", "r", "--generations", "100000", "--workers", "2", "--confirm", "0"} +
            kTiny,
        dir, path("out.txt"), path("err.txt"), 120);
    ASSERT_GT(tool, 0);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    while (lineCount(readFile(path("r/generations.csv"))) < 3 &&
           std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    const std::vector<pid_t> workers = childrenOf(tool);
    EXPECT_EQ(workers.size(), 2u);
    ASSERT_EQ(::kill(tool, SIGINT), 0);
    const std::optional<int> status = process::waitFor(tool, std::chrono::seconds(60));
    if (!status) {
        ::kill(tool, SIGKILL);
        process::waitFor(tool, std::chrono::seconds(10));
    }
    ASSERT_TRUE(status.has_value()) << "the tool did not stop";
    EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 130) << "status " << *status;
    const std::string err = readFile(path("err.txt"));
    EXPECT_EQ(lineCount(err), 1) << err;

    // No worker outlived the tool, running or unreaped.
    int leftovers = 0;
    for (pid_t worker : workers) {
        if (::waitpid(worker, nullptr, WNOHANG) != -1) {
            ++leftovers;
            ::kill(worker, SIGKILL);
            ::waitpid(worker, nullptr, 0);
        }
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    EXPECT_EQ(leftovers, 0);

    const Checkpoint checkpoint = parseCheckpoint(readFile(path("r/checkpoint")));
    const std::string csv = readFile(path("r/generations.csv"));
    ASSERT_GE(checkpoint.generation, 2);
    EXPECT_EQ(generationsIn(csv), countingFrom0(checkpoint.generation));
    // Four training episodes a generation and the validation's (no
    // confirmation, whose count depends on the scores).
    EXPECT_EQ(checkpoint.evaluations,
              checkpoint.generation * (4 + kDefaultValidated * kDefaultValidationStarts));

    succeed({"resume", "r", "--generations", "2", "--workers", "1"});
    EXPECT_EQ(generationsIn(readFile(path("r/generations.csv"))),
              countingFrom0(checkpoint.generation + 2));
}

TEST_F(Gaitevolve, BadInputIsRefusedWithOneLine) {
    writeFile(path("somefile"), "not a directory\n");
    std::filesystem::create_directory(path("nets"));
    std::filesystem::create_directory(path("empty"));
    // A well-formed network, but of 9x10 + 4x(10x10) + 10x8 = 570 weights, where the sound body's
    // default network has 85.
    writeFile(path("nets/bench.net"), networkText({10, 10, 10, 10, 10}, 0.0));
    // Opening a pipe to read waits until someone writes, and nobody does here. A tool that simply
    // opened the file would hang until the alarm.
    ASSERT_EQ(::mkfifo(path("nets/fifo").c_str(), 0644), 0);
    succeed(Args{"run", "--out", "damaged", "--generations", "1"} + kTiny);
    std::string checkpoint = readFile(path("damaged/checkpoint"));
    // Flipping one bit leaves the length as it was, so the damage has to be noticed from the
    // content.
    checkpoint[checkpoint.size() / 2] ^= 0x01;
    writeFile(path("damaged/checkpoint"), checkpoint);
    std::filesystem::create_directory(path("notjson"));
    writeFile(path("notjson/run.json"), "{\"settings\": {\"algo\": \"cmaes\",\n");
    std::filesystem::create_directory(path("header-only"));
    // A valid header without a single generation, which leaves plot nothing to draw.
    writeFile(path("header-only/generations.csv"), std::string(kGenerationsHeader) + "\n");

    const struct {
        Args args;
        int status;
    } cases[] = {
        {Args{"run", "--out", "somefile/run"} + kTiny, 2},
        {{"eval", "nets/missing.net"}, 2},
        {{"eval", "nets/fifo"}, 2},
        {{"eval", "nets"}, 2},
        {{"resume", "empty"}, 2},
        {{"resume", "missing"}, 2},
        {{"plot", "empty"}, 2},
        {{"plot", "header-only"}, 2},
        {{"resume", "damaged"}, 2},
        {{"resume", "notjson"}, 2},
    };
    for (const auto& c : cases) {
        const std::string line = process::commandLine(c.args);
        // The ten seconds are a limit against hanging; a tool ended by the alarm shows up as a
        // signal in the next check.
        const process::Result result = run(c.args, 10);
        EXPECT_EQ(result.signal, 0) << line;
        EXPECT_EQ(result.status, c.status) << line;
        EXPECT_EQ(result.out, "") << line;
        EXPECT_EQ(lineCount(result.err), 1) << line << "\n" << result.err;
        EXPECT_EQ(result.err.rfind("gaitevolve: ", 0), 0u) << line << "\n" << result.err;
    }
    // A failed resume must not turn an empty directory into something that looks like a run.
    EXPECT_FALSE(std::filesystem::exists(path("empty/run.json")));

    // The reader's own exit, with the file named first on standard error.
    for (const Args& args : {Args{"eval", "nets/bench.net", "--body", "sound"},
                             Args{"run", "--out", "r", "--init", "nets/bench.net"} + kTiny}) {
        const std::string line = process::commandLine(args);
        const process::Result mismatch = run(args, 10);
        // These two are told apart from the cases above by their status: 1 means that the network
        // reader stopped on a file that does not fit.
        EXPECT_EQ(mismatch.status, 1) << line;
        EXPECT_EQ(mismatch.out, kMismatchLine) << line;
        EXPECT_EQ(mismatch.err, "gaitevolve: nets/bench.net:\n") << line;
    }
    // The initial network is read before the output directory is made, so a wrong one leaves
    // nothing behind.
    EXPECT_FALSE(std::filesystem::exists(path("r")));
}

// Options the command line itself refuses.
const std::vector<Args> kBadOptions = {
    Args{"run", "--out", "r", "--body", "odd"} + kTinyOfAnyBody,
    Args{"run", "--out", "r", "--control", "soft"} + kTiny,
    Args{"run", "--out", "r", "--algo", "pso"} + kTiny,
    Args{"run", "--out", "r"} + kTiny + Args{"--seconds", "0"},
    Args{"run", "--out", "r"} + kTiny + Args{"--starts", "0"},
    Args{"run", "--out", "r", "--generations", "2", "--minutes", "1"} + kTiny,
    Args{"run", "--out", "r", "--searches", "65"} + kTiny,
    Args{"run", "--out", "r", "--search-round", "10"} + kTiny,
    Args{"run", "--out", "r", "--work", "0"} + kTiny,
    Args{"run", "--out", "r", "--workers", "many"} + kTiny,
    Args{"run", "--out", "r", "--workers", "1025"} + kTiny,
    Args{"run", "--out", "r", "--workers", "-1"} + kTiny,
    Args{"run", "--out", "r", "--workers", "MPI"} + kTiny,
    Args{"run", "--out", "r", "--validate", "0", "--validation-starts", "5"} + kTiny,
    // Runs whose champions the walker's lines do not judge: not for
    // walking, or on episodes other than the lines' 20 s.
    Args{"run", "--out", "r", "--until-walks", "--fitness", "stand"},
    Args{"run", "--out", "r", "--until-walks"} + kTiny,
    // Terabytes a generation, on any machine.
    Args{"run", "--out", "r", "--popsize", "1048576", "--starts", "1000"},
    {"run"},
    {"resume", "r", "--generations", "2", "--minutes", "1"},
    {"eval"},
};

TEST_F(Gaitevolve, BadOptionsAreUsageErrorsThatCreateNothing) {
    // All the cases that name a directory name the same one, r, and it must be absent after each.
    // Were one of them to create it, the cases after it would fail too.
    for (const Args& args : kBadOptions) {
        const std::string line = process::commandLine(args);
        const process::Result result = run(args, 10);
        EXPECT_EQ(result.signal, 0) << line;
        EXPECT_EQ(result.status, 2) << line;
        EXPECT_EQ(result.out, "") << line;
        // Here it is enough that something is said; the test that follows counts the lines.
        EXPECT_NE(result.err, "") << line;
        EXPECT_FALSE(std::filesystem::exists(path("r"))) << line;
    }
}

// A run that cannot fit is refused before anything is written, saying what
// it needs; the same in a dry run and in resume, whose run.json a hand may
// have grown.
TEST_F(Gaitevolve, ARunTooBigForTheMachineIsRefusedSayingWhatItNeeds) {
    const Args huge = {"--popsize", "1048576", "--starts", "1000"};
    for (const Args& args : {Args{"run", "--out", "r"} + huge, Args{"run", "--dry-run"} + huge}) {
        const process::Result result = run(args, 10);
        EXPECT_EQ(result.status, 2) << process::commandLine(args);
        EXPECT_EQ(lineCount(result.err), 1) << result.err;
        EXPECT_NE(result.err.find("a generation of 1048576 candidates on 1000 starts needs about "),
                  std::string::npos)
            << result.err;
        EXPECT_NE(result.err.find(" TB of memory"), std::string::npos) << result.err;
    }
    EXPECT_FALSE(std::filesystem::exists(path("r")));

    succeed(Args{"run", "--out", "r", "--generations", "1"} + kTiny);
    const std::string settings = path("r/run.json");
    const std::string before = readFile(settings);
    std::string grown = before;
    for (const auto& [was, is] :
         {std::pair<std::string, std::string>{"\"starts\": 1,", "\"starts\": 1000,"},
          {"\"popsize\": 4,", "\"popsize\": 1048576,"}}) {
        const std::size_t at = grown.find(was);
        ASSERT_NE(at, std::string::npos) << was << "\n" << grown;
        grown.replace(at, was.size(), is);
    }
    writeFile(settings, grown);
    const process::Result resumed = run({"resume", "r", "--generations", "1", "--force"}, 10);
    EXPECT_EQ(resumed.status, 2) << resumed.err;
    EXPECT_NE(resumed.err.find("needs about"), std::string::npos) << resumed.err;
    EXPECT_EQ(lineCount(readFile(path("r/generations.csv"))), 2);
}

// More forked workers than cores is one line of warning, and the run goes on.
TEST_F(Gaitevolve, MoreWorkersThanCoresIsSaidOnce) {
    const long cores = ::sysconf(_SC_NPROCESSORS_ONLN);
    const std::string workers = std::to_string(cores + 1);
    const process::Result result =
        run(Args{"run", "--out", "r", "--generations", "1", "--workers", workers} + kTiny);
    EXPECT_EQ(result.status, 0) << result.err;
    EXPECT_EQ(result.err, "gaitevolve: " + workers + " forked workers on " + std::to_string(cores) +
                              " cores: they take turns on the cores, " +
                              "each with its own memory, and score no faster than " +
                              std::to_string(cores) + " would\n");
    EXPECT_EQ(
        run(Args{"run", "--out", "s", "--generations", "1", "--workers", std::to_string(cores)} +
            kTiny)
            .err,
        "");
}

// CLI11 adds a second line, "Run with --help for more information.", to
// every error it reports.
TEST_F(Gaitevolve, BadOptionsTakeOneLine) {
    for (const Args& args : kBadOptions) {
        const process::Result result = run(args, 10);
        EXPECT_EQ(lineCount(result.err), 1) << process::commandLine(args) << "\n" << result.err;
    }
}

// The suite as a user runs it: one part, a table line a test, the csv beside
// the network, the same rows from one process as from two, and the plot of
// survival against push size; mistakes are one line before any episode.
TEST_F(Gaitevolve, TheSuiteWritesItsTableAndCsvAndPlotsSurvival) {
    std::filesystem::create_directory(path("nets"));
    // One hidden layer of five gives 9x5 + 5x8 = 85 weights, the sound body's default shape, all
    // of them zero.
    writeFile(path("nets/zero.net"), networkText({5}, 0.0));
    const Args suite = {"eval", "nets/zero.net", "--body", "sound", "--seconds",
                        "1",    "--starts",      "2"};

    const process::Result ground = run(suite + Args{"--suite", "ground", "--workers", "2"});
    ASSERT_EQ(ground.status, 0) << ground.err;
    // These rows are matched with their blanks, so they also hold the table to its column widths.
    for (const char* row : {"slope     +3", "slope     -6", "friction  x0.5"}) {
        EXPECT_NE(ground.out.find(row), std::string::npos) << row << "\n" << ground.out;
    }
    // Without --csv the file is written next to the network, under this fixed name.
    const std::string csv = readFile(path("nets/suite.csv"));
    // The header, then five ground variants on two starts each: 11 lines.
    EXPECT_EQ(linesOf(csv).size(), 1u + 5u * 2u) << csv;
    EXPECT_EQ(csv.rfind("test,variant,size,start,outcome,fall,", 0), 0u) << csv;
    succeed(suite + Args{"--suite", "ground", "--workers", "0", "--csv", "alone.csv"});
    // Byte for byte the same, so the order of the rows may not depend on which worker finishes
    // first.
    EXPECT_EQ(readFile(path("alone.csv")), csv);

    // No --csv here either, so this part's rows take the place of the ground part's in
    // nets/suite.csv. The plot below needs that order, as it draws survival against push size.
    const process::Result pushes =
        run({"eval", "nets/zero.net", "--body", "sound", "--seconds", "1", "--suite", "pushes"});
    ASSERT_EQ(pushes.status, 0) << pushes.err;
    EXPECT_NE(pushes.out.find("largest push withstood on 80% of starts"), std::string::npos)
        << pushes.out;
    succeed({"plot", "nets/suite.csv"});
    EXPECT_GT(std::filesystem::file_size(path("nets/suite.png")), 0u);

    // An unknown part, two options meant for a single episode, and a csv in a directory that does
    // not exist. The last must be found out before the episodes are run, not when their results
    // are to be written.
    for (const Args& args :
         {suite + Args{"--suite", "giant"}, suite + Args{"--suite", "--trace", "t.csv"},
          suite + Args{"--suite", "--start", "1"},
          suite + Args{"--suite", "--csv", "missing/s.csv"}}) {
        const std::string line = process::commandLine(args);
        const process::Result refused = run(args, 10);
        EXPECT_EQ(refused.status, 2) << line;
        EXPECT_EQ(lineCount(refused.err), 1) << line << "\n" << refused.err;
        EXPECT_EQ(refused.out, "") << line;
    }
}

TEST_F(Gaitevolve, EvalScoresEveryStartAndTracesOneExactly) {
    // All-zero weights under target control hold the built pose: the figure
    // stands to the end.
    std::filesystem::create_directory(path("nets"));
    std::filesystem::create_directory(path("nets"));
    writeFile(path("nets/zero.net"), networkText({5}, 0.0));
    const Args episode = {"--body",    "sound", "--control", "target",
                          "--fitness", "stand", "--seconds", "1"};

    const process::Result scored = run(Args{"eval", "nets/zero.net", "--starts", "3"} + episode);
    ASSERT_EQ(scored.status, 0) << scored.err;
    const std::vector<std::string> lines = linesOf(scored.out);
    ASSERT_EQ(lines.size(), 1u + 3u + 1u) << scored.out;  // a header, the starts, a summary
    for (int k = 0; k < 3; ++k) {
        // Read as words separated by blanks, so the widths of the columns do not matter. The start
        // begins at -1, so that a line which cannot be read is not taken for start 0.
        std::istringstream fields(lines[1 + k]);
        int start = -1;
        double fitness = 0;
        std::string outcome;
        fields >> start >> fitness >> outcome;
        EXPECT_EQ(start, k) << lines[1 + k];
        EXPECT_EQ(outcome, "upright") << lines[1 + k];
        EXPECT_EQ(fitness, 1.0) << lines[1 + k];  // a second upright
    }
    EXPECT_EQ(
        lines[4].rfind("mean fitness 1.000, min 1.000; upright to the end on 3 of 3 starts", 0), 0u)
        << lines[4];

    // --start picks one start by its index, where --starts above says how many to run.
    const Args traced = Args{"eval", "nets/zero.net", "--start", "0"} + episode;
    succeed(traced + Args{"--trace", "t.csv"});
    succeed(traced + Args{"--trace", "again.csv"});
    // Start 2 rather than 0, to show below that the trace follows the start asked for.
    succeed(Args{"eval", "nets/zero.net", "--start", "2", "--trace", "other.csv"} + episode);
    const std::string trace = readFile(path("t.csv"));
    EXPECT_EQ(readFile(path("again.csv")), trace);

    // start, time, 10 segments x (position, quaternion), 8 torques.
    constexpr std::size_t kColumns = 2 + 10 * 7 + 8;
    // 2 + 70 + 8 = 80 columns.
    const std::vector<std::string> rows = linesOf(trace);
    // The header and sixty rows for one second. Row 1 is at 1/60 s and row 60 at 1 s: the state
    // before the first step has no row.
    ASSERT_EQ(rows.size(), 1u + 60u);
    const std::vector<std::string> header = fieldsOf(rows[0]);
    ASSERT_EQ(header.size(), kColumns);
    EXPECT_EQ(header[0], "start");
    EXPECT_EQ(header[1], "time");
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string> fields = fieldsOf(rows[i]);
        ASSERT_EQ(fields.size(), kColumns) << "row " << i;
        EXPECT_EQ(fields[0], "0") << "row " << i;
        EXPECT_NEAR(std::strtod(fields[1].c_str(), nullptr), i / 60.0, 1e-12) << "row " << i;
    }
    const std::vector<std::string> other = linesOf(readFile(path("other.csv")));
    ASSERT_EQ(other.size(), rows.size());
    EXPECT_EQ(fieldsOf(other[1])[0], "2");
    // The first two characters are the start's number and a comma. With them left in, the rows
    // would differ even if the figure stood in the same spot.
    EXPECT_NE(other[1].substr(2), rows[1].substr(2));  // another start, another spot
}

// The sound body's file with `change` made to it.
std::string soundWith(const std::function<void(nlohmann::json&)>& change) {
    // Works on a freshly parsed copy of the built-in definition, so a test spells out just the
    // part it changes and the built-in body itself is untouched.
    nlohmann::json body = nlohmann::json::parse(builtInBody("sound")->canonical);
    change(body);
    return body.dump(2);
}

TEST_F(Gaitevolve, ARunOfABodyFileKeepsItsBodyWhateverBecomesOfTheFile) {
    // Still a valid body; the speed of 150 serves as a mark to look for in run.json. The run uses
    // the options without a body, because kTiny already names the sound one.
    writeFile(path("my.json"), soundWith([](nlohmann::json& b) { b["limits"]["speed"] = 150; }));
    succeed(Args{"run", "--out", "r", "--generations", "2", "--body", "my.json"} + kTinyOfAnyBody);
    // The definition itself must be in run.json, not just the file's name, or the run could not
    // outlive the file.
    const std::string runJson = readFile(path("r/run.json"));
    EXPECT_NE(runJson.find("\"body_definition\""), std::string::npos);
    EXPECT_NE(runJson.find("\"speed\": 150"), std::string::npos);
    EXPECT_NE(runJson.find("\"body_hash\""), std::string::npos);
    // No --body is given, so eval has to find the body through the run the network belongs to.
    const Args eval{"eval", "r/champion.net", "--starts", "2"};
    const process::Result before = run(eval);
    ASSERT_EQ(before.status, 0) << before.err;

    // The file is gone bad; the run still has its body.
    writeFile(path("my.json"), "{");
    const process::Result after = run(eval);
    EXPECT_EQ(after.status, 0) << after.err;
    EXPECT_EQ(after.out, before.out);
    succeed({"resume", "r", "--generations", "1"});

    // Another body is refused, unless forced.
    const auto tree = treeOf(path("r"));
    // The sound body differs from the run's own in the changed speed limit alone, and that must be
    // enough for a refusal.
    const process::Result refused = run({"resume", "r", "--generations", "1", "--body", "sound"});
    EXPECT_EQ(refused.status, 2);
    EXPECT_EQ(lineCount(refused.err), 1) << refused.err;
    EXPECT_NE(refused.err.find("--force"), std::string::npos) << refused.err;
    EXPECT_EQ(treeOf(path("r")), tree);
    succeed({"resume", "r", "--generations", "1", "--body", "sound", "--force"});
    // Forcing rewrites the definition kept in run.json, which is why the resume after this one
    // needs neither --body nor --force.
    EXPECT_EQ(readFile(path("r/run.json")).find("\"speed\": 150"), std::string::npos);
    succeed({"resume", "r", "--generations", "1"});  // the new body is the run's now
}

// A file that is no body is one line naming the file and the place, before
// anything is made: a run writes no directory, eval scores nothing. Among
// them what a probe with hostile files found: a turn whose squared length
// overflows (it built a figure once, and the engine failed the run's first
// job), more segments than any figure has, and a file too large to read
// whole.
TEST_F(Gaitevolve, ABadBodyFileIsOneLineBeforeAnythingIsMade) {
    const std::string sound = soundWith([](nlohmann::json&) {});
    const struct {
        const char* file;
        std::string text;  // none: no such file
        const char* says;
    } bodies[] = {
        {"bad.json", soundWith([](nlohmann::json& b) {
             b["joints"][3]["axes"][0]["stops"] = {2.5, 0};
         }),
         "bad.json: joints[3].axes[0].stops: the low stop is above the high one"},
        {"turned.json", soundWith([](nlohmann::json& b) {
             b["segments"][0]["orientation"] = {1e200, 0, 0, 0};
         }),
         "turned.json: segments[0].orientation[0]: must be from -1000000 to 1000000"},
        {"crowd.json", soundWith([](nlohmann::json& b) {
             for (int i = 0; b["segments"].size() < 600; ++i) {
                 nlohmann::json head = b["segments"][1];
                 head["name"] = "head" + std::to_string(i);
                 b["segments"].push_back(head);
             }
         }),
         "crowd.json: segments: 600 segments where at most 500 belong"},
        {"huge.json", sound + std::string(std::size_t{1} << 20, ' '),
         "cannot read huge.json: more than 1 MiB"},
        {"missing.json", "", "cannot open missing.json"},
    };
    std::filesystem::create_directory(path("nets"));
    writeFile(path("nets/zero.net"), networkText({5}, 0.0));
    for (const auto& body : bodies) {
        if (!body.text.empty()) writeFile(path(body.file), body.text);
        for (const Args& args : {Args{"run", "--out", "r", "--body", body.file} + kTinyOfAnyBody,
                                 Args{"eval", "nets/zero.net", "--body", body.file}}) {
            SCOPED_TRACE(process::commandLine(args));
            const process::Result result = run(args);
            EXPECT_EQ(result.status, 2);
            EXPECT_EQ(result.out, "");
            EXPECT_EQ(lineCount(result.err), 1) << result.err;
            EXPECT_EQ(result.err.rfind("gaitevolve: ", 0), 0u) << result.err;
            EXPECT_NE(result.err.find(body.says), std::string::npos) << result.err;
            EXPECT_FALSE(std::filesystem::exists(path("r")));
        }
    }
}

// A body's recipe is what a run does when its command line does not say.
TEST_F(Gaitevolve, ARunTakesTheBodysRecipeForWhatItsCommandLineLeavesUnsaid) {
    writeFile(
        path("recipe.json"), soundWith([](nlohmann::json& b) {
            b["evolution"] = {
                {"fitness", "progress"}, {"trainSeconds", 0.2},   {"trainSecondsGenerations", 3},
                {"trainPush", 1.5},      {"trainSlope", 2},       {"validatePerturbed", true},
                {"trainRamp", true},     {"travelWeight", 4.5},   {"restarts", false},
                {"popsize", 4},          {"starts", 2},           {"trainPushWays", "sideways"},
                {"trainPushes", 2},      {"trainPushLeast", 0.5}, {"trainSlopeLeast", 0.25}};
        }));
    const Args tiny = {"--generations", "1", "--body", "recipe.json", "--seconds", "0.5"};
    succeed(Args{"run", "--out", "unsaid"} + tiny);
    const std::string unsaid = readFile(path("unsaid/run.json"));
    EXPECT_NE(unsaid.find("\"fitness\": \"progress\""), std::string::npos) << unsaid;
    EXPECT_NE(unsaid.find("\"train_seconds\": 0.2"), std::string::npos) << unsaid;
    EXPECT_NE(unsaid.find("\"train_seconds_generations\": 3"), std::string::npos) << unsaid;
    EXPECT_NE(unsaid.find("\"train_push\": 1.5"), std::string::npos) << unsaid;
    EXPECT_NE(unsaid.find("\"train_slope\": 2"), std::string::npos) << unsaid;
    EXPECT_NE(unsaid.find("\"validation\": \"perturbed\""), std::string::npos) << unsaid;
    EXPECT_NE(unsaid.find("\"train_ramp\": true"), std::string::npos) << unsaid;
    EXPECT_NE(unsaid.find("\"travel_weight\": 4.5"), std::string::npos) << unsaid;
    // The body's own copy of its recipe has the same words.
    const nlohmann::json unsaidSettings = nlohmann::json::parse(unsaid)["settings"];
    EXPECT_EQ(unsaidSettings.value("restarts", true), false);
    EXPECT_EQ(unsaidSettings.value("popsize", 0), 4);
    EXPECT_EQ(unsaidSettings.value("starts", 0), 2);
    EXPECT_EQ(unsaidSettings.value("train_push_ways", ""), "sideways");
    EXPECT_EQ(unsaidSettings.value("train_pushes", 0), 2);
    EXPECT_EQ(unsaidSettings.value("train_push_least", 0.0), 0.5);
    EXPECT_EQ(unsaidSettings.value("train_slope_least", 0.0), 0.25);

    succeed(Args{"run", "--out", "said", "--fitness", "walk", "--train-seconds", "0.3",
                 "--train-push", "0", "--train-slope", "1", "--validation", "plain",
                 "--no-train-ramp", "--restarts", "--popsize", "5", "--starts", "1"} +
            tiny);
    const std::string said = readFile(path("said/run.json"));
    EXPECT_EQ(said.find("\"train_push\""), std::string::npos) << said;
    EXPECT_NE(said.find("\"train_slope\": 1"), std::string::npos) << said;
    EXPECT_NE(said.find("\"fitness\": \"walk\""), std::string::npos) << said;
    EXPECT_NE(said.find("\"train_seconds\": 0.3"), std::string::npos) << said;
    EXPECT_NE(said.find("\"train_seconds_generations\": 0"), std::string::npos) << said;
    EXPECT_EQ(said.find("\"validation\""), std::string::npos) << said;  // plain, as ever
    EXPECT_EQ(said.find("\"train_ramp\""), std::string::npos) << said;
    EXPECT_EQ(said.find("\"travel_weight\""), std::string::npos) << said;  // walk weighs none
    const nlohmann::json saidSettings = nlohmann::json::parse(said)["settings"];
    EXPECT_FALSE(saidSettings.contains("restarts"));
    EXPECT_EQ(saidSettings.value("popsize", 0), 5);
    EXPECT_EQ(saidSettings.value("starts", 0), 1);
    // The recipe's sideways pushes, their count and sizes, fall away with its pushes.
    EXPECT_FALSE(saidSettings.contains("train_push_ways"));
    EXPECT_FALSE(saidSettings.contains("train_pushes"));
    EXPECT_FALSE(saidSettings.contains("train_push_least"));
    EXPECT_TRUE(saidSettings.contains("train_slope_least"));  // its slopes stay, if smaller

    // The recipe's perturbed validation falls away with its perturbations.
    succeed(Args{"run", "--out", "flat", "--train-push", "0", "--train-slope", "0"} + tiny);
    const std::string flat = readFile(path("flat/run.json"));
    EXPECT_EQ(flat.find("\"validation\""), std::string::npos) << flat;
    // Sturdy validation asks its own questions, whatever training's are.
    writeFile(path("sturdy.json"), soundWith([](nlohmann::json& b) {
                  b["evolution"] = {{"validation", "sturdy"}};
              }));
    succeed(Args{"run", "--out", "sturdy", "--body", "sturdy.json", "--generations", "1"} +
            kTinyOfAnyBody);
    const std::string sturdy = readFile(path("sturdy/run.json"));
    EXPECT_NE(sturdy.find("\"validation\": \"sturdy\""), std::string::npos) << sturdy;

    // A recipe the tool cannot follow is the file's fault: an unknown
    // fitness, a range past what its option takes.
    struct Refused {
        const char* name;
        nlohmann::json evolution;
        const char* says;
    };
    for (const Refused& row :
         {Refused{
              "odd",
              {{"fitness", "dance"}},
              "odd.json: evolution.fitness: unknown 'dance' (one of walk, stand, progress, track)"},
          Refused{"steep",
                  {{"trainSlope", 45}},
                  "steep.json: evolution.trainSlope: 45 is more than --train-slope takes (30)"},
          Refused{"eager",
                  {{"travelWeight", 200}},
                  "eager.json: evolution.travelWeight: 200 is more than --travel-weight takes "
                  "(100)"},
          Refused{"lonely",
                  {{"popsize", 1}},
                  "lonely.json: evolution.popsize: 1 is not what --popsize takes (2 to 1048576)"},
          Refused{"aimless",
                  {{"trainPush", 1}, {"trainPushWays", "up"}},
                  "aimless.json: evolution.trainPushWays: unknown 'up' (one of any, sideways)"},
          Refused{"shoving",
                  {{"trainPush", 1}, {"trainPushes", 101}},
                  "shoving.json: evolution.trainPushes: 101 is more than --train-pushes takes "
                  "(100)"},
          Refused{"lax",
                  {{"validation", "lenient"}},
                  "lax.json: evolution.validation: unknown 'lenient' (one of plain, perturbed, "
                  "sturdy)"},
          Refused{"pushy",
                  {{"trainPush", 1}, {"trainPushLeast", 1.5}},
                  "pushy.json: evolution.trainPushLeast: 1.5 is more than --train-push-least "
                  "takes (1)"},
          Refused{"fussy",
                  {{"starts", 1001}},
                  "fussy.json: evolution.starts: 1001 is more than --starts takes (1000)"}}) {
        SCOPED_TRACE(row.name);
        const std::string file = std::string(row.name) + ".json";
        writeFile(path(file),
                  soundWith([&row](nlohmann::json& b) { b["evolution"] = row.evolution; }));
        const process::Result refused =
            run(Args{"run", "--out", row.name, "--body", file} + kTinyOfAnyBody);
        EXPECT_EQ(refused.status, 2);
        EXPECT_EQ(lineCount(refused.err), 1) << refused.err;
        EXPECT_NE(refused.err.find(row.says), std::string::npos) << refused.err;
        EXPECT_FALSE(std::filesystem::exists(path(row.name)));
    }
}

// The options a help lists, each by its first long name ("-h,--help" is
// --help, "--restarts,--no-restarts{false}" is --restarts).
std::vector<std::string> optionsListed(const std::string& help) {
    std::vector<std::string> names;
    for (const std::string& line : linesOf(help)) {
        if (line.rfind("  -", 0) != 0) continue;
        std::stringstream entry(line.substr(2, line.find(' ', 2) - 2));
        std::string name;
        while (std::getline(entry, name, ',') && name.rfind("--", 0) != 0) {
        }
        names.push_back(name.substr(0, name.find('{')));
    }
    return names;
}

// run --help fits a screen: what to evolve, for how long, where, and how
// hard to train. --help-all lists every option, the trials still being
// measured marked tentative.
TEST_F(Gaitevolve, RunHelpShowsWhatAUserSetsAndHelpAllShowsEveryOption) {
    const process::Result help = run({"run", "--help"});
    const process::Result all = run({"run", "--help-all"});
    ASSERT_EQ(help.status, 0) << help.err;
    ASSERT_EQ(all.status, 0) << all.err;
    const std::vector<std::string> upFront = {"--help",          "--help-all",
                                              "--body",          "--fitness",
                                              "--seed",          "--algo",
                                              "--init",          "--generations",
                                              "--minutes",       "--work",
                                              "--until-walks",   "--seconds",
                                              "--out",           "--workers",
                                              "--job-timeout",   "--dry-run",
                                              "--train-push",    "--train-slope",
                                              "--train-mass",    "--train-noise",
                                              "--train-seconds", "--train-seconds-generations",
                                              "--train-ramp"};
    EXPECT_EQ(optionsListed(help.out), upFront) << help.out;
    std::vector<std::string> every = upFront;
    for (const char* more : {"--control",
                             "--net",
                             "--hidden",
                             "--sense",
                             "--starts",
                             "--popsize",
                             "--sigma",
                             "--validate",
                             "--validation-starts",
                             "--confirm",
                             "--validation",
                             "--train-push-least",
                             "--train-slope-least",
                             "--travel-weight",
                             "--train-pushes",
                             "--train-push-ways",
                             "--restarts",
                             "--searches",
                             "--search-round",
                             "--fall-price",
                             "--train-lengthen-upright",
                             "--command-speed",
                             "--command-speed-least",
                             "--command-turn",
                             "--command-stand",
                             "--command-hold-least",
                             "--command-hold-most"}) {
        every.push_back(more);
    }
    std::vector<std::string> listed = optionsListed(all.out);
    std::sort(listed.begin(), listed.end());
    std::sort(every.begin(), every.end());
    EXPECT_EQ(listed, every) << all.out;
    for (const char* trial :
         {"--travel-weight", "--train-pushes", "--train-push-ways", "--restarts", "--fall-price",
          "--train-lengthen-upright", "perturbed: "}) {
        const std::size_t at = all.out.find(std::string("\n  ") + trial);
        const std::size_t in = all.out.find(trial);
        ASSERT_NE(in, std::string::npos) << trial;
        // The option's entry (or the word's help) says so before the next entry.
        const std::size_t from = at == std::string::npos ? in : at;
        const std::size_t next = all.out.find("\n  -", from + 1);
        EXPECT_NE(all.out.substr(from, next - from).find("(tentative)"), std::string::npos)
            << trial;
    }
    for (const process::Result* shown : {&help, &all}) {
        EXPECT_NE(shown->out.find("Exit status: 0 success"), std::string::npos);
    }
}

// A dry run's lines: each setting's option, value and where it came from.
std::map<std::string, std::pair<std::string, std::string>> dryRunLines(const std::string& out) {
    std::map<std::string, std::pair<std::string, std::string>> lines;
    for (const std::string& line : linesOf(out)) {
        if (line.empty()) break;  // the table ends; what the run needs follows
        std::vector<std::string> columns;
        std::size_t at = 0;
        while (at < line.size()) {
            const std::size_t gap = line.find("  ", at);
            columns.push_back(line.substr(at, gap - at));
            if (gap == std::string::npos) break;
            at = line.find_first_not_of(' ', gap);
        }
        EXPECT_EQ(columns.size(), 3u) << line;
        if (columns.size() == 3) lines[columns[0]] = {columns[1], columns[2]};
    }
    return lines;
}

// A dry run prints the settings a run would take and where each comes from,
// and touches nothing; what a run refuses, it refuses in one line.
TEST_F(Gaitevolve, ADryRunPrintsTheSettingsAndWhereEachComesFromAndWritesNothing) {
    const process::Result dry = run(
        {"run", "--dry-run", "--out", "r", "--train-push", "2", "--no-restarts", "--seed", "7"});
    ASSERT_EQ(dry.status, 0) << dry.err;
    EXPECT_EQ(dry.err, "");
    EXPECT_FALSE(std::filesystem::exists(path("r")));
    const auto lines = dryRunLines(dry.out);
    using Line = std::pair<std::string, std::string>;
    EXPECT_EQ(lines.at("--body"), Line("walker", "default"));
    EXPECT_EQ(lines.at("--fitness"), Line("progress", "recipe"));
    EXPECT_EQ(lines.at("--seed"), Line("7", "command line"));
    EXPECT_EQ(lines.at("--train-push"), Line("2", "command line"));
    EXPECT_EQ(lines.at("--train-push-least"), Line("0.5", "recipe"));
    EXPECT_EQ(lines.at("--train-mass"), Line("none", "default"));
    EXPECT_EQ(lines.at("--validation"), Line("sturdy", "recipe"));
    EXPECT_EQ(lines.at("--confirm"), Line("40", "default"));
    EXPECT_EQ(lines.at("--restarts"), Line("off", "command line, tentative"));
    EXPECT_EQ(lines.at("--out"), Line("r", "command line"));
    // Every option of a run but the dry run itself, and the help, and the
    // six of the commands, of which a run without them says nothing.
    EXPECT_EQ(lines.size(), optionsListed(run({"run", "--help-all"}).out).size() - 3 - 6);
    EXPECT_EQ(lines.count("--command-speed"), 0u);
    // The walker's network has 135 weights: 4 + floor(3 ln 135) candidates.
    EXPECT_NE(dry.out.find("\n\na generation of 18 candidates needs about "), std::string::npos)
        << dry.out;

    // What it prints is what the run records; --out may be left out.
    const Args tiny =
        kTiny + Args{"--train-push", "2", "--train-push-least", "0.25", "--validate", "0"};
    const process::Result planned = run(Args{"run", "--dry-run"} + tiny);
    ASSERT_EQ(planned.status, 0) << planned.err;
    succeed(Args{"run", "--out", "made", "--generations", "1"} + tiny);
    const nlohmann::json settings =
        nlohmann::json::parse(readFile(path("made/run.json")))["settings"];
    const auto plan = dryRunLines(planned.out);
    EXPECT_EQ(plan.at("--train-push-least"), Line("0.25", "command line"));
    EXPECT_EQ(settings.at("train_push_least"), 0.25);
    EXPECT_EQ(plan.at("--starts"), Line("1", "command line"));
    EXPECT_EQ(settings.at("starts"), 1);
    EXPECT_EQ(plan.at("--confirm"), Line("0", "default"));  // nothing validated, nothing confirmed
    EXPECT_FALSE(settings.contains("confirmation_starts"));
    EXPECT_EQ(plan.at("--out"), Line("none", "default"));

    for (const auto& [args, line] : std::vector<std::pair<Args, std::string>>{
             {Args{"run", "--dry-run", "--train-pushes", "2"} + kTiny,
              "--train-pushes: there are no pushes to count without --train-push"},
             {Args{"run", "--dry-run", "--out", "made"} + kTiny,
              "made already holds a run (checkpoint); continue it with: gaitevolve resume made"}}) {
        const auto before = treeOf(path("made"));
        const process::Result refused = run(args);
        EXPECT_EQ(refused.status, 2) << process::commandLine(args);
        EXPECT_EQ(refused.out, "");
        EXPECT_EQ(refused.err, "gaitevolve: " + line + "\n");
        EXPECT_EQ(treeOf(path("made")), before);
    }
}

TEST_F(Gaitevolve, ANetworkForAnotherBodyIsOneLine) {
    // Two inputs: a gait clock alone.
    writeFile(path("clock.json"), soundWith([](nlohmann::json& b) {
                  // The array is asked for by name, so that the outer braces are a list of senses
                  // holding a single object.
                  b["senses"] = nlohmann::json::array({{{"kind", "clock"}, {"steps", 60}}});
              }));
    std::filesystem::create_directory(path("nets"));
    writeFile(path("nets/zero.net"), networkText({5}, 0.0));
    const process::Result result = run({"eval", "nets/zero.net", "--body", "clock.json"});
    // Status 2, the tool's own refusal: a network whose inputs do not fit the body is a different
    // mistake from hidden layers of another size, which ends with 1.
    EXPECT_EQ(result.status, 2);
    EXPECT_EQ(lineCount(result.err), 1) << result.err;
    // The body is still called sound, because the name comes from the definition and not from
    // clock.json.
    EXPECT_NE(result.err.find("nets/zero.net: the network reads 9 inputs and drives 8 outputs; "
                              "body 'sound' has 2 and 8"),
              std::string::npos)
        << result.err;
}

TEST_F(Gaitevolve, HiddenLayersOfYourOwnAreTheRunsToReplay) {
    succeed(Args{"run", "--out", "r", "--generations", "1", "--hidden", "4,3"} + kTiny);
    const std::vector<std::string> champion = linesOf(readFile(path("r/champion.net")));
    ASSERT_GT(champion.size(), 3u);
    // The third line of a network file: the number of hidden layers, then each size followed by a
    // blank, which is why the text ends in one.
    EXPECT_EQ(champion[2], "2 4 3 ");
    // Without --hidden, the layer sizes must come from the run's settings.
    succeed({"eval", "r/champion.net", "--starts", "1"});
    // Said outright, the option takes precedence over the run's layers, and the file no longer
    // fits.
    const process::Result refused = run({"eval", "r/champion.net", "--hidden", "5"});
    EXPECT_EQ(refused.status, 1);  // the network reader's own mismatch
    // A layer of no neurons would cut the inputs off from the outputs; it is refused before the
    // directory is made.
    const process::Result zero = run(Args{"run", "--out", "z", "--hidden", "4,0"} + kTiny);
    EXPECT_EQ(zero.status, 2);
    EXPECT_FALSE(std::filesystem::exists(path("z")));
}

TEST_F(Gaitevolve, PlotDrawsA900By540Png) {
    if (!onPath("gnuplot")) GTEST_SKIP() << "gnuplot is not installed";
    succeed(Args{"run", "--out", "r", "--generations", "3"} + kTiny);
    // Without --out the picture goes into the run's directory; with it, to the path given. In both
    // cases the tool prints the path it wrote.
    const struct {
        Args args;
        std::string png;
    } cases[] = {
        {{"plot", "r"}, "r/fitness.png"},
        {{"plot", "r", "--out", "elsewhere.png"}, "elsewhere.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.png);
        const process::Result result = run(c.args);
        ASSERT_EQ(result.status, 0) << result.err;
        EXPECT_EQ(result.out, c.png + "\n");
        const std::string png = readFile(path(c.png));
        // The signature takes 8 bytes, the first chunk's length 4, its name 4, and the width and
        // height 4 each: 24 bytes are read below.
        ASSERT_GE(png.size(), 24u);
        EXPECT_EQ(png.substr(0, 8), std::string("\x89PNG\r\n\x1a\n", 8));
        EXPECT_EQ(png.substr(12, 4), "IHDR");
        const auto bigEndian = [&png](std::size_t at) {
            std::uint32_t value = 0;
            for (std::size_t i = 0; i < 4; ++i) {
                // PNG stores the highest byte first. The cast matters where char is signed: 900 is
                // stored as 0, 0, 3, 0x84, and 0x84 has to count as 132, giving 3 x 256 + 132.
                value = value << 8 | static_cast<unsigned char>(png[at + i]);
            }
            return value;
        };
        EXPECT_EQ(bigEndian(16), 900u);
        // The height follows the width: 2 x 256 + 28 = 540.
        EXPECT_EQ(bigEndian(20), 540u);
    }
}

}  // namespace
}  // namespace gaitlab

// What a run directory survives, tried as a careless or hostile user would:
// two writers, stale temporaries, generations.csv cut, padded or removed,
// a run killed before its first checkpoint, damaged run.json fields,
// special files in place of a run's files, and numbers out of range. Each
// is one line and a documented status, or a run that goes on exactly as if
// nothing had happened.

#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "evolve/episode_job.h"
#include "evolve/evolution.h"
#include "evolve/run_directory.h"
#include "gaitevolve_fixture.h"
#include "support/record_bytes.h"

namespace gaitlab {
namespace {

// Six generations of a tiny run, made once as the reference.
class RunSafety : public Gaitevolve {
  protected:
    const Args options = Args{"--seed", "3", "--workers", "1"} + kTiny;

    void runWhole(const std::string& out, int generations) {
        succeed(Args{"run", "--out", out, "--generations", std::to_string(generations)} + options);
    }

    // The directory's csv (but wall_seconds), champion and best/ equal the
    // reference's.
    void expectSameRun(const std::string& run, const std::string& reference) {
        EXPECT_EQ(withoutWallSeconds(readFile(path(run + "/generations.csv"))),
                  withoutWallSeconds(readFile(path(reference + "/generations.csv"))));
        EXPECT_EQ(readFile(path(run + "/champion.net")),
                  readFile(path(reference + "/champion.net")));
        EXPECT_EQ(treeOf(path(run + "/best")), treeOf(path(reference + "/best")));
    }

    void expectOneLine(const process::Result& result, int status, const std::string& needle,
                       const std::string& label) {
        EXPECT_EQ(result.signal, 0) << label;
        EXPECT_EQ(result.status, status) << label << "\n" << result.err;
        EXPECT_EQ(lineCount(result.err), 1) << label << "\n" << result.err;
        EXPECT_EQ(result.err.rfind("gaitevolve: ", 0), 0u) << label << "\n" << result.err;
        EXPECT_NE(result.err.find(needle), std::string::npos) << label << "\n" << result.err;
    }

    // Runs until its csv has `rows` rows; the run's pid.
    pid_t startLongRun(const std::string& out, int rows) {
        const pid_t tool = process::start(
            GAITEVOLVE_PATH, Args{"run", "--out", out, "--generations", "100000"} + options, dir,
            path(out + ".out"), path(out + ".err"), 120);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (lineCount(readFile(path(out + "/generations.csv"))) < rows + 1 &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return tool;
    }

    static void stop(pid_t tool) {
        ::kill(tool, SIGKILL);
        process::waitFor(tool, std::chrono::seconds(10));
    }
};

// One writer per directory: a second run or a resume while a run goes on
// is refused with the holder's pid, and the first run's files stay its own.
TEST_F(RunSafety, ASecondWriterIsRefusedNamingTheFirst) {
    const pid_t first = startLongRun("r", 2);
    const std::string holder = "process " + std::to_string(first);
    for (const Args& args : {Args{"run", "--out", "r", "--generations", "1"} + options,
                             Args{"resume", "r", "--generations", "1"}}) {
        const process::Result second = run(args, 30);
        expectOneLine(second, 2, holder, process::commandLine(args));
    }
    // A run a resume was refused on goes on and remains resumable.
    stop(first);
    succeed({"resume", "r", "--generations", "1"});
}

// A directory holding any file a run would write is refused before anything
// in it is touched; one holding only other files is used.
TEST_F(RunSafety, RunRefusesAnyFileItWouldWrite) {
    std::filesystem::create_directories(path("bestonly/best"));
    writeFile(path("bestonly/best/g0000.net"), "kept\n");
    std::filesystem::create_directories(path("bestfile"));
    writeFile(path("bestfile/best"), "a file where best/ goes\n");
    for (const char* target : {"bestonly", "bestfile"}) {
        const auto before = treeOf(path(target));
        const process::Result result =
            run(Args{"run", "--out", target, "--generations", "1"} + options);
        expectOneLine(result, 2, "a new run would write", target);
        EXPECT_EQ(treeOf(path(target)), before) << target;
    }
    std::filesystem::create_directories(path("notes"));
    writeFile(path("notes/README"), "my notes\n");
    succeed(Args{"run", "--out", "notes", "--generations", "1"} + options);
    EXPECT_EQ(readFile(path("notes/README")), "my notes\n");
}

// A writer killed mid-write leaves "<file>.tmp.XXXXXX"; the next writer
// removes those of its own files' naming, and nothing else.
TEST_F(RunSafety, StaleTemporariesOfOurNamingAreRemovedUnderTheLock) {
    runWhole("r", 2);
    const std::vector<std::string> ours = {"checkpoint.tmp.Ab3xYz", "run.json.tmp.000000",
                                           "generations.csv.tmp.zzzzzz", "champion.net.tmp.q1W2e3",
                                           "best/g0001.net.tmp.Qq81Zk"};
    const std::vector<std::string> others = {"notes.tmp.Ab3xYz", "checkpoint.tmp.toolong7",
                                             "checkpoint.tmp.ab-cd!", "best/mine.net.tmp.Qq81Zk",
                                             "best/g01.net.tmp.Qq81Zk"};
    for (const std::string& name : ours) writeFile(path("r/" + name), "partial");
    for (const std::string& name : others) writeFile(path("r/" + name), "kept");
    succeed({"resume", "r", "--generations", "1"});
    for (const std::string& name : ours) EXPECT_FALSE(std::filesystem::exists(path("r/" + name)));
    for (const std::string& name : others) EXPECT_EQ(readFile(path("r/" + name)), "kept") << name;
}

// The checkpoint vouches for the csv it follows: rows after it are cut, rows
// it vouches for must be there as written. A resume from a cut csv goes on
// exactly as the run that was never stopped.
TEST_F(RunSafety, ResumeKeepsTheCsvTheCheckpointVouchesFor) {
    runWhole("whole", 6);
    const struct {
        const char* why;
        std::function<std::string(const std::string&)> edit;
        bool resumes;
    } cases[] = {
        {"junk bytes after the rows", [](const std::string& csv) { return csv + "\x01garbage"; },
         true},
        {"the last row twice",
         [](const std::string& csv) {
             const std::vector<std::string> lines = linesOf(csv);
             return csv + lines.back() + "\n";
         },
         true},
        {"a half row after the rows", [](const std::string& csv) { return csv + "3,16,0."; }, true},
        {"the last row cut short",
         [](const std::string& csv) { return csv.substr(0, csv.size() - 5); }, false},
        {"a row missing",
         [](const std::string& csv) {
             const std::size_t second = csv.find('\n', csv.find('\n') + 1) + 1;
             return csv.substr(0, second) + csv.substr(csv.find('\n', second) + 1);
         },
         false},
        {"a digit changed",
         [](const std::string& csv) {
             std::string changed = csv;
             const std::size_t at = changed.find(",0.") + 3;
             changed[at] = changed[at] == '1' ? '2' : '1';
             return changed;
         },
         false},
        {"emptied", [](const std::string&) { return std::string(); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string name = std::string("r-") + std::to_string(&c - cases);
        runWhole(name, 3);
        const std::string csvPath = path(name + "/generations.csv");
        writeFile(csvPath, c.edit(readFile(csvPath)));
        const std::string edited = readFile(csvPath);
        const process::Result resumed = run({"resume", name, "--generations", "3"});
        if (c.resumes) {
            EXPECT_EQ(resumed.status, 0) << resumed.err;
            expectSameRun(name, "whole");
        } else {
            expectOneLine(resumed, 2, "generations.csv", c.why);
            EXPECT_EQ(readFile(csvPath), edited);
        }
    }
}

// best/ removed by hand is made again, and the run goes on as ever (the
// networks of the generations before are gone with it, not remade).
TEST_F(RunSafety, ResumeRecreatesBest) {
    runWhole("whole", 4);
    runWhole("r", 2);
    std::filesystem::remove_all(path("r/best"));
    succeed({"resume", "r", "--generations", "2"});
    const auto best = treeOf(path("r/best"));
    auto expected = treeOf(path("whole/best"));
    expected.erase("g0000.net");
    expected.erase("g0001.net");
    EXPECT_EQ(best, expected);
    EXPECT_EQ(withoutWallSeconds(readFile(path("r/generations.csv"))),
              withoutWallSeconds(readFile(path("whole/generations.csv"))));
}

// A run killed before its first checkpoint left run.json, the csv's header
// and an empty best/: resume starts it from nothing, and it is the run.
TEST_F(RunSafety, ARunThatDiedBeforeItsFirstCheckpointResumesFromNothing) {
    runWhole("whole", 3);
    runWhole("r", 1);
    // What the run had written by its first checkpoint, and no more.
    std::filesystem::remove(path("r/checkpoint"));
    std::filesystem::remove(path("r/champion.net"));
    std::filesystem::remove_all(path("r/best"));
    std::filesystem::create_directory(path("r/best"));
    writeFile(path("r/generations.csv"),
              std::string(kGenerationsHeader) + kValidatedColumns + "\n");

    // A new run there would replace run.json: it says to resume instead.
    const process::Result again = run(Args{"run", "--out", "r", "--generations", "1"} + options);
    expectOneLine(again, 2, "gaitevolve resume r", "run over a dead start");
    succeed({"resume", "r", "--generations", "3"});
    expectSameRun("r", "whole");

    // Without a checkpoint but with generations done, it cannot go on where
    // it stopped, and says so rather than redo them over the files.
    std::filesystem::remove(path("r/checkpoint"));
    const auto before = treeOf(path("r"));
    expectOneLine(run({"resume", "r", "--generations", "1"}), 2, "checkpoint: missing",
                  "no checkpoint");
    EXPECT_EQ(treeOf(path("r")), before);
}

// A run killed after its first checkpoint and before generation 0 was
// written resumes into the run never stopped, with validation (whose csv
// header is longer) and without.
TEST_F(RunSafety, ARunKilledDuringGenerationZeroResumes) {
    // Generation 0 long enough (a few hundred ms) to be killed inside.
    const Args slow = {"--seed", "3", "--workers", "1", "--body", "sound",
                       "--seconds", "20", "--starts", "1", "--popsize", "48"};
    for (const char* validate : {"2", "0"}) {
        SCOPED_TRACE(std::string("--validate ") + validate);
        const std::string whole = std::string("whole-") + validate;
        const std::string r = std::string("r-") + validate;
        succeed(Args{"run", "--out", whole, "--generations", "2", "--validate", validate} + slow);
        const pid_t tool = process::start(
            GAITEVOLVE_PATH,
            Args{"run", "--out", r, "--generations", "2", "--validate", validate} + slow, dir,
            path(r + ".out"), path(r + ".err"), 120);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (!std::filesystem::exists(path(r + "/checkpoint")) &&
               std::chrono::steady_clock::now() < deadline) {
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        stop(tool);
        ASSERT_EQ(lineCount(readFile(path(r + "/generations.csv"))), 1)
            << "generation 0 ended before the kill; the case tests nothing";
        const process::Result resumed = run({"resume", r, "--generations", "2"});
        EXPECT_EQ(resumed.status, 0) << resumed.err;
        expectSameRun(r, whole);
    }
}

// A csv removed while the run goes on is written again from the run's own
// copy, with one line, and no row is lost.
TEST_F(RunSafety, ACsvRemovedMidRunIsWrittenAgain) {
    RunSettings settings;
    settings.episode.body = chooseBody("sound");
    settings.episode.seconds = 0.5;
    settings.starts = 1;
    settings.populationSize = 4;
    std::vector<std::string> notices;
    RunDirectory runDir = RunDirectory::create(path("r"), settings);
    runDir.onNotice([&notices](const std::string& line) { notices.push_back(line); });
    Evolution evolution(settings, runDir.readCheckpoint());
    runDir.writeFirstCheckpoint(evolution.checkpoint());
    class Zero : public JobRunner {
      public:
        std::vector<std::string> run(const std::vector<std::string>& jobs) override {
            return std::vector<std::string>(jobs.size(), encodeResult(EpisodeResult{}));
        }
        int workerCount() const override { return 1; }
    } runner;
    for (int g = 0; g < 4; ++g) {
        if (g == 2) std::filesystem::remove(path("r/generations.csv"));
        runDir.recordGeneration(evolution.runGeneration(runner, 0), evolution.checkpoint());
    }
    EXPECT_EQ(generationsIn(readFile(path("r/generations.csv"))), countingFrom0(4));
    ASSERT_EQ(notices.size(), 1u);
    EXPECT_NE(notices[0].find("removed or replaced during the run"), std::string::npos);
}

// A checkpoint of the format before this one (gaitevolve 1.2's) is refused
// in one line naming the release that wrote it, forced or not.
TEST_F(RunSafety, ACheckpointOfTheFormatBeforeIsRefusedByName) {
    runWhole("r", 1);
    std::string checkpoint = readFile(path("r/checkpoint"));
    checkpoint = reference::patched(checkpoint, reference::kVersionAt, std::uint32_t{2});
    writeFile(path("r/checkpoint"), checkpoint);
    std::string runJson = readFile(path("r/run.json"));
    runJson.replace(runJson.find(kToolVersion), std::string(kToolVersion).size(), "gaitevolve 1.2");
    writeFile(path("r/run.json"), runJson);
    const auto before = treeOf(path("r"));
    for (const Args& args : {Args{"resume", "r"}, Args{"resume", "r", "--force"}}) {
        const process::Result result = run(args);
        EXPECT_EQ(result.status, 2);
        EXPECT_EQ(result.err,
                  "gaitevolve: r/checkpoint: written by gaitevolve 1.2 (checkpoint format 2; this "
                  "one reads formats 3 to 6); resume it with that version\n");
    }
    EXPECT_EQ(treeOf(path("r")), before);
}

// Every field of run.json is checked for its type and range, by resume and
// eval alike, in one line naming the field.
TEST_F(RunSafety, DamagedRunJsonFieldsAreOneLineNamingTheField) {
    runWhole("r", 1);
    const std::string runJson = readFile(path("r/run.json"));
    // Whether eval, which reads the episode's fields and the seed, reads it.
    const struct {
        std::string from;
        std::string to;
        const char* field;
        bool episode;
    } edits[] = {
        {"\"tool\": \"" + std::string(kToolVersion) + "\"", "\"tool\": 11", "tool:", false},
        {"\"ode\": \"", "\"ode\": 5, \"x\": \"", "ode:", false},
        {"\"seconds\": 0.5", "\"seconds\": -1.0", "settings.seconds: -1.0 is not a number", true},
        {"\"seconds\": 0.5", "\"seconds\": 1e9", "settings.seconds: 1000000000.0 is not", true},
        {"\"seconds\": 0.5", "\"seconds\": null", "settings.seconds: null is not", true},
        {"\"seed\": 3", "\"seed\": -1", "settings.seed: -1 is not a seed", true},
        {"\"seed\": 3", "\"seed\": 3.5", "settings.seed: 3.5 is not a seed", true},
        {"\"seed\": 3", "\"seed\": 18446744073709551616", "settings.seed:", true},
        {"\"fitness\": \"walk\"", "\"fitness\": 3", "settings.fitness:", true},
        {"\"fitness\": \"walk\"", "\"fitness\": \"walk\", \"travel_weight\": 4",
         "settings.travel_weight: only the progress fitness weighs travel", true},
        {"\"fitness\": \"walk\"", "\"fitness\": \"progress\", \"travel_weight\": -4",
         "settings.travel_weight: -4 is not a number from 0 to 100", true},
        {"\"body\": \"sound\"", "\"body\": [\"sound\"]", "settings.body:", true},
        {"\"starts\": 1", "\"starts\": 0", "settings.starts: 0 is not a whole number from 1",
         false},
        {"\"popsize\": 4", "\"popsize\": 1", "settings.popsize:", false},
        {"\"popsize\": 4", "\"popsize\": 400000000", "settings.popsize:", false},
        {"\"sigma\": 0.3", "\"sigma\": \"x\"", "settings.sigma:", false},
        {"\"init_weights\": []", "\"init_weights\": [1, null]", "settings.init_weights:", false},
        {"\"init_weights\": []", "\"init_weights\": [1, 2]", "settings.init_weights: 2 weights",
         false},
        {"\"algo\": \"cmaes\"", "\"algo\": \"pso\"", "settings.algo: unknown 'pso'", false},
        {"\"validate\": 2", "\"validate\": -1", "settings.validate: -1 is not a whole number",
         false},
        {"\"validate\": 2", "\"validate\": 2.5", "settings.validate:", false},
        {"\"validation_starts\": 10", "\"validation_starts\": 0",
         "settings.validation_starts: 0 is not a whole number from 1", false},
        {"\"validation_starts\": 10", "\"validation_start\": 10",
         "settings: missing field 'validation_starts'", false},
        {"\"confirmation_starts\": 40", "\"confirmation_starts\": -40",
         "settings.confirmation_starts: -40 is not a whole number from 0", false},
        {"\"confirmation_starts\": 40", "\"confirmation_starts\": 40, \"validation\": \"pushed\"",
         "settings.validation: unknown 'pushed'", false},
        {"\"starts\": 1", "\"starts\": 1, \"train_push\": \"3\"", "settings.train_push:", false},
        {"\"starts\": 1", "\"starts\": 1, \"restarts\": 0", "settings.restarts:", false},
        {"\"starts\": 1", "\"starts\": 1, \"train_push_ways\": \"sideways\"",
         "settings.train_push_ways: there are no pushes to aim", false},
        {"\"starts\": 1", "\"starts\": 1, \"train_pushes\": 2",
         "settings.train_pushes: there are no pushes to count", false},
        {"\"starts\": 1", "\"starts\": 1, \"train_push_least\": 0.5",
         "settings.train_push_least: there are no pushes to size", false},
        {"\"starts\": 1", "\"starts\": 1, \"train_slope_least\": 0.5",
         "settings.train_slope_least: there are no slopes to size", false},
        {"\"starts\": 1", "\"starts\": 1, \"train_slope\": -2",
         "settings.train_slope: -2 is not a number from 0 to 30", false},
        {"\"starts\": 1", "\"starts\": 1, \"train_mass\": 1.0",
         "settings.train_mass: 1.0 is not a number from 0 to 0.9", false},
        {"\"starts\": 1", "\"starts\": 1, \"train_noise\": null", "settings.train_noise:", false},
    };
    for (const auto& edit : edits) {
        SCOPED_TRACE(edit.to);
        std::string edited = runJson;
        const auto at = edited.find(edit.from);
        ASSERT_NE(at, std::string::npos) << runJson;
        edited.replace(at, edit.from.size(), edit.to);
        writeFile(path("r/run.json"), edited);
        expectOneLine(run({"resume", "r", "--generations", "1"}), 2, edit.field, "resume");
        if (edit.episode) {
            expectOneLine(run({"eval", "r/champion.net", "--starts", "1"}), 2, edit.field, "eval");
        }
    }
    for (const char* text : {"[1, 2]", "{\"settings\": 4}", "not json", ""}) {
        writeFile(path("r/run.json"), text);
        expectOneLine(run({"resume", "r", "--generations", "1"}), 2, "r/run.json: ", text);
    }
}

// A FIFO or a device where a run's file belongs is refused at once, never
// waited on or read without end.
TEST_F(RunSafety, SpecialFilesInARunAreRefusedWithoutWaiting) {
    runWhole("r", 1);
    const struct {
        const char* file;
        std::function<void(const std::string&)> replace;
        std::vector<Args> commands;
    } cases[] = {
        {"run.json",
         [](const std::string& p) { ::mkfifo(p.c_str(), 0644); },
         {{"resume", "r"}, {"eval", "r/champion.net"}}},
        {"run.json",
         [](const std::string& p) { ::symlink("/dev/zero", p.c_str()); },
         {{"resume", "r"}, {"eval", "r/champion.net"}}},
        {"checkpoint", [](const std::string& p) { ::mkfifo(p.c_str(), 0644); }, {{"resume", "r"}}},
        {"generations.csv",
         [](const std::string& p) { ::mkfifo(p.c_str(), 0644); },
         {{"resume", "r"}, {"plot", "r"}}},
    };
    for (const auto& c : cases) {
        const std::string file = path(std::string("r/") + c.file);
        const std::string kept = file + ".kept";
        std::filesystem::rename(file, kept);
        c.replace(file);
        for (const Args& args : c.commands) {
            const std::string label = std::string(c.file) + ": " + process::commandLine(args);
            expectOneLine(run(args, 10), 2, "not a regular file", label);
        }
        std::filesystem::remove(file);
        std::filesystem::rename(kept, file);
    }
    // A checkpoint larger than any this run can write is refused unread.
    const std::size_t limit = checkpointByteLimit(RunDirectory::open(path("r")).settings());
    ASSERT_EQ(::truncate(path("r/checkpoint").c_str(), static_cast<off_t>(limit) + 1), 0);
    expectOneLine(run({"resume", "r"}, 10), 2, "more than", "a huge checkpoint");
}

// Numbers out of range or not finite are usage errors, with the bounds as
// written; seeds and starts are never wrapped or clamped into range.
TEST_F(RunSafety, NumbersOutOfRangeAreRefusedReadably) {
    const struct {
        Args args;
        const char* line;
    } cases[] = {
        {{"--generations", "0"}, "--generations: '0' is not a whole number from 1 to 1000000000"},
        {{"--minutes", "nan"}, "--minutes: 'nan' is not a number from 0.001 to 10000000"},
        {{"--seconds", "nan"}, "--seconds: 'nan' is not a number from 0.1 to 3600"},
        {{"--seconds", "inf"}, "--seconds: 'inf' is not a number from 0.1 to 3600"},
        // Too small to hold: it would read as 0, which means none.
        {{"--train-seconds", "1e-400"}, "--train-seconds: '1e-400' is not a number from 0 to"},
        {{"--sigma", "nan"}, "--sigma: 'nan' is not a number from 1e-06 to 100"},
        {{"--popsize", "1"}, "--popsize: '1' is not a whole number from 2 to 1048576"},
        {{"--seed", "-1"}, "--seed: '-1' is not a seed"},
        {{"--seed", ""}, "--seed: '' is not a seed"},
        {{"--seed", "18446744073709551616"}, "--seed: '18446744073709551616' is not a seed"},
        {{"--seed", "1e3"}, "--seed: '1e3' is not a seed"},
        {{"--validate", "-1"}, "--validate: '-1' is not a whole number from 0 to 1000"},
        {{"--validation-starts", "0"}, "--validation-starts: '0' is not a whole number from 1"},
        {{"--confirm", "-1"}, "--confirm: '-1' is not a whole number from 0 to 100000"},
        {{"--validate", "0", "--confirm", "40"},
         "--confirm: no candidates are validated with --validate 0"},
        {{"--validation", "pushed"}, "--validation: pushed not in {plain,perturbed,sturdy}"},
        {{"--train-ramp"},
         "--train-ramp: the training episodes do not lengthen without --train-seconds"},
        {{"--validate", "0", "--validation", "perturbed"},
         "--validation: no candidates are validated with --validate 0"},
        {{"--validation", "perturbed"},
         "--validation: perturbed, but training has no pushes, slopes, masses or noise"},
        {{"--train-push-ways", "sideways"},
         "--train-push-ways: there are no pushes to aim without --train-push"},
        {{"--train-push-ways", "up"}, "--train-push-ways: up not in {any,sideways}"},
        {{"--train-pushes", "2"},
         "--train-pushes: there are no pushes to count without --train-push"},
        {{"--train-pushes", "0"}, "--train-pushes: '0' is not a whole number from 1 to 100"},
        {{"--train-push-least", "0.5"},
         "--train-push-least: there are no pushes to size without --train-push"},
        {{"--train-push", "2", "--train-push-least", "2"},
         "--train-push-least: '2' is not a number from 0 to 1"},
        {{"--train-slope-least", "0.5"},
         "--train-slope-least: there are no slopes to size without --train-slope"},
        {{"--algo", "ga", "--no-restarts"}, "--restarts: only CMA-ES restarts"},
        {{"--travel-weight", "-1"}, "--travel-weight: '-1' is not a number from 0 to 100"},
        {{"--travel-weight", "4"}, "--travel-weight: only the progress fitness weighs travel"},
        {{"--fall-price", "40"}, "--fall-price: only the progress fitness charges for a fall"},
        {{"--fitness", "progress", "--fall-price", "-1"},
         "--fall-price: '-1' is not a number from 0 to 1000"},
        {{"--train-lengthen-upright", "0.75"},
         "--train-lengthen-upright: the training episodes do not lengthen"},
        {{"--train-seconds", "4", "--train-seconds-generations", "100", "--train-lengthen-upright",
          "0"},
         "--train-lengthen-upright: '0' is not a number from 0.01 to 1"},
        {{"--train-push", "nan"}, "--train-push: 'nan' is not a number from 0 to 10"},
        {{"--train-push", "-1"}, "--train-push: '-1' is not a number from 0 to 10"},
        {{"--train-slope", "90"}, "--train-slope: '90' is not a number from 0 to 30"},
        {{"--train-mass", "1"}, "--train-mass: '1' is not a number from 0 to 0.9"},
        {{"--train-noise", "inf"}, "--train-noise: 'inf' is not a number from 0 to 1"},
        {{"--train-seconds", "0.05"},
         "--train-seconds: 0.05 s; training episodes are from 0.1 s to --seconds long"},
        {{"--seconds", "5", "--train-seconds", "6"},
         "--train-seconds: 6 s; training episodes are from 0.1 s to --seconds long"},
        {{"--train-seconds-generations", "100"},
         "--train-seconds-generations: there are no shorter training episodes to lengthen "
         "without --train-seconds"},
    };
    for (const auto& c : cases) {
        const Args args = Args{"run", "--out", "r", "--body", "sound"} + c.args;
        const process::Result result = run(args);
        expectOneLine(result, 2, c.line, process::commandLine(args));
        EXPECT_LT(result.err.size(), 200u) << result.err;
        EXPECT_FALSE(std::filesystem::exists(path("r")));
    }
    // The largest seed and start are taken as given.
    succeed(Args{"run", "--out", "big", "--generations", "1", "--seed", "18446744073709551615"} +
            kTiny);
    EXPECT_NE(readFile(path("big/run.json")).find("\"seed\": 18446744073709551615"),
              std::string::npos);
    const process::Result last =
        run({"eval", "big/champion.net", "--start", "2147483647", "--seconds", "0.5"});
    EXPECT_EQ(last.status, 0) << last.err;
    ASSERT_EQ(linesOf(last.out).size(), 3u) << last.out;
    EXPECT_EQ(linesOf(last.out)[1].rfind("2147483647 ", 0), 0u) << last.out;
    for (const char* start : {"-1", "2147483648", "1.5"}) {
        expectOneLine(run({"eval", "big/champion.net", "--start", start}), 2, "--start: ", start);
    }
}

// Waits for a signalled tool; its status, or -1 after ten seconds (then it
// is killed).
int statusAfter(pid_t tool, double* seconds = nullptr) {
    const auto started = std::chrono::steady_clock::now();
    const std::optional<int> status = process::waitFor(tool, std::chrono::seconds(10));
    if (seconds) {
        *seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    }
    if (!status) {
        ::kill(tool, SIGKILL);
        process::waitFor(tool, std::chrono::seconds(10));
        return -1;
    }
    return WIFEXITED(*status) ? WEXITSTATUS(*status) : 128 + WTERMSIG(*status);
}

// A worker stopped mid-episode stalls nothing for longer than the job time
// limit: it is killed and replaced, its episode runs again, one line says
// so, and the run is the one that never had a stopped worker.
TEST_F(RunSafety, AStoppedWorkerIsReplacedAndTheRunIsUnchanged) {
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const Args run = Args{"--seed", "3", "--workers", "2"} + kTiny;
    succeed(Args{"run", "--out", "whole", "--generations", "12"} + run);
    const pid_t tool =
        process::start(GAITEVOLVE_PATH,
                       Args{"run", "--out", "r", "--generations", "12", "--job-timeout", "1"} + run,
                       dir, path("out.txt"), path("err.txt"), 120);
    while (lineCount(readFile(path("r/generations.csv"))) < 3 &&
           process::waitFor(tool, std::chrono::seconds(0)) == std::nullopt) {
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    const std::vector<pid_t> workers = childrenOf(tool);
    ASSERT_FALSE(workers.empty());
    ASSERT_EQ(::kill(workers[0], SIGSTOP), 0);
    const int status = statusAfter(tool);
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
    ::kill(workers[0], SIGKILL);
    ::waitpid(workers[0], nullptr, 0);
    EXPECT_EQ(status, 0) << readFile(path("err.txt"));
    const std::string err = readFile(path("err.txt"));
    EXPECT_EQ(lineCount(err), 1) << err;
    EXPECT_NE(err.find("made no progress for 1."), std::string::npos) << err;
    EXPECT_NE(err.find("(pid " + std::to_string(workers[0]) + ") was killed and replaced"),
              std::string::npos)
        << err;
    expectSameRun("r", "whole");
}

// SIGINT, SIGTERM and SIGHUP end a run of forked workers within a second,
// even with a worker that will never answer: one line, the status a shell
// gives that signal, and a checkpoint that resumes into the run that was
// never stopped.
TEST_F(RunSafety, StopSignalsEndARunWithinASecondAtItsCheckpoint) {
    succeed(Args{"run", "--out", "whole", "--generations", "40"} + options);
    ASSERT_EQ(::prctl(PR_SET_CHILD_SUBREAPER, 1), 0);
    const struct {
        int signal;
        int status;
        const char* name;
    } cases[] = {{SIGINT, 130, "SIGINT"}, {SIGTERM, 143, "SIGTERM"}, {SIGHUP, 129, "SIGHUP"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string out = std::string("r-") + c.name;
        const pid_t tool = process::start(
            GAITEVOLVE_PATH,
            Args{"run", "--out", out, "--generations", "100000", "--seed", "3", "--workers", "2"} +
                kTiny,
            dir, path(out + ".out"), path(out + ".err"), 120);
        while (lineCount(readFile(path(out + "/generations.csv"))) < 4 &&
               process::waitFor(tool, std::chrono::seconds(0)) == std::nullopt) {
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
        const std::vector<pid_t> workers = childrenOf(tool);
        ASSERT_FALSE(workers.empty());
        ::kill(workers[0], SIGSTOP);
        ASSERT_EQ(::kill(tool, c.signal), 0);
        double seconds = 0;
        EXPECT_EQ(statusAfter(tool, &seconds), c.status);
        EXPECT_LT(seconds, 1.0);
        for (pid_t worker : workers) {
            // None outlives the tool, running, stopped or unreaped.
            EXPECT_NE(::waitpid(worker, nullptr, WNOHANG), 0) << "worker " << worker;
            ::kill(worker, SIGKILL);
            ::waitpid(worker, nullptr, 0);
        }
        const std::string err = readFile(path(out + ".err"));
        EXPECT_EQ(lineCount(err), 1) << err;
        EXPECT_EQ(err.rfind(std::string("gaitevolve: ") + c.name, 0), 0u) << err;
        EXPECT_NE(err.find("gaitevolve resume " + out), std::string::npos) << err;

        const Checkpoint checkpoint = parseCheckpoint(readFile(path(out + "/checkpoint")));
        ASSERT_LE(checkpoint.generation, 40);
        succeed({"resume", out, "--generations", std::to_string(40 - checkpoint.generation),
                 "--workers", "1"});
        expectSameRun(out, "whole");
    }
    ::prctl(PR_SET_CHILD_SUBREAPER, 0);
}

}  // namespace
}  // namespace gaitlab

#include "run_command.h"

#include <ode/ode.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <memory>
#include <optional>

#include "cli/command_line.h"
#include "cli/numbers.h"
#include "engine_notice.h"
#include "episode/cli/body_options.h"
#include "episode_options.h"
#include "evolve/episode_job.h"
#include "evolve/run_directory.h"
#include "humanoid/body_file.h"
#include "io/checksum.h"
#include "progress.h"
#include "runner/mpi/mpi_runner.h"
#include "runner/mpi/mpi_worker.h"
#include "runner/serial_runner.h"
#include "runner/worker_pool.h"
#include "worker_defaults.h"

namespace gaitlab {

namespace {

volatile std::sig_atomic_t gInterrupted = 0;  // set by the SIGINT handler only
volatile std::sig_atomic_t gTerminated = 0;   // set by the SIGTERM handler only
// The first of SIGINT, SIGTERM and SIGHUP to reach a run of forked workers
// or of this process.
volatile std::sig_atomic_t gStopSignal = 0;

void onInterrupt(int) { gInterrupted = 1; }
void onTerminate(int) { gTerminated = 1; }
void onStop(int signal) {
    if (gStopSignal == 0) gStopSignal = signal;
}

// A generation under way when a stop signal comes is finished if it can be
// within this, so that a run of quick generations loses none; a longer one
// is dropped, so that the run ends within a second whatever its episodes.
constexpr auto kStopGrace = std::chrono::milliseconds(500);

// Whether the generation under way should be given up: a stop signal came
// more than kStopGrace ago.
bool stopNow() {
    static std::optional<std::chrono::steady_clock::time_point> heard;
    if (gStopSignal == 0) return false;
    const auto now = std::chrono::steady_clock::now();
    if (!heard) heard = now;
    return now - *heard >= kStopGrace;
}

// The exit status a stop signal ends a run with, as a shell reports a
// process that signal ended: 130, 143, 129.
int stopStatus(int signal) { return 128 + signal; }

// How long a run goes on: a number of generations or of minutes (the
// generation running when the time is up is finished).
struct Budget {
    std::optional<long long> generations;
    std::optional<double> minutes;
};

// Who scores the episodes: `forkedWorkers` forked workers (0: this
// process), or, given an MPI session, the job's other ranks; and how long a
// forked worker may hold a job.
struct Scorers {
    int forkedWorkers = 0;
    const MpiSession* mpi = nullptr;
    std::optional<double> jobTimeout;  // seconds; unset: jobTimeLimitFor the episode
};

constexpr int kMaxForkedWorkers = 1024;
constexpr const char* kWorkersHelp =
    "Forked worker processes (0 scores in this process), or mpi: score on the other ranks of "
    "mpirun -n N, rank 0 running the algorithm";

// --workers: a count of forked workers, or "mpi".
struct WorkersOption {
    bool mpi = false;
    int forked = 0;

    static std::optional<WorkersOption> parse(const std::string& text) {
        if (text == "mpi") return WorkersOption{true, 0};
        if (text.empty() || text.size() > 4 ||
            text.find_first_not_of("0123456789") != std::string::npos) {
            return std::nullopt;
        }
        const int count = std::stoi(text);
        if (count > kMaxForkedWorkers) return std::nullopt;
        return WorkersOption{false, count};
    }
};

// Why resuming `dir` would not continue it exactly, if it would not.
std::string resumeMismatch(const RunDirectory& dir, const Checkpoint& checkpoint) {
    // The version first: another version may write its settings otherwise.
    if (!continuesRunsOf(dir.toolVersion())) {
        return "the run was made by " + dir.toolVersion() + ", this is " + kToolVersion;
    }
    // Before 1.5 a figure on a slope read its senses against the ground.
    if (dir.toolVersion() != kToolVersion && dir.settings().training.slopeDegrees != 0) {
        return "the run was made by " + dir.toolVersion() +
               ", whose figures sensed a slope against the ground; this is " + kToolVersion;
    }
    if (fnv1a64(RunDirectory::settingsJson(dir.settings())) != checkpoint.settingsDigest) {
        return "run.json's settings are not the ones the run was started with";
    }
    if (dir.odeConfiguration() != dGetConfiguration()) {
        return "the run was made with ODE '" + dir.odeConfiguration() + "', this build has '" +
               dGetConfiguration() + "'";
    }
    return "";
}

std::unique_ptr<JobRunner> makeRunner(const Scorers& scorers, const RunSettings& settings,
                                      const std::function<void()>& beforeNotice) {
    if (scorers.mpi) {
        return std::make_unique<MpiRunner>(*scorers.mpi, runEpisodeJob,
                                           [] { return gTerminated != 0; });
    }
    if (scorers.forkedWorkers == 0) {
        auto serial = std::make_unique<SerialRunner>(runEpisodeJob);
        serial->stopWhen(stopNow);
        return serial;
    }
    auto pool = std::make_unique<WorkerPool>(scorers.forkedWorkers, runEpisodeJob);
    const std::chrono::milliseconds limit =
        scorers.jobTimeout ? std::chrono::milliseconds(
                                 static_cast<long long>(std::ceil(*scorers.jobTimeout * 1000)))
                           : jobTimeLimitFor(settings.episode.seconds);
    pool->limitJobTime(limit, [beforeNotice](const std::string& line) {
        beforeNotice();
        std::fprintf(stderr, "gaitevolve: %s\n", line.c_str());
    });
    pool->stopWhen(stopNow);
    return pool;
}

void handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // Reads and writes carry on through a signal; the generation finishes.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

void printGeneration(const GenerationRecord& r, const RunSettings& settings,
                     double secondsPerGeneration, double secondsLeft) {
    char validation[64] = "";
    if (settings.validated > 0) {
        std::snprintf(validation, sizeof validation, "  validated %9.3f  champion %9.3f",
                      r.validated, r.validatedBestEver);
    }
    char training[32] = "";
    if (settings.training.firstSeconds != 0) {
        std::snprintf(training, sizeof training, "  episodes %5.2f s", r.trainingSeconds);
    }
    std::printf(
        "gen %5lld  best %9.3f  mean %9.3f  best-ever %9.3f%s  fell/flew/invalid %3d/%d/%d%s  "
        "%6.1f s/gen  left %s\n",
        r.generation, r.best, r.mean, r.bestEver, validation, r.fell + r.skated, r.flew, r.invalid,
        training, secondsPerGeneration, formatDuration(secondsLeft).c_str());
    std::fflush(stdout);
}

int runEvolution(RunDirectory& dir, bool resume, Budget budget, const Scorers& scorers) {
    const std::string& path = dir.path();
    dir.onNotice(
        [](const std::string& line) { std::fprintf(stderr, "gaitevolve: %s\n", line.c_str()); });
    Checkpoint start = dir.readCheckpoint();
    Evolution evolution(dir.settings(), start);
    if (resume) dir.openGenerations(start);
    // A run that died before its first checkpoint starts here too.
    if (!dir.hasCheckpoint()) dir.writeFirstCheckpoint(evolution.checkpoint());

    Progress progress(budget.generations, budget.minutes);
    // Workers are forked before the handlers are installed; they ignore
    // SIGINT, SIGTERM and SIGHUP themselves, so those reach only this
    // process's generation loop.
    std::unique_ptr<JobRunner> runner =
        makeRunner(scorers, dir.settings(), [&progress] { progress.clear(); });
    if (scorers.mpi) {
        handle(SIGINT, onInterrupt);
        if (scorers.mpi->size() > 1) {
            // A Ctrl-C at mpirun's terminal reaches the ranks as SIGTERM, with
            // SIGKILL a second later: too soon to finish the generation, so the
            // run stops at its checkpoint. mpirun passes SIGUSR1 on instead,
            // which therefore asks for what Ctrl-C does without mpirun.
            handle(SIGTERM, onTerminate);
            handle(SIGUSR1, onInterrupt);
        }
    } else {
        for (int signal : {SIGINT, SIGTERM, SIGHUP}) handle(signal, onStop);
    }

    const long long firstGeneration = start.generation;
    const auto began = std::chrono::steady_clock::now();
    const auto elapsed = [&began] {
        return std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
    };
    long long done = 0;
    bool engineNoted = false;
    // Where the run stands, for the line a stop ends it with.
    const auto standing = [&] {
        const long long last = firstGeneration + done - 1;
        return last < 0 ? std::string("its first checkpoint")
                        : "its checkpoint after generation " + std::to_string(last);
    };
    while (!gInterrupted && !gStopSignal) {
        if (budget.generations && done >= *budget.generations) break;
        if (budget.minutes && elapsed() >= *budget.minutes * 60) break;
        Evolution::Generation generation;
        try {
            generation = evolution.runGeneration(*runner, start.wallSeconds + elapsed());
        } catch (const BatchStopped&) {
            progress.clear();
            const int signal = gStopSignal;
            std::fprintf(
                stderr,
                "gaitevolve: SIG%s during generation %lld, which is dropped; the run stands "
                "at %s, continue with: gaitevolve resume %s\n",
                sigabbrev_np(signal), firstGeneration + done, standing().c_str(), path.c_str());
            return stopStatus(signal);
        } catch (const WorkersLost& lost) {
            progress.clear();
            std::fprintf(stderr,
                         "gaitevolve: generation %lld stopped: %s; the run stands at its "
                         "checkpoint before that generation, continue with: gaitevolve resume %s\n",
                         firstGeneration + done, lost.what(), path.c_str());
            return kWorkersLostStatus;
        }
        ++done;
        GenerationRecord& record = generation.record;
        record.wallSeconds = start.wallSeconds + elapsed();
        Checkpoint checkpoint = evolution.checkpoint();
        checkpoint.wallSeconds = record.wallSeconds;
        dir.recordGeneration(generation, checkpoint);

        const double perGeneration = elapsed() / done;
        double left = 0;
        if (budget.generations) left = perGeneration * (*budget.generations - done);
        if (budget.minutes) left = std::max(0.0, *budget.minutes * 60 - elapsed());
        progress.clear();
        printGeneration(record, dir.settings(), perGeneration, left);
        // Once: later generations count theirs among the invalid.
        if (!engineNoted && generation.engineMessages.gaveUp > 0) {
            noteEngineMessages(generation.engineMessages,
                               "generation " + std::to_string(record.generation) + ": ");
            engineNoted = true;
        }
        progress.show(done, elapsed());
    }
    progress.clear();
    if (gStopSignal) {
        const int signal = gStopSignal;
        std::fprintf(stderr,
                     "gaitevolve: SIG%s: the run stands at %s, continue with: gaitevolve "
                     "resume %s\n",
                     sigabbrev_np(signal), standing().c_str(), path.c_str());
        return stopStatus(signal);
    }
    if (gInterrupted) {
        std::fprintf(stderr,
                     "gaitevolve: interrupted after generation %lld; the checkpoint is written, "
                     "continue with: gaitevolve resume %s\n",
                     firstGeneration + done - 1, path.c_str());
        return 130;
    }
    return 0;
}

}  // namespace

void EvolveOptions::addBudget(CLI::App& command, bool resuming) {
    CLI::Option* generationsOption =
        command
            .add_option("--generations", generations,
                        resuming ? "More generations to run (default 50)"
                                 : "Generations to run (default 50)")
            ->check(wholeWithin(1, kMostGenerations));
    command.add_option("--minutes", minutes, resuming ? "More minutes to run" : "Minutes to run")
        ->check(realWithin(kFewestMinutes, kMostMinutes))
        ->excludes(generationsOption);
}

void EvolveOptions::addWorkers(CLI::App& command) {
    workers = std::to_string(defaultWorkers());
    command.add_option("--workers", workers, kWorkersHelp)
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                if (WorkersOption::parse(value)) return "";
                return "'" + value + "' is neither a worker count from 0 to " +
                       std::to_string(kMaxForkedWorkers) + " nor mpi";
            },
            ""))
        ->type_name("N|mpi")
        ->capture_default_str();
    command
        .add_option("--job-timeout", jobTimeout,
                    "Seconds a forked worker may spend on one episode before it is taken for "
                    "stopped or stuck, killed and replaced, and the episode run again (default: "
                    "60 + 2 per second of the episode)")
        ->check(realWithin(1, kMostJobTimeout))
        ->type_name("SECONDS");
}

int EvolveOptions::evolve(MpiJob& mpi, const std::function<Run()>& settle) const {
    const WorkersOption scoring = *WorkersOption::parse(workers);
    if (!scoring.mpi && mpi.launch && mpi.launch->size > 1) {
        throw UsageError("started by mpirun with " + std::to_string(mpi.launch->size) +
                         " ranks, each of which would make a run of its own; add --workers mpi");
    }
    // Joined before anything else is read or written: the other ranks only
    // ever score jobs, and leave when rank 0 tells them to.
    if (scoring.mpi) {
        mpi.session.emplace();
        if (mpi.session->rank() != 0) return serveJobs(*mpi.session, runEpisodeJob);
    }
    Run run = settle();
    Budget budget;
    if (minutes > 0) budget.minutes = minutes;
    if (generations > 0 || minutes <= 0) budget.generations = generations > 0 ? generations : 50;
    const int status =
        runEvolution(run.directory, run.resume, budget,
                     Scorers{scoring.forked, mpi.session ? &*mpi.session : nullptr, jobTimeout});
    // The other ranks may still be running; only ending them all stops them.
    if (status == kWorkersLostStatus && mpi.session) mpi.session->abandon(status);
    return status;
}

RunCommand::RunCommand(CLI::App& app)
    : command(app.add_subcommand("run", "Start a run in a new directory")) {
    command->add_option("--out", outDir, "Run directory (created; must not hold a run)")
        ->required();
    command->add_option("--seed", settings.seed, "Run seed")
        ->check(seedDigits())
        ->capture_default_str();
    evolveOptions.addBudget(*command, false);
    addChoice(*command, "--algo", settings.algorithm, kAlgorithmNames,
              choiceHelp(kAlgorithmNames, settings.algorithm));
    addEpisodeOptions(*command, episode);
    startsOption = command
                       ->add_option("--starts", settings.starts,
                                    "Episodes per candidate, its fitness their mean (default: the "
                                    "body's recipe's, else 5)")
                       ->check(wholeWithin(1, kMostStarts));
    popsizeOption =
        command
            ->add_option("--popsize", settings.populationSize,
                         "Population (default: the body's recipe's with CMA-ES, else CMA-ES 4 + "
                         "floor(3 ln n), GA 32)")
            ->check(wholeWithin(kSmallestPopulation, kLargestPopulation));
    command->add_option("--sigma", settings.initialSigma, "CMA-ES initial step size")
        ->check(realWithin(kSmallestSigma, kLargestSigma))
        ->capture_default_str();
    command->add_option("--init", settings.initFile, "Start from this network file");
    // A whole number of candidates or starts, shown with its default.
    const auto countOption = [&](const char* name, int& value, int least, int most,
                                 const char* valueName, const char* help) {
        return command->add_option(name, value, help)
            ->check(wholeWithin(least, most))
            ->type_name(valueName)
            ->capture_default_str();
    };
    settings.validated = kDefaultValidated;
    countOption("--validate", settings.validated, 0, kMostValidated, "K",
                "Score the K best candidates by training score again on the validation starts "
                "each generation; the champion is the best validated (0: the best training "
                "score)");
    validationStartsOption =
        countOption("--validation-starts", settings.validationStarts, 1, kMostStarts, "V",
                    "Validation starts, the same every generation and never trained on");
    settings.confirmationStarts = kDefaultConfirmationStarts;
    confirmationOption = countOption(
        "--confirm", settings.confirmationStarts, 0, kMostConfirmationStarts, "C",
        "Score a candidate that validates as well as the champion on C more validation starts; "
        "the champion is the best mean over all of them (0: over the validation starts alone)");
    restartsOption = command->add_flag(
        "--restarts,!--no-restarts", settings.restarts,
        "Let CMA-ES restart with twice the population when its search collapses or stalls "
        "(default: the body's recipe's, else on)");
    travelWeightOption =
        command
            ->add_option("--travel-weight", travelWeight,
                         "What the progress fitness pays for each unit travelled; a second upright "
                         "earns 1 (default: the body's recipe's, else 3)")
            ->check(realWithin(0, kMostTravelWeight))
            ->type_name("W");
    validationOption = addChoice(*command, "--validation", settings.validation, kValidationNames,
                                 "What the validation starts are: " + choiceHelp(kValidationNames) +
                                     " (default: the body's recipe's, else plain)");
    TrainingPerturbations& t = settings.training;
    for (const TrainingRange& range : kTrainingRanges) {
        CLI::Option* option = command->add_option(range.option, t.*range.member, range.help)
                                  ->check(realWithin(0, range.most))
                                  ->type_name(range.valueName);
        if (range.shapesHold) holdShapingOptions.push_back(option);
        rangeOptions.push_back(option);
        if (range.member == &TrainingPerturbations::firstSeconds) trainSecondsOption = option;
        if (range.member == &TrainingPerturbations::pushLeast) pushLeastOption = option;
        if (range.member == &TrainingPerturbations::slopeLeast) slopeLeastOption = option;
    }
    pushesOption = command
                       ->add_option("--train-pushes", t.pushCount,
                                    "Pushes in each training episode, each drawn as --train-push "
                                    "says (default: the body's recipe's, else 1)")
                       ->check(wholeWithin(1, kMostTrainingPushes))
                       ->type_name("N");
    pushWaysOption = addChoice(*command, "--train-push-ways", t.pushWays, kPushWayNames,
                               "Which way the training pushes go: " + choiceHelp(kPushWayNames) +
                                   " (default: the body's recipe's, else any)");
    rampOption = command->add_flag(
        "--train-ramp,!--no-train-ramp", t.ramp,
        "Grow the pushes, slopes, masses and noise with the training episodes, from none at "
        "--train-seconds to their whole ranges at --seconds (default: the body's recipe's, else "
        "not)");
    const auto wholeHoldOption = [&](const char* name, long long& value, long long most,
                                     const char* valueName, const char* help) {
        holdShapingOptions.push_back(command->add_option(name, value, help)
                                         ->check(wholeWithin(0, most))
                                         ->type_name(valueName));
    };
    secondsGenerationsOption =
        command
            ->add_option("--train-seconds-generations", t.secondsGenerations,
                         "Lengthen the training episodes from --train-seconds to --seconds over "
                         "this many generations that walk them: a candidate upright to the end of "
                         "every start, lifting a foot at least once a second (default 0: they "
                         "stay --train-seconds long)")
            ->check(wholeWithin(0, kMostHoldGenerations))
            ->type_name("N");
    wholeHoldOption("--train-hold-generations", t.holdGenerations, kMostHoldGenerations, "N",
                    "Fade the hold evenly to none by this many generations after "
                    "--train-hold-from (default 0: it never fades)");
    wholeHoldOption("--train-unheld-starts", t.unheldStarts, kMostStarts, "K",
                    "From --train-hold-from on, leave the first K of each candidate's starts "
                    "unheld (default 0)");
    wholeHoldOption("--train-hold-from", t.holdFrom, kMostHoldGenerations, "G",
                    "Keep the hold whole, free and on every start until this generation, then "
                    "fade it, cost it and leave the unheld starts (default 0)");
    evolveOptions.addWorkers(*command);
}

int RunCommand::execute(MpiJob& mpi) const {
    if (settings.training.hold == 0) {
        for (const CLI::Option* option : holdShapingOptions) {
            if (*option) {
                throw UsageError(
                    option->get_name() + ": there is no hold to " +
                    (option->get_name() == "--train-hold-generations" ? "fade" : "shape") +
                    " without --train-hold");
            }
        }
    }
    if (settings.training.firstSeconds == 0 && *secondsGenerationsOption) {
        throw UsageError(
            "--train-seconds-generations: there are no shorter training episodes "
            "to lengthen without --train-seconds");
    }
    if (settings.validated == 0 && *validationStartsOption) {
        throw UsageError("--validation-starts: no candidates are validated with --validate 0");
    }
    if (settings.validated == 0 && *confirmationOption && settings.confirmationStarts > 0) {
        throw UsageError("--confirm: no candidates are validated with --validate 0");
    }
    if (settings.validated == 0 && *validationOption && settings.validation != Validation::Plain) {
        throw UsageError("--validation: no candidates are validated with --validate 0");
    }
    return evolveOptions.evolve(mpi, [this] {
        RunSettings run = settings;
        if (run.validated == 0) run.confirmationStarts = 0;
        run.episode = episode.over(run.episode);
        followRecipe(run);
        if (run.validated == 0) run.validation = Validation::Plain;
        const double firstSeconds = run.training.firstSeconds;
        if (firstSeconds != 0 &&
            (firstSeconds < kShortestEpisode || firstSeconds > run.episode.seconds)) {
            char text[128];
            std::snprintf(text, sizeof text,
                          "--train-seconds: %g s; training episodes are from %g s to --seconds "
                          "long",
                          firstSeconds, kShortestEpisode);
            throw UsageError(text);
        }
        // A body that cannot take the other choices is refused before anything is written.
        const NetDefinition network = evolvedNetwork(run);
        if (!run.initFile.empty()) {
            const std::vector<float> weights =
                readNetworkWeights(run.initFile, network.shape, *episodeBody(run.episode));
            run.initialMean.assign(weights.begin(), weights.end());
        }
        return EvolveOptions::Run{RunDirectory::create(outDir, run), false};
    });
}

ResumeCommand::ResumeCommand(CLI::App& app)
    : command(app.add_subcommand("resume", "Continue a run from its checkpoint")) {
    command->add_option("DIR", dir, "Run directory")->required();
    evolveOptions.addBudget(*command, true);
    evolveOptions.addWorkers(*command);
    addBodyOption(*command, body,
                  "Continue with this body, which must be the run's unless --force (default: "
                  "the body the run recorded)");
    command->add_flag("--force", force,
                      "Continue even when the settings, the body, ODE or the tool differ from "
                      "the run's");
}

int ResumeCommand::execute(MpiJob& mpi) const {
    return evolveOptions.evolve(mpi, [this] {
        RunDirectory run = RunDirectory::open(dir);
        const std::string mismatch = resumeMismatch(run, run.readCheckpoint());
        if (!mismatch.empty() && !force) {
            throw UsageError("will not resume " + dir + ": " + mismatch +
                             " (--force continues anyway)");
        }
        std::optional<BodyChoice> replacement;
        if (body) {
            const BodyChoice given = chooseBody(*body);
            const BodyChoice& recorded = run.settings().episode.body;
            if (given.definition->canonical != recorded.definition->canonical) {
                if (!force) {
                    throw UsageError("will not resume " + dir + ": its body is '" + recorded.name +
                                     "', not '" + *body + "' (--force continues with '" + *body +
                                     "')");
                }
                replacement = given;
            }
        }
        // Everything was checked without touching the directory; from here
        // this process is its one writer.
        run.lockForWriting();
        if (replacement) run.replaceBody(*replacement);
        return EvolveOptions::Run{std::move(run), true};
    });
}

}  // namespace gaitlab

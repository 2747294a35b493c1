#include "run_command.h"

#include <ode/ode.h>
#include <unistd.h>

#include <algorithm>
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
#include "evolve/run_setting_rows.h"
#include "humanoid/body_file.h"
#include "io/checksum.h"
#include "machine_fit.h"
#include "progress.h"
#include "run_verdict.h"
#include "runner/mpi/mpi_runner.h"
#include "runner/mpi/mpi_worker.h"
#include "runner/serial_runner.h"
#include "runner/worker_pool.h"
#include "setting_options.h"
#include "worker_defaults.h"

namespace gaitlab {

namespace {

// These two serve MPI runs and differ in force: gInterrupted is read between generations, so the
// current one finishes, while gTerminated is handed to the MPI runner to ask about during one.
volatile std::sig_atomic_t gInterrupted = 0;  // set by the SIGINT handler only
volatile std::sig_atomic_t gTerminated = 0;   // set by the SIGTERM handler only
// The first of SIGINT, SIGTERM and SIGHUP to reach a run of forked workers
// or of this process.
volatile std::sig_atomic_t gStopSignal = 0;

void onInterrupt(int) { gInterrupted = 1; }
void onTerminate(int) { gTerminated = 1; }
void onStop(int signal) {
    // A later signal does not change the exit status: SIGTERM followed by SIGINT still ends with
    // 143.
    if (gStopSignal == 0) gStopSignal = signal;
}

// A generation under way when a stop signal comes is finished if it can be
// within this, so that a run of quick generations loses none; a longer one
// is dropped, so that the run ends within a second whatever its episodes.
constexpr auto kStopGrace = std::chrono::milliseconds(500);

// Whether the generation under way should be given up: a stop signal came
// more than kStopGrace ago.
bool stopNow() {
    // The grace period starts at the first poll that sees the signal, since the handler only
    // stores its number. Polls 0 and 400 ms after that return false, one at 500 ms true. Once set,
    // the time stays for the life of the process.
    static std::optional<std::chrono::steady_clock::time_point> heard;
    if (gStopSignal == 0) return false;
    const auto now = std::chrono::steady_clock::now();
    if (!heard) heard = now;
    return now - *heard >= kStopGrace;
}

// The exit status a stop signal ends a run with, as a shell reports a
// process that signal ended: 130, 143, 129.
int stopStatus(int signal) { return 128 + signal; }

// How long a run goes on: a number of generations, of minutes, or of
// simulated hours of episodes (the generation running when the time or the
// work is up is finished). Work is what a run's cores spend, and unlike
// wall time it is the same on every machine, so a run of --work stops at
// the same generation on 2 cores and on 15.
struct Budget {
    std::optional<long long> generations;
    std::optional<double> minutes;
    std::optional<double> workHours;
    bool untilWalks = false;  // or sooner, once the champion meets every line
};

// Who scores the episodes: `forkedWorkers` forked workers (0: this
// process), or, given an MPI session, the job's other ranks; and how long a
// forked worker may hold a job.
struct Scorers {
    int forkedWorkers = 0;
    // Not owned, so the session must outlive the run. When it is set, makeRunner ignores the two
    // other fields.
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
        // Four digits are enough for the largest count and keep stoi from overflowing. "0008" is
        // taken as 8; "-1" and "8 " are refused.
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

// Picks the runner in a fixed order: the MPI session if there is one, then this process for 0
// workers, then a pool of forked workers. All of them score with runEpisodeJob, so the choice
// affects where episodes run and how they are stopped.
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
    // Rounded up to whole milliseconds, so the limit is never shorter than asked: 2.0005 s gives
    // 2001 ms.
    const std::chrono::milliseconds limit =
        scorers.jobTimeout ? std::chrono::milliseconds(
                                 static_cast<long long>(std::ceil(*scorers.jobTimeout * 1000)))
                           : jobTimeLimitFor(settings.episode.seconds);
    // The callback keeps its own copy of beforeNotice because the pool calls it after this
    // function has returned. Running it first takes the progress bar away, so that the notice
    // starts on an empty line.
    pool->limitJobTime(limit, [beforeNotice](const std::string& line) {
        beforeNotice();
        std::fprintf(stderr, "gaitevolve: %s\n", line.c_str());
    });
    pool->stopWhen(stopNow);
    return pool;
}

// A handler installed this way stays in place after it has run, so a second Ctrl-C is caught too
// and does not kill the process.
void handle(int signal, void (*handler)(int)) {
    struct sigaction action {};
    action.sa_handler = handler;
    // Reads and writes carry on through a signal; the generation finishes.
    action.sa_flags = SA_RESTART;
    sigaction(signal, &action, nullptr);
}

// `busy`: the share of the generation's wall time its workers held jobs.
void printGeneration(const GenerationRecord& r, const RunSettings& settings,
                     double secondsPerGeneration, double busy, double secondsLeft) {
    char validation[64] = "";
    if (settings.validated > 0) {
        std::snprintf(validation, sizeof validation, "  validated %9.3f  champion %9.3f",
                      r.validated, r.validatedBestEver);
    }
    char training[32] = "";
    if (settings.training.firstSeconds != 0) {
        std::snprintf(training, sizeof training, "  episodes %5.2f s", r.trainingSeconds);
    }
    char search[64] = "";
    if (settings.searches > 1) {
        std::snprintf(search, sizeof search, "  search %d  work %.1f h", r.search + 1, r.workHours);
    }
    std::printf(
        "gen %5lld  best %9.3f  mean %9.3f  best-ever %9.3f%s  fell/flew/invalid %3d/%d/%d%s%s  "
        "%6.1f s/gen  busy %3.0f%%  left %s\n",
        r.generation, r.best, r.mean, r.bestEver, validation, r.fell + r.skated, r.flew, r.invalid,
        training, search, secondsPerGeneration, 100 * busy, formatDuration(secondsLeft).c_str());
    std::fflush(stdout);
}

// The searches a round's end keeps and stops, each with its champion's score.
void printRoundEnd(const Evolution::Generation& generation, const Evolution& evolution) {
    const auto list = [&evolution](const std::vector<int>& searches) {
        std::string text;
        for (const int i : searches) {
            char one[64];
            std::snprintf(one, sizeof one, "%s%d (%.3f)", text.empty() ? "" : ", ", i + 1,
                          evolution.searchScore(i));
            text += one;
        }
        return text;
    };
    std::printf("round ends after %.4g simulated hours: search%s %s go%s on; %s stop%s\n",
                generation.record.workHours, generation.goingOn.size() > 1 ? "es" : "",
                list(generation.goingOn).c_str(), generation.goingOn.size() > 1 ? "" : "es",
                list(generation.stopped).c_str(), generation.stopped.size() > 1 ? "" : "s");
    std::fflush(stdout);
}

// The line a stop signal that came while the champion was judged ends the
// run with, the run standing at its checkpoint; its exit status.
int stoppedWhileJudged(const std::string& standing, const std::string& path) {
    const int signal = gStopSignal ? static_cast<int>(gStopSignal) : SIGINT;
    std::fprintf(stderr,
                 "gaitevolve: SIG%s while the champion was judged, which is given up; the run "
                 "stands at %s, continue with: gaitevolve resume %s\n",
                 sigabbrev_np(signal), standing.c_str(), path.c_str());
    return stopStatus(signal);
}

// Runs `judging`, of the champion outside a generation, which a stop signal
// or lost workers end as they end a generation: the exit status then, else
// nothing.
std::optional<int> judgedOrStopped(const std::function<void()>& judging,
                                   const std::string& standing, const std::string& path) {
    try {
        judging();
    } catch (const BatchStopped&) {
        return stoppedWhileJudged(standing, path);
    } catch (const WorkersLost& lost) {
        std::fprintf(stderr,
                     "gaitevolve: judging the champion stopped: %s; the run stands at %s, "
                     "continue with: gaitevolve resume %s\n",
                     lost.what(), standing.c_str(), path.c_str());
        return kWorkersLostStatus;
    }
    return std::nullopt;
}

// A run that ended at its budget (or walked) and is for walking: its
// champion judged on the walker's lines, the verdict said and verdict.csv
// written; none when a stop comes meanwhile.
int judgeAtEnd(const RunDirectory& dir, JobRunner& runner, Progress& progress,
               const WalkWatch* watch, const std::string& standing) {
    if (!championUnjudgedBecause(dir.settings()).empty()) return 0;
    std::optional<WalkerVerdict> verdict;
    if (const std::optional<int> stopped = judgedOrStopped(
            [&] { verdict = judgeChampion(dir, runner, progress, watch); }, standing, dir.path())) {
        return *stopped;
    }
    // A stop that came as the judging's last batch finished still stops the run.
    if (gStopSignal || gInterrupted) return stoppedWhileJudged(standing, dir.path());
    if (!verdict) return 0;
    printVerdict(*verdict, kWalkerLineStarts, dir.settings().seed, "the champion");
    dir.writeVerdict(verdictCsv(*verdict));
    return 0;
}

int runEvolution(RunDirectory& dir, bool resume, Budget budget, const Scorers& scorers) {
    const std::string& path = dir.path();
    dir.onNotice(
        [](const std::string& line) { std::fprintf(stderr, "gaitevolve: %s\n", line.c_str()); });
    Checkpoint start = dir.readCheckpoint();
    Evolution evolution(dir.settings(), start);
    if (resume) dir.openGenerations(start);
    std::optional<WalkWatch> watch;
    if (budget.untilWalks) {
        watch.emplace(dir.settings().episode, dir.settings().seed, start.evaluations);
    }
    if (resume && verdictCsvMeetsEveryLine(dir.readVerdict())) {
        std::printf(
            "the run stopped after generation %lld with a champion that meets every "
            "line%s\n",
            start.generation - 1, watch ? "; --until-walks has nothing to do" : "");
        std::fflush(stdout);
        if (watch) return 0;
    }
    // From here the run goes on, and the verdict no longer speaks for its champion.
    if (resume) dir.removeVerdict();
    // A run that died before its first checkpoint starts here too.
    if (!dir.hasCheckpoint()) dir.writeFirstCheckpoint(evolution.checkpoint());

    Progress progress(budget.generations, budget.minutes, budget.workHours);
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
    double workSeconds = 0;  // this invocation's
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
        if (budget.workHours && workSeconds >= *budget.workHours * 3600) break;
        Evolution::Generation generation;
        const double generationBegan = elapsed();
        const double busyBefore = runner->busySeconds();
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
        workSeconds += generation.workSeconds;
        GenerationRecord& record = generation.record;
        record.wallSeconds = start.wallSeconds + elapsed();
        Checkpoint checkpoint = evolution.checkpoint();
        checkpoint.wallSeconds = record.wallSeconds;
        dir.recordGeneration(generation, checkpoint);

        const double perGeneration = elapsed() / done;
        const double generationWall = elapsed() - generationBegan;
        const double busy = generationWall > 0 ? (runner->busySeconds() - busyBefore) /
                                                     (runner->workerCount() * generationWall)
                                               : 0;
        double left = 0;
        if (budget.generations) left = perGeneration * (*budget.generations - done);
        if (budget.minutes) left = std::max(0.0, *budget.minutes * 60 - elapsed());
        if (budget.workHours && workSeconds > 0) {
            left = std::max(0.0, elapsed() * (*budget.workHours * 3600 / workSeconds - 1));
        }
        progress.clear();
        printGeneration(record, dir.settings(), perGeneration, busy, left);
        if (!generation.stopped.empty()) printRoundEnd(generation, evolution);
        // Once: later generations count theirs among the invalid.
        if (!engineNoted && generation.engineMessages.gaveUp > 0) {
            noteEngineMessages(generation.engineMessages,
                               "generation " + std::to_string(record.generation) + ": ");
            engineNoted = true;
        }
        if (watch) {
            bool walks = false;
            if (const std::optional<int> stopped = judgedOrStopped(
                    [&] { walks = championWalks(dir, record, *runner, progress, *watch); },
                    standing(), path)) {
                return *stopped;
            }
            if (walks) break;
        }
        progress.show(done, elapsed(), workSeconds / 3600);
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
    return judgeAtEnd(dir, *runner, progress, watch ? &*watch : nullptr, standing());
}

}  // namespace

void EvolveOptions::addBudget(CLI::App& command, bool resuming) {
    CLI::Option* generationsOption =
        command
            .add_option("--generations", generations,
                        resuming ? "More generations to run (default 50)"
                                 : "Generations to run (default 50)")
            ->check(wholeWithin(1, kMostGenerations));
    CLI::Option* minutesOption =
        command
            .add_option("--minutes", minutes, resuming ? "More minutes to run" : "Minutes to run")
            ->check(realWithin(kFewestMinutes, kMostMinutes))
            ->excludes(generationsOption);
    command
        .add_option("--work", workHours,
                    resuming ? "More simulated hours of episodes to run"
                             : "Simulated hours of episodes to run: the same run on any machine, "
                               "however many cores")
        ->check(realWithin(kFewestMinutes, kMostWorkHours))
        ->excludes(generationsOption)
        ->excludes(minutesOption)
        ->type_name("HOURS");
    command.add_flag("--until-walks", untilWalks,
                     "Stop sooner, at a generation's end, once the champion meets every line a "
                     "walker is judged on (docs/walker.md) on held-out starts");
}

void EvolveOptions::addWorkers(CLI::App& command) {
    // Kept as text, since the value may be a number or the word mpi.
    workers = std::to_string(defaultWorkers());
    command.add_option("--workers", workers, kWorkersHelp)
        ->check(CLI::Validator(
            [](std::string& value) -> std::string {
                // A validator returns an empty string for a good value and the error message
                // otherwise. evolve relies on this check when it parses the text again.
                if (WorkersOption::parse(value)) return "";
                return "'" + value + "' is neither a worker count from 0 to " +
                       std::to_string(kMaxForkedWorkers) + " nor mpi";
            },
            ""))
        ->type_name("N|mpi")
        ->capture_default_str();
    // Only the pool of forked workers reads this; scoring in this process or over MPI goes without
    // it.
    command
        .add_option("--job-timeout", jobTimeout,
                    "Seconds a forked worker may spend on one episode before it is taken for "
                    "stopped or stuck, killed and replaced, and the episode run again (default: "
                    "60 + 2 per second of the episode)")
        ->check(realWithin(1, kMostJobTimeout))
        ->type_name("SECONDS");
}

void EvolveOptions::refuseUntilWalks(const RunSettings& settings) const {
    const std::string unjudged = championUnjudgedBecause(settings);
    if (untilWalks && !unjudged.empty()) throw UsageError("--until-walks: " + unjudged);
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
    if (!scoring.mpi) warnAboutWorkers(scoring.forked, mpi.quiet());
    Run run = settle();
    Budget budget;
    if (minutes > 0) budget.minutes = minutes;
    if (workHours > 0) budget.workHours = workHours;
    if (generations > 0 || (minutes <= 0 && workHours <= 0)) {
        budget.generations = generations > 0 ? generations : 50;
    }
    budget.untilWalks = untilWalks;
    const int status =
        runEvolution(run.directory, run.resume, budget,
                     Scorers{scoring.forked, mpi.session ? &*mpi.session : nullptr, jobTimeout});
    // The other ranks may still be running; only ending them all stops them.
    if (status == kWorkersLostStatus && mpi.session) mpi.session->abandon(status);
    return status;
}

RunCommand::RunCommand(CLI::App& app)
    : command(app.add_subcommand("run", "Start a run in a new directory")),
      given(runSettingRows().size()) {
    command->formatter(groupedHelp());
    command->set_help_all_flag("--help-all",
                               "Print every option, the tentative ones too, and exit");
    for (const SettingGroupRow& group : kSettingGroups) {
        addOwnOptions(group.group);
        addSettingOptions(*command, group.group, given);
    }
    // Asked for here rather than by CLI11, so that a dry run may leave it out.
    command->callback([this] {
        if (outDir.empty() && !dryRun) throw CLI::RequiredError("--out");
    });
}

void RunCommand::addOwnOptions(SettingGroup group) {
    const std::string title = groupTitle(group);
    const auto inGroup = [&](std::initializer_list<const char*> names) {
        for (const char* name : names) command->get_option(name)->group(title);
    };
    switch (group) {
        case SettingGroup::Evolve:
            addBodyChoice(*command, figure);
            inGroup({"--body"});
            break;
        case SettingGroup::Length:
            evolveOptions.addBudget(*command, false);
            inGroup({"--generations", "--minutes", "--work", "--until-walks"});
            break;
        case SettingGroup::Place:
            command->add_option("--out", outDir, "Run directory (created; must not hold a run)")
                ->type_name("DIR");
            evolveOptions.addWorkers(*command);
            command->add_flag("--dry-run", dryRun,
                              "Print the settings the run would have and where each comes from "
                              "(default, the body's recipe, the command line), and exit; creates "
                              "and writes nothing, and needs no --out");
            inGroup({"--out", "--workers", "--job-timeout", "--dry-run"});
            break;
        case SettingGroup::Figure:
            addNetworkOptions(*command, figure);
            inGroup({"--control", "--net", "--hidden", "--sense"});
            break;
        case SettingGroup::Training:
        case SettingGroup::Search:
        case SettingGroup::Validation:
        case SettingGroup::Shaping:
        case SettingGroup::Commands:
        case SettingGroup::Trial:
            break;
    }
}

SettledRun RunCommand::settle() const {
    RunSettings run;
    run.episode = figure.over(run.episode);
    SettledRun settled = settleRun(std::move(run), given);
    RunSettings& s = settled.settings;
    // A body that cannot take the other choices is refused before anything is written.
    const NetDefinition network = evolvedNetwork(s);
    checkCommands(s.episode);
    if (!s.initFile.empty()) {
        const std::vector<float> weights =
            readNetworkWeights(s.initFile, network.shape, *episodeBody(s.episode));
        s.initialMean.assign(weights.begin(), weights.end());
    }
    refuseUnfitting(s);
    evolveOptions.refuseUntilWalks(s);
    return settled;
}

void RunCommand::printSettings(const SettledRun& run) const {
    const RunSettings& s = run.settings;
    struct Line {
        std::string option, value, from;
    };
    std::vector<Line> lines;
    const auto line = [&lines](const char* option, const std::string& value, const char* from) {
        lines.push_back({option, value, from});
    };
    const auto said = [](bool given) {
        return kSettingSourceNames.name(given ? SettingSource::CommandLine
                                              : SettingSource::Default);
    };
    const SettingRows<RunSettings>& rows = runSettingRows();
    for (const SettingGroupRow& group : kSettingGroups) {
        switch (group.group) {
            case SettingGroup::Evolve:
                line("--body", s.episode.body.name, said(figure.body.has_value()));
                break;
            case SettingGroup::Length:
                line("--generations",
                     evolveOptions.generations > 0 ? std::to_string(evolveOptions.generations)
                     : evolveOptions.minutes > 0   ? "as many as --minutes allow"
                     : evolveOptions.workHours > 0 ? "as many as --work allows"
                                                   : "50",
                     said(evolveOptions.generations > 0));
                line("--minutes",
                     evolveOptions.minutes > 0 ? writtenNumber(evolveOptions.minutes) : "none",
                     said(evolveOptions.minutes > 0));
                line("--work",
                     evolveOptions.workHours > 0 ? writtenNumber(evolveOptions.workHours) : "none",
                     said(evolveOptions.workHours > 0));
                line("--until-walks", evolveOptions.untilWalks ? "on" : "off",
                     said(evolveOptions.untilWalks));
                break;
            case SettingGroup::Place: {
                line("--out", outDir.empty() ? "none" : outDir, said(!outDir.empty()));
                line("--workers", evolveOptions.workers, said(command->count("--workers") > 0));
                const double timeout =
                    evolveOptions.jobTimeout
                        ? *evolveOptions.jobTimeout
                        : static_cast<double>(jobTimeLimitFor(s.episode.seconds).count()) / 1000;
                line("--job-timeout", writtenNumber(timeout),
                     said(evolveOptions.jobTimeout.has_value()));
                break;
            }
            case SettingGroup::Figure: {
                const std::shared_ptr<const BodyDefinition> driven = episodeBody(s.episode);
                line("--control",
                     s.episode.control ? kControlNames.name(*s.episode.control) : "the body's",
                     said(figure.control.has_value()));
                line("--net", kNetNames.name(s.episode.net), said(figure.net.has_value()));
                std::string hidden;
                for (const int size : s.episode.hidden) {
                    hidden += (hidden.empty() ? "" : ",") + std::to_string(size);
                }
                line("--hidden", hidden.empty() ? "the --net kind's" : hidden,
                     said(figure.hidden.has_value()));
                line("--sense", driven->senseSet.empty() ? "the body's" : driven->senseSet,
                     said(figure.sense.has_value()));
                break;
            }
            case SettingGroup::Training:
            case SettingGroup::Search:
            case SettingGroup::Validation:
            case SettingGroup::Shaping:
            case SettingGroup::Commands:
            case SettingGroup::Trial:
                break;
        }
        // A run without commands has nothing to say of them.
        if (group.group == SettingGroup::Commands && !s.episode.commands.any()) continue;
        for (std::size_t i = 0; i < rows.size(); ++i) {
            const SettingRow<RunSettings>& r = rows[i];
            if (r.group != group.group) continue;
            const std::string from = kSettingSourceNames.name(run.sources[i]);
            const nlohmann::json value = r.at.get(s);
            line(r.option,
                 r.unsetMeans && value == r.at.get(unsetSettings<RunSettings>())
                     ? r.unsetMeans
                     : shownValue(r, value),
                 (r.tentative ? from + ", tentative" : from).c_str());
        }
    }
    // Columns two spaces apart at least, so that each part of a line reads alone.
    std::size_t options = 0, values = 0;
    for (const Line& l : lines) {
        options = std::max(options, l.option.size());
        values = std::max(values, l.value.size());
    }
    for (const Line& l : lines) {
        std::printf("%-*s  %-*s  %s\n", static_cast<int>(options), l.option.c_str(),
                    static_cast<int>(values), l.value.c_str(), l.from.c_str());
    }
    const std::optional<std::uint64_t> available = availableMemory();
    std::printf("\na generation of %lld candidates needs about %s of memory%s\n",
                firstPopulation(s), writtenBytes(generationMemory(s)).c_str(),
                available ? (", of " + writtenBytes(*available) + " available").c_str() : "");
    std::fflush(stdout);
}

int RunCommand::execute(MpiJob& mpi) const {
    if (dryRun) {
        const SettledRun run = settle();
        if (!outDir.empty()) RunDirectory::refuseToCreate(outDir);
        // Under mpirun every rank settles alike; rank 0 speaks for them.
        if (!mpi.quiet()) printSettings(run);
        return 0;
    }
    return evolveOptions.evolve(mpi, [this] {
        return EvolveOptions::Run{RunDirectory::create(outDir, settle().settings), false};
    });
}

// Offers no options for the algorithm or the episodes: those settings come from the directory, and
// only the budget, the scoring and the body can be given anew.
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
        refuseUnfitting(run.settings());
        evolveOptions.refuseUntilWalks(run.settings());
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

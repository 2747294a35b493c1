/*
 * Scores one network file, either start by start or through the robustness suite. The constructor
 * binds the options to members that parsing fills, so execute() is only for use after parsing.
 * execute() settles the episode first, then its commands, then reads the weights against the body
 * and shape that follow from it. From there it either loops over the starts in this process or
 * hands everything to executeSuite(), which spreads the episodes over a job runner. On both paths
 * an output file is opened before the first episode and committed only after the last.
 */
#include "eval_command.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>

#include "cli/command_line.h"
#include "cli/numbers.h"
#include "engine_notice.h"
#include "episode/trace_writer.h"
#include "episode_options.h"
#include "evolve/episode_job.h"
#include "io/atomic_write.h"
#include "runner/serial_runner.h"
#include "runner/worker_pool.h"
#include "machine_fit.h"
#include "run_verdict.h"
#include "worker_defaults.h"

namespace gaitlab {

// CLI11 keeps references to the members bound here, so this object must stay in place until
// parsing is over; a copy's members would never be filled.
EvalCommand::EvalCommand(CLI::App& app)
    : command(app.add_subcommand("eval", "Score a network file on held-out starts")) {
    command->add_option("FILE", networkPath, "Network file")->required();
    // The handle is kept because `starts` alone cannot tell a --starts 20 from the default 20, and
    // executeSuite() needs to know.
    startsOption =
        command->add_option("--starts", starts, "Held-out starts 0 .. K-1 (the suite: 50)")
            ->check(wholeWithin(1, 100000))
            ->capture_default_str();
    command->add_option("--start", onlyStart, "Only this start")->check(wholeWithin(0, kLastStart));
    command
        ->add_option("--seed", choices.seed, "Run seed of the starts (default: the run's, else 1)")
        ->check(seedDigits());
    addEpisodeOptions(*command, choices);
    command->add_option("--trace", tracePath,
                        "Write every step's segment poses and torques to this CSV");
    command
        ->add_option("--commands", commandsPath,
                     "Give every start the commands of this file's '# command' lines (a trace "
                     "gaitlab --watch or eval wrote) instead of drawing them")
        ->type_name("FILE");
    // A bare --suite means "all". executeSuite() reads neither the trace path nor the single
    // start, so those two options are rejected beside it.
    addChoice(*command, "--suite", suite, kSuitePartNames,
              "The robustness suite, or one part of it: " + choiceHelp(kSuitePartNames))
        ->expected(0, 1)
        ->default_str("all")
        ->excludes("--trace")
        ->excludes("--start");
    command->add_option("--csv", csvPath, "With --suite: the csv (default suite.csv beside FILE)");
    // Set before the option is added, because capture_default_str() takes the value the member
    // holds at that moment.
    workers = defaultWorkers();
    command->add_option("--workers", workers, "With --suite: forked workers (0: this process)")
        ->check(wholeWithin(0, 1024))
        ->capture_default_str();
}

int EvalCommand::execute() const {
    RecordedEpisode chosen = chosenEpisodeFor(networkPath, choices);
    // Replaced before checkCommands(), so that commands from a file are checked as well as the
    // run's own.
    if (!commandsPath.empty()) chosen.episode.schedule = readCommandsFile(commandsPath);
    checkCommands(chosen.episode);
    const EpisodeSettings& episode = chosen.episode;
    const std::shared_ptr<const BodyDefinition> body = episodeBody(episode);
    const std::vector<float> weights =
        readNetworkWeights(networkPath, episodeNetwork(episode).shape, *body);

    // Asks whether --suite was given, not which part it names.
    if (suite) return executeSuite(chosen, weights);

    // Declared before the writer, which writes to this file's stream, so that it is destroyed
    // after it.
    std::unique_ptr<PendingFile> trace;
    std::unique_ptr<TraceWriter> writer;
    if (!tracePath.empty()) {
        trace = std::make_unique<PendingFile>(tracePath);
        TraceWriter::writeHeader(trace->stream(), *body);
        writer = std::make_unique<TraceWriter>(trace->stream());
    }

    const long long first = onlyStart.value_or(0);
    // One past the last start: --start 7 runs 7 alone, --starts 20 runs 0 to 19. The option's
    // lower bound of 1 keeps n above zero for the means below.
    const long long last = onlyStart ? first + 1 : starts;
    double sum = 0, minimum = 0, distance = 0, lifts = 0;
    int upright = 0;
    EngineMessageTally engineMessages;
    std::printf("start   fitness  outcome   seconds  displacement  foot-lifts\n");
    for (long long k = first; k < last; ++k) {
        if (writer) writer->beginEpisode(k);
        // Only k varies in the key, so another network scored under the same seed is given the
        // same keys. The writer is null without --trace.
        const EpisodeResult r = runEpisode(
            episode, weights, StartKey{chosen.seed, kHeldOutGeneration, k}, writer.get());
        std::printf("%5lld %9.3f  %-8s %8.2f %13.3f %11d\n", k, r.fitness,
                    kOutcomeNames.name(r.outcome), r.seconds, r.displacement, r.footLifts);
        sum += r.fitness;
        // The first start replaces the initial 0; otherwise fitnesses of 3 and 5 would report a
        // minimum of 0.
        minimum = k == first ? r.fitness : std::min(minimum, r.fitness);
        upright += r.outcome == Outcome::Upright;
        distance += r.displacement;
        lifts += r.footLifts;
        engineMessages.add(r);
    }
    const long long n = last - first;
    std::printf(
        "mean fitness %.3f, min %.3f; upright to the end on %d of %lld starts; mean displacement "
        "%.3f; mean foot lifts %.1f\n",
        sum / n, minimum, upright, n, distance / n, lifts / n);
    std::fflush(stdout);
    noteEngineMessages(engineMessages);
    // Reached only when no episode has thrown, so a trace cut short is not committed.
    if (trace) trace->commit();
    return 0;
}

int EvalCommand::executeSuite(const RecordedEpisode& chosen,
                              const std::vector<float>& weights) const {
    // Tests whether --starts was given: without it the suite runs 50, although `starts` holds 20.
    const long long count = *startsOption ? starts : 50;
    const std::string csv = !csvPath.empty() ? csvPath
                            : networkPath.find('/') == std::string::npos
                                ? std::string("suite.csv")
                                : networkPath.substr(0, networkPath.rfind('/') + 1) + "suite.csv";
    // Refused before any episode runs if it cannot be written.
    PendingFile file(csv);

    const bool tracking = episodeBody(chosen.episode)->sensesCommands();
    // Only an explicit request for the tracking part is refused; otherwise the flag goes on to
    // choose the tests and the extra columns.
    if (*suite == SuitePart::Tracking && !tracking) {
        throw std::invalid_argument("--suite tracking: " + chosen.episode.body.name +
                                    " senses no commands to follow");
    }
    const std::vector<SuiteTest> tests = suiteTestsFor(*suite, tracking, chosen.episode.seconds);
    std::unique_ptr<JobRunner> runner;
    if (workers == 0) {
        runner = std::make_unique<SerialRunner>(runEpisodeJob);
    } else {
        warnAboutWorkers(workers, false);
        auto pool = std::make_unique<WorkerPool>(workers, runEpisodeJob);
        // The limit is derived from the episode's length, and the pool's messages go to standard
        // error, apart from the table.
        pool->limitJobTime(jobTimeLimitFor(chosen.episode.seconds), [](const std::string& line) {
            std::fprintf(stderr, "gaitevolve: %s\n", line.c_str());
        });
        runner = std::move(pool);
    }
    const std::vector<SuiteRow> rows =
        runSuite(tests, chosen.episode, weights, chosen.seed, count, *runner);

    std::fputs(suiteCsvHeader(tracking).c_str(), file.stream());
    for (const SuiteRow& row : rows) std::fputs(suiteCsvLine(row, tracking).c_str(), file.stream());
    // Committed before the table is worked out, so the rows are kept whatever happens while
    // printing.
    file.commit();

    std::printf(
        "test      variant  size  upright      displacement  foot-lifts  falls side/fwd/back  "
        "other%s\n",
        tracking ? "  speed-error  heading-error  radius (asked)" : "");
    // The largest push each way survived on kWithstoodSurvival of the starts.
    struct Withstood {
        std::string direction;
        double size = 0;
    };
    // A vector, so that directions print in the order the tests first name them.
    std::vector<Withstood> withstood;
    for (const SuiteTest& test : tests) {
        const SuiteSummary s = summarise(rows, test);
        char size[16] = "-";
        if (test.size > 0) std::snprintf(size, sizeof size, "%g", test.size);
        std::printf("%-9s %-7s %5s  %3d of %-3d %13.2f %11.1f  %6d/%d/%d %12d", test.name.c_str(),
                    test.variant.empty() ? "-" : test.variant.c_str(), size, s.upright, s.starts,
                    s.meanDisplacement, s.meanFootLifts, s.fallsSideways, s.fallsForward,
                    s.fallsBack, s.other);
        if (tracking) {
            // Units/s, degrees, units.
            char radius[48] = "-";
            // Reads "3.1 (2.5)" for a radius reached and asked, "- (2.5)" when no mean radius
            // could be formed, and "-" when the test asks for none.
            if (test.radius > 0) {
                char reached[16] = "-";
                if (!std::isnan(s.meanRadius)) {
                    std::snprintf(reached, sizeof reached, "%.1f", s.meanRadius);
                }
                std::snprintf(radius, sizeof radius, "%s (%.1f)", reached, test.radius);
            }
            std::printf("  %11.2f  %13.1f  %s", s.meanSpeedError, s.meanHeadingError * 180 / M_PI,
                        radius);
        }
        std::printf("\n");
        if (test.size > 0) {
            auto found = std::find_if(withstood.begin(), withstood.end(), [&](const Withstood& w) {
                return w.direction == test.variant;
            });
            // A direction is entered even when its push fails, so one that was never withstood
            // prints 0.
            if (found == withstood.end()) {
                withstood.push_back({test.variant, 0});
                // push_back may move the elements, so the iterator is taken afresh.
                found = withstood.end() - 1;
            }
            // Keeps the largest size that passed, not the last before a failure: passing at 1 and
            // 3 but not at 2 gives 3.
            if (s.survival() >= kWithstoodSurvival) found->size = std::max(found->size, test.size);
        }
    }
    if (!withstood.empty()) {
        std::printf("largest push withstood on %.0f%% of starts (units/s):",
                    kWithstoodSurvival * 100);
        for (const Withstood& w : withstood) {
            std::printf(" %s %g", w.direction.c_str(), w.size);
        }
        std::printf("\n");
    }
    const WalkerVerdict verdict = linesVerdict(rows);
    if (!verdict.tests.empty()) {
        // A non-empty reason is printed in place of the verdict.
        const std::string unjudged = linesUnjudgedBecause(chosen.episode);
        if (unjudged.empty()) {
            printVerdict(verdict, count, chosen.seed, "the network");
        } else {
            std::printf("the walker's lines are not judged: %s\n", unjudged.c_str());
        }
    }
    std::printf("suite of %zu episodes on held-out starts 0..%lld of seed %llu, written to %s\n",
                rows.size(), count - 1, static_cast<unsigned long long>(chosen.seed), csv.c_str());
    std::fflush(stdout);
    EngineMessageTally engineMessages;
    // Episodes may have run in forked workers, so the messages are counted from the results that
    // came back.
    for (const SuiteRow& row : rows) engineMessages.add(row.result);
    noteEngineMessages(engineMessages);
    return 0;
}

}  // namespace gaitlab

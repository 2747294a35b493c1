#include "eval_command.h"

#include <cstdio>
#include <memory>

#include "cli/numbers.h"
#include "episode/trace_writer.h"
#include "episode_options.h"
#include "io/atomic_write.h"

namespace gaitlab {

EvalCommand::EvalCommand(CLI::App& app)
    : command(app.add_subcommand("eval", "Score a network file on held-out starts")) {
    command->add_option("FILE", networkPath, "Network file")->required();
    command->add_option("--starts", starts, "Held-out starts 0 .. K-1")
        ->check(wholeWithin(1, 100000))
        ->capture_default_str();
    command->add_option("--start", onlyStart, "Only this start")->check(wholeWithin(0, kLastStart));
    command
        ->add_option("--seed", choices.seed, "Run seed of the starts (default: the run's, else 1)")
        ->check(seedDigits());
    addEpisodeOptions(*command, choices);
    command->add_option("--trace", tracePath,
                        "Write every step's segment poses and torques to this CSV");
}

int EvalCommand::execute() const {
    const RecordedEpisode chosen = chosenEpisodeFor(networkPath, choices);
    const EpisodeSettings& episode = chosen.episode;
    const std::shared_ptr<const BodyDefinition> body = episodeBody(episode);
    const std::vector<float> weights =
        readNetworkWeights(networkPath, episodeNetwork(episode).shape, *body);

    std::unique_ptr<PendingFile> trace;
    std::unique_ptr<TraceWriter> writer;
    if (!tracePath.empty()) {
        trace = std::make_unique<PendingFile>(tracePath);
        TraceWriter::writeHeader(trace->stream(), *body);
        writer = std::make_unique<TraceWriter>(trace->stream());
    }

    const long long first = onlyStart.value_or(0);
    const long long last = onlyStart ? first + 1 : starts;
    double sum = 0, minimum = 0, distance = 0, lifts = 0;
    int upright = 0;
    std::printf("start   fitness  outcome   seconds  displacement  foot-lifts\n");
    for (long long k = first; k < last; ++k) {
        if (writer) writer->beginEpisode(k);
        const EpisodeResult r = runEpisode(
            episode, weights, StartKey{chosen.seed, kHeldOutGeneration, k}, writer.get());
        std::printf("%5lld %9.3f  %-8s %8.2f %13.3f %11d\n", k, r.fitness,
                    kOutcomeNames.name(r.outcome), r.seconds, r.displacement, r.footLifts);
        sum += r.fitness;
        minimum = k == first ? r.fitness : std::min(minimum, r.fitness);
        upright += r.outcome == Outcome::Upright;
        distance += r.displacement;
        lifts += r.footLifts;
    }
    const long long n = last - first;
    std::printf(
        "mean fitness %.3f, min %.3f; upright to the end on %d of %lld starts; mean displacement "
        "%.3f; mean foot lifts %.1f\n",
        sum / n, minimum, upright, n, distance / n, lifts / n);
    if (trace) trace->commit();
    return 0;
}

}  // namespace gaitlab

#include "evolve/evolution.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numeric>
#include <stdexcept>

#include "brain/network_shape.h"
#include "episode/bodies.h"
#include "evolve/episode_job.h"
#include "evolve/robustness_suite.h"
#include "io/record.h"
#include "optim/cmaes_settings.h"
#include "optim/genetic_algorithm.h"

namespace gaitlab {

namespace {

// Format 1 was a text that held the optimiser's own checksummed text; 2 did
// not say how much of generations.csv it vouched for; 3 had no validated
// champion.
constexpr RecordKind checkpointKind(std::uint32_t version) {
    return RecordKind{"checkpoint", version, "gaitevolve-checkpoint"};
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

NetDefinition evolvedNetwork(const RunSettings& settings) {
    return episodeNetwork(settings.episode);
}

OptimizerSettings optimizerSettings(const RunSettings& settings) {
    OptimizerSettings o;
    o.algorithm = settings.algorithm;
    o.network = evolvedNetwork(settings);
    o.populationSize = settings.populationSize;
    o.initialSigma = settings.initialSigma;
    o.initialMean = settings.initialMean;
    o.seed = settings.seed;
    o.restarts = settings.restarts;
    return o;
}

// A checkpoint with the network length its run allows, in one format.
struct BoundedCheckpoint {
    Checkpoint& checkpoint;
    std::uint64_t weights;
    bool exact;  // each best network has these weights or none
    std::uint32_t version = kCheckpointVersion;
};

template <class Archive>
void network(Archive& a, const char* name, std::vector<float>& weights,
             const BoundedCheckpoint& bounded) {
    a.sequence(name, weights, atMost(bounded.weights), Finite{});
    if constexpr (Archive::kReading) {
        if (bounded.exact && !weights.empty() && weights.size() != bounded.weights) {
            a.fail(name, std::to_string(weights.size()) + " weights; the run's networks have " +
                             std::to_string(bounded.weights));
        }
    }
}

template <class Archive>
void fields(Archive& a, BoundedCheckpoint& bounded) {
    Checkpoint& c = bounded.checkpoint;
    a.field("settings-digest", c.settingsDigest);
    a.field("generation", c.generation, atLeast(0));
    a.field("evaluations", c.evaluations, atLeast(0));
    a.field("wall-seconds", c.wallSeconds, Finite{});
    a.field("best-ever", c.bestEver);
    network(a, "best-ever-weights", c.bestEverWeights, bounded);
    // A run before its first checkpoint has no optimiser state yet.
    bool held = !c.optimizerState.empty();
    a.field("optimizer-state-held", held);
    if (held) a.record("optimizer-state", c.optimizerState);
    a.field("generations-bytes", c.generationsBytes);
    a.field("generations-checksum", c.generationsChecksum);
    if (bounded.version < kValidatedCheckpointVersion) return;
    a.field("best-validated", c.bestValidated);
    network(a, "best-validated-weights", c.bestValidatedWeights, bounded);
    if (bounded.version < kCheckpointVersion) return;
    long long walked = c.walkedGenerations.value_or(0);
    a.field("walked-generations", walked, atLeast(0));
    c.walkedGenerations = walked;
}

std::string checkpointRecord(const Checkpoint& checkpoint) {
    const std::uint32_t version =
        checkpoint.walkedGenerations ? kCheckpointVersion : kValidatedCheckpointVersion;
    BoundedCheckpoint bounded{const_cast<Checkpoint&>(checkpoint), kMaxWeights, false, version};
    return framedRecord(checkpointKind(version), bounded);
}

Checkpoint parseCheckpoint(std::string_view bytes, std::string_view what,
                           std::optional<long long> weights) {
    Checkpoint checkpoint;
    // A run from before validation goes on without it.
    const std::optional<std::uint32_t> given = framedRecordVersion(bytes, "checkpoint");
    const std::uint32_t version =
        given && *given >= kOldestCheckpointVersion && *given <= kCheckpointVersion
            ? *given
            : kCheckpointVersion;
    BoundedCheckpoint bounded{checkpoint, static_cast<std::uint64_t>(weights.value_or(kMaxWeights)),
                              weights.has_value(), version};
    readFramedRecord(bytes, checkpointKind(bounded.version), what, bounded);
    return checkpoint;
}

std::size_t checkpointByteLimit(const RunSettings& settings) {
    const std::size_t n = static_cast<std::size_t>(evolvedNetwork(settings).shape.weightCount());
    // CMA-ES keeps C (its upper triangle), B and a handful of vectors of n,
    // and up to a population of candidates pending; the genetic algorithm a
    // population. Either way at most the largest population of n doubles.
    constexpr std::size_t kFramesAndFields = std::size_t{64} << 10;
    // Two best networks besides.
    return kFramesAndFields + 2 * sizeof(float) * n + sizeof(double) * (2 * n * n + 16 * n) +
           sizeof(double) * n * static_cast<std::size_t>(kLargestPopulation);
}

long long firstPopulation(const RunSettings& settings) {
    if (settings.populationSize != 0) return settings.populationSize;
    if (settings.algorithm != Algorithm::Cmaes) return GeneticAlgorithm::kDefaultPopulation;
    CmaesSettings cmaes;
    cmaes.dimension = static_cast<int>(evolvedNetwork(settings).shape.weightCount());
    return initialPopulationSize(cmaes);
}

std::uint64_t generationMemory(const RunSettings& settings, long long population) {
    const auto n = static_cast<std::uint64_t>(evolvedNetwork(settings).shape.weightCount());
    const std::uint64_t candidates =
        static_cast<std::uint64_t>(population > 0 ? population : firstPopulation(settings));
    const std::uint64_t job = settings.episode.body.definition->canonical.size() + 4 * n + 512;
    const std::uint64_t training = candidates * static_cast<std::uint64_t>(settings.starts);
    const std::uint64_t validation =
        static_cast<std::uint64_t>(settings.validated) *
        static_cast<std::uint64_t>(settings.validationStarts + settings.confirmationStarts);
    // What the process holds before any generation; then C, B and the
    // eigensolver's and the checkpoint's copies of them, about 7 n x n
    // doubles as measured (the genetic algorithm keeps none).
    constexpr std::uint64_t kBase = std::uint64_t{16} << 20;
    const std::uint64_t matrices = settings.algorithm == Algorithm::Cmaes ? 56 * n * n : 0;
    return kBase + matrices + candidates * (32 * n + 256) + (training + validation) * job;
}

Evolution::Evolution(const RunSettings& s, Checkpoint checkpoint)
    : settings(s), progress(std::move(checkpoint)) {
    optimizer = progress.optimizerState.empty()
                    ? makeOptimizer(optimizerSettings(settings))
                    : restoreOptimizer(optimizerSettings(settings), progress.optimizerState);
    // The optimiser holds it now; checkpoint() asks it afresh. A resumed
    // bench-network run would otherwise carry 4 MB it never reads.
    std::string().swap(progress.optimizerState);
    if (progress.bestEverWeights.empty()) {
        progress.bestEver = -std::numeric_limits<double>::infinity();
    }
    if (progress.bestValidatedWeights.empty()) {
        progress.bestValidated = -std::numeric_limits<double>::infinity();
    }
    if (settings.training.firstSeconds != 0 && !progress.walkedGenerations) {
        progress.walkedGenerations = 0;
    }
}

Checkpoint Evolution::checkpoint() const {
    Checkpoint c = progress;
    c.optimizerState = optimizer->stateRecord();
    return c;
}

Evolution::Generation Evolution::runGeneration(JobRunner& runner, double elapsedBefore) {
    const Optimizer::Candidates& asked = optimizer->ask();
    // Scored as the network file will keep them, so that a saved network
    // replays exactly what was scored.
    std::vector<std::vector<float>> rounded;
    Optimizer::Candidates scored;
    for (const auto& candidate : asked) {
        rounded.push_back(roundedToFile(candidate));
        scored.emplace_back(rounded.back().begin(), rounded.back().end());
    }
    std::vector<std::string> jobs;
    EpisodeSettings training = settings.episode;
    training.seconds = trainingSeconds(settings.training, progress.walkedGenerations.value_or(0),
                                       settings.episode.seconds);
    const TrainingPerturbations ranges =
        rampedRanges(settings.training, training.seconds, settings.episode.seconds);
    for (const auto& weights : rounded) {
        for (int k = 0; k < settings.starts; ++k) {
            EpisodeJob job{training, StartKey{settings.seed, progress.generation, k}, weights};
            if (settings.training.perturbs()) {
                job.settings.perturbation = trainingPerturbation(ranges, job.key, training.seconds);
            }
            jobs.push_back(encodeJob(job));
        }
    }
    const std::vector<std::string> results = runner.run(jobs);

    Generation out;
    GenerationRecord& r = out.record;
    std::vector<double> fitness(rounded.size(), 0.0), minimum(rounded.size());
    bool walked = false;
    for (std::size_t c = 0; c < rounded.size(); ++c) {
        minimum[c] = std::numeric_limits<double>::infinity();
        int upright = 0, lifts = 0;
        for (int k = 0; k < settings.starts; ++k) {
            const EpisodeResult result = decodeResult(results[c * settings.starts + k]);
            upright += result.outcome == Outcome::Upright;
            lifts += result.footLifts;
            fitness[c] += result.fitness / settings.starts;
            minimum[c] = std::min(minimum[c], result.fitness);
            r.fell += result.outcome == Outcome::Fell;
            r.flew += result.outcome == Outcome::Flew;
            r.skated += result.outcome == Outcome::Skated;
            r.invalid += result.outcome == Outcome::Invalid;
            out.engineMessages.add(result);
        }
        // Up to the end of every start, stepping at least once a second: a
        // stander that never falls does not lengthen the day.
        walked =
            walked || (upright == settings.starts && lifts >= settings.starts * training.seconds);
    }
    if (progress.walkedGenerations && walked) ++*progress.walkedGenerations;
    r.trainingSeconds = training.seconds;
    optimizer->tell(scored, fitness);

    const std::size_t best = std::max_element(fitness.begin(), fitness.end()) - fitness.begin();
    progress.evaluations += static_cast<long long>(jobs.size());
    // A later generation's best that ties the best ever replaces it: a capped
    // score (stand's 20 s) is otherwise kept by the first candidate to reach it
    // on its generation's starts, often a lucky draw (see
    // docs/journal/2026-12-17-which-best-is-the-champion.md).
    if (fitness[best] >= progress.bestEver) {
        progress.bestEver = fitness[best];
        progress.bestEverWeights = rounded[best];
        out.newBestEver = true;
        if (settings.validated == 0) {
            out.newChampion = true;
            out.championWeights = rounded[best];
            out.championScore = fitness[best];
        }
    }
    if (settings.validated > 0) validate(runner, rounded, fitness, out);
    r.generation = progress.generation;
    r.evaluations = progress.evaluations;
    r.wallSeconds = elapsedBefore;
    r.best = fitness[best];
    r.bestMinimum = minimum[best];
    r.worst = *std::min_element(fitness.begin(), fitness.end());
    r.mean = 0;
    for (double f : fitness) r.mean += f / fitness.size();
    r.median = median(fitness);
    r.stepSize = optimizer->stepSize();
    r.bestEver = progress.bestEver;
    r.populationSize = static_cast<int>(fitness.size());
    r.restarts = optimizer->restarts();
    out.bestWeights = rounded[best];
    ++progress.generation;
    return out;
}

void Evolution::validate(JobRunner& runner, const std::vector<std::vector<float>>& candidates,
                         const std::vector<double>& fitness, Generation& out) {
    // The best by training score first; a tie goes to the one asked first.
    std::vector<std::size_t> order(fitness.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::stable_sort(order.begin(), order.end(),
                     [&fitness](std::size_t a, std::size_t b) { return fitness[a] > fitness[b]; });
    order.resize(std::min(order.size(), static_cast<std::size_t>(settings.validated)));

    std::vector<const std::vector<float>*> chosen;
    for (const std::size_t c : order) chosen.push_back(&candidates[c]);
    const int starts = settings.validationStarts;
    const std::vector<double> validated =
        validationMeans(runner, chosen, 0, starts, out.engineMessages);
    const std::size_t best =
        std::max_element(validated.begin(), validated.end()) - validated.begin();

    double score = validated[best];
    const int more = settings.confirmationStarts;
    if (more > 0 && score >= progress.bestValidated) {
        const double confirmed =
            validationMeans(runner, {chosen[best]}, starts, more, out.engineMessages)[0];
        score = (score * starts + confirmed * more) / (starts + more);
    }
    // Ties go to the later generation, as the best training score's do.
    if (score >= progress.bestValidated) {
        progress.bestValidated = score;
        progress.bestValidatedWeights = *chosen[best];
        out.newChampion = true;
        out.championWeights = *chosen[best];
        out.championScore = score;
    }
    out.record.validated = validated[best];
    out.record.validatedBestEver = progress.bestValidated;
}

std::vector<double> Evolution::validationMeans(
    JobRunner& runner, const std::vector<const std::vector<float>*>& candidates, int first,
    int count, EngineMessageTally& tally) {
    // Starts training never sees: the plain task, the task under the
    // training ranges' perturbations drawn per start, or the sturdy tests in
    // turn.
    const TrainingPerturbations& ranges = settings.training;
    const bool perturbed = settings.validation == Validation::Perturbed && ranges.perturbs();
    const std::vector<SuiteTest> sturdy =
        settings.validation == Validation::Sturdy ? sturdyTests() : std::vector<SuiteTest>{};
    std::vector<std::string> jobs;
    for (const std::vector<float>* weights : candidates) {
        for (int k = first; k < first + count; ++k) {
            EpisodeJob job{settings.episode, StartKey{settings.seed, kValidationGeneration, k},
                           *weights};
            if (perturbed) {
                job.settings.perturbation =
                    trainingPerturbation(ranges, job.key, settings.episode.seconds);
            } else if (!sturdy.empty()) {
                job.settings.perturbation =
                    suitePerturbation(sturdy[k % sturdy.size()], job.key, settings.episode.seconds);
            }
            jobs.push_back(encodeJob(job));
        }
    }
    const std::vector<std::string> results = runner.run(jobs);
    progress.evaluations += static_cast<long long>(jobs.size());
    std::vector<double> means(candidates.size(), 0.0);
    for (std::size_t i = 0; i < candidates.size(); ++i) {
        for (int k = 0; k < count; ++k) {
            const EpisodeResult result = decodeResult(results[i * count + k]);
            means[i] += result.fitness / count;
            tally.add(result);
        }
    }
    return means;
}

}  // namespace gaitlab

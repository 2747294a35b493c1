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

constexpr double kNoScore = std::numeric_limits<double>::lowest();

}  // namespace

std::uint64_t searchSeed(std::uint64_t runSeed, int index) {
    if (index == 0) return runSeed;
    // splitmix64's finaliser of the pair, so that neighbouring run seeds'
    // searches share no seed.
    std::uint64_t z = runSeed ^ (0x9e3779b97f4a7c15ull * static_cast<std::uint64_t>(index));
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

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
void fields(Archive& a, SearchCheckpoint& s) {
    a.field("going", s.going);
    a.field("generation", s.generation, atLeast(0));
    a.field("work-seconds", s.workSeconds, Finite{});
    a.field("best-ever", s.bestEver, Finite{});
    a.field("best-validated", s.bestValidated, Finite{});
    bool lengthens = s.walkedGenerations.has_value();
    a.field("lengthens", lengthens);
    long long walked = s.walkedGenerations.value_or(0);
    a.field("walked-generations", walked, atLeast(0));
    s.walkedGenerations = lengthens ? std::optional<long long>(walked) : std::nullopt;
    bool held = !s.optimizerState.empty();
    a.field("optimizer-state-held", held);
    if (held) a.record("optimizer-state", s.optimizerState);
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
    if (bounded.version < kWalkedCheckpointVersion) return;
    long long walked = c.walkedGenerations.value_or(0);
    a.field("walked-generations", walked, atLeast(0));
    c.walkedGenerations = walked;
    if (bounded.version < kCheckpointVersion) return;
    // A run of several searches keeps theirs in them.
    c.walkedGenerations.reset();
    a.field("work-seconds", c.workSeconds, Finite{});
    a.sequence("searches", c.searches, atMost(kMostSearches),
               [&a](auto& search) { a.field("search", search); });
}

std::string checkpointRecord(const Checkpoint& checkpoint) {
    const std::uint32_t version = !checkpoint.searches.empty()   ? kCheckpointVersion
                                  : checkpoint.walkedGenerations ? kWalkedCheckpointVersion
                                                                 : kValidatedCheckpointVersion;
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
    // Two best networks besides; each search keeps an optimiser's state.
    const std::size_t searches = static_cast<std::size_t>(std::max(1, settings.searches));
    return kFramesAndFields + 2 * sizeof(float) * n +
           searches * (sizeof(double) * (2 * n * n + 16 * n) +
                       sizeof(double) * n * static_cast<std::size_t>(kLargestPopulation));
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
    const std::uint64_t searches = static_cast<std::uint64_t>(std::max(1, settings.searches));
    const std::uint64_t matrices =
        settings.algorithm == Algorithm::Cmaes ? searches * 56 * n * n : 0;
    return kBase + matrices + candidates * (32 * n + 256) + (training + validation) * job;
}

Evolution::Evolution(const RunSettings& s, Checkpoint checkpoint)
    : settings(s), progress(std::move(checkpoint)) {
    if (progress.bestEverWeights.empty()) {
        progress.bestEver = -std::numeric_limits<double>::infinity();
    }
    if (progress.bestValidatedWeights.empty()) {
        progress.bestValidated = -std::numeric_limits<double>::infinity();
    }
    const std::size_t count = static_cast<std::size_t>(std::max(1, settings.searches));
    std::vector<SearchCheckpoint> states = std::move(progress.searches);
    progress.searches.clear();
    if (count == 1 || states.empty()) {
        // One search keeps its state in the checkpoint's own fields, as runs
        // did before there could be several; a new run of several starts
        // the first from them too.
        SearchCheckpoint first;
        first.generation = progress.generation;
        first.bestEver = progress.bestEverWeights.empty() ? kNoScore : progress.bestEver;
        first.bestValidated =
            progress.bestValidatedWeights.empty() ? kNoScore : progress.bestValidated;
        first.walkedGenerations = progress.walkedGenerations;
        first.optimizerState = std::move(progress.optimizerState);
        states.assign(1, std::move(first));
        while (states.size() < count) {
            states.emplace_back();
            states.back().bestEver = states.back().bestValidated = kNoScore;
        }
    }
    if (states.size() != count) {
        throw std::invalid_argument("the checkpoint holds " + std::to_string(states.size()) +
                                    " searches; the run has " + std::to_string(count));
    }
    // The optimisers hold their states now; checkpoint() asks them afresh. A
    // resumed bench-network run would otherwise carry 4 MB it never reads.
    std::string().swap(progress.optimizerState);
    progress.walkedGenerations.reset();
    for (std::size_t i = 0; i < count; ++i) {
        Search search;
        search.settings = settings;
        search.settings.seed = searchSeed(settings.seed, static_cast<int>(i));
        search.state = std::move(states[i]);
        const OptimizerSettings optimizing = optimizerSettings(search.settings);
        search.optimizer = search.state.optimizerState.empty()
                               ? makeOptimizer(optimizing)
                               : restoreOptimizer(optimizing, search.state.optimizerState);
        std::string().swap(search.state.optimizerState);
        if (settings.training.firstSeconds != 0 && !search.state.walkedGenerations) {
            search.state.walkedGenerations = 0;
        }
        searches.push_back(std::move(search));
    }
}

Checkpoint Evolution::checkpoint() const {
    Checkpoint c = progress;
    if (searches.size() == 1) {
        // Its format has no work: a resume's --work counts from the resume.
        c.workSeconds = 0;
        c.walkedGenerations = searches[0].state.walkedGenerations;
        c.optimizerState = searches[0].optimizer->stateRecord();
        return c;
    }
    for (const Search& search : searches) {
        c.searches.push_back(search.state);
        // A search that has stopped never asks its optimiser again.
        if (search.state.going) c.searches.back().optimizerState = search.optimizer->stateRecord();
    }
    return c;
}

double Evolution::searchScore(int index) const {
    const SearchCheckpoint& state = searches.at(static_cast<std::size_t>(index)).state;
    return settings.validated > 0 ? state.bestValidated : state.bestEver;
}

Evolution::Search& Evolution::nextSearch() {
    Search* next = nullptr;
    for (Search& search : searches) {
        if (!search.state.going) continue;
        if (!next || search.state.workSeconds < next->state.workSeconds) next = &search;
    }
    return *next;
}

void Evolution::endRoundIfDue(Generation& out) {
    std::vector<int> going;
    for (std::size_t i = 0; i < searches.size(); ++i) {
        if (searches[i].state.going) going.push_back(static_cast<int>(i));
    }
    if (going.size() <= 1) return;
    // Rounds so far, from how many searches are left: each keeps half,
    // rounded up.
    int round = 0;
    for (std::size_t left = searches.size(); left > going.size(); left = (left + 1) / 2) ++round;
    const double roundEnd = settings.searchRoundHours * 3600 * (std::ldexp(1.0, round + 1) - 1);
    for (const int i : going) {
        if (searches[static_cast<std::size_t>(i)].state.workSeconds < roundEnd) return;
    }
    // The better champions first; a tie goes to the search listed first.
    std::stable_sort(going.begin(), going.end(),
                     [this](int a, int b) { return searchScore(a) > searchScore(b); });
    const std::size_t kept = (going.size() + 1) / 2;
    out.goingOn.assign(going.begin(), going.begin() + static_cast<std::ptrdiff_t>(kept));
    out.stopped.assign(going.begin() + static_cast<std::ptrdiff_t>(kept), going.end());
    for (const int i : out.stopped) searches[static_cast<std::size_t>(i)].state.going = false;
}

Evolution::Generation Evolution::runGeneration(JobRunner& runner, double elapsedBefore) {
    Search& search = nextSearch();
    SearchCheckpoint& own = search.state;
    const Optimizer::Candidates& asked = search.optimizer->ask();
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
    training.seconds = trainingSeconds(settings.training, own.walkedGenerations.value_or(0),
                                       settings.episode.seconds);
    const TrainingPerturbations ranges =
        rampedRanges(settings.training, training.seconds, settings.episode.seconds);
    // A fall is charged as the pushes grow: on the first short days a step
    // that falls must still pay.
    training.fallPrice *= rampShare(settings.training, training.seconds, settings.episode.seconds);
    const int uprightToWalk = uprightToLengthen(settings.training, settings.starts);
    for (const auto& weights : rounded) {
        for (int k = 0; k < settings.starts; ++k) {
            EpisodeJob job{training, StartKey{search.settings.seed, own.generation, k}, weights};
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
            out.workSeconds += result.seconds;
        }
        // Up to the end of enough starts, stepping at least once a second
        // on each: a stander that never falls does not lengthen the day.
        walked = walked || (upright >= uprightToWalk && lifts >= uprightToWalk * training.seconds);
    }
    if (own.walkedGenerations && walked) ++*own.walkedGenerations;
    r.trainingSeconds = training.seconds;
    search.optimizer->tell(scored, fitness);

    const std::size_t best = std::max_element(fitness.begin(), fitness.end()) - fitness.begin();
    progress.evaluations += static_cast<long long>(jobs.size());
    own.bestEver = std::max(own.bestEver, fitness[best]);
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
    if (settings.validated > 0) validate(runner, search, rounded, fitness, out);
    r.generation = progress.generation;
    r.evaluations = progress.evaluations;
    r.wallSeconds = elapsedBefore;
    r.best = fitness[best];
    r.bestMinimum = minimum[best];
    r.worst = *std::min_element(fitness.begin(), fitness.end());
    r.mean = 0;
    for (double f : fitness) r.mean += f / fitness.size();
    r.median = median(fitness);
    r.stepSize = search.optimizer->stepSize();
    r.bestEver = progress.bestEver;
    r.populationSize = static_cast<int>(fitness.size());
    r.restarts = search.optimizer->restarts();
    out.bestWeights = rounded[best];
    own.workSeconds += out.workSeconds;
    progress.workSeconds += out.workSeconds;
    r.search = static_cast<int>(&search - searches.data());
    r.searchChampion = settings.validated > 0 ? own.bestValidated : own.bestEver;
    r.workHours = progress.workSeconds / 3600;
    ++own.generation;
    ++progress.generation;
    endRoundIfDue(out);
    return out;
}

void Evolution::validate(JobRunner& runner, Search& search,
                         const std::vector<std::vector<float>>& candidates,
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
    const std::vector<double> validated = validationMeans(runner, chosen, 0, starts, out);
    const std::size_t best =
        std::max_element(validated.begin(), validated.end()) - validated.begin();

    // Each search confirms what beats its own champion, so that the rounds'
    // ends compare champions scored alike; the run's champion is the best
    // of theirs. With one search the two are the same.
    double score = validated[best];
    const int more = settings.confirmationStarts;
    if (more > 0 && score >= search.state.bestValidated) {
        const double confirmed = validationMeans(runner, {chosen[best]}, starts, more, out)[0];
        score = (score * starts + confirmed * more) / (starts + more);
    }
    if (score >= search.state.bestValidated) search.state.bestValidated = score;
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
    int count, Generation& out) {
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
            out.engineMessages.add(result);
            out.workSeconds += result.seconds;
        }
    }
    return means;
}

}  // namespace gaitlab

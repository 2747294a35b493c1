#include "evolve/evolution.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <stdexcept>

#include "episode/bodies.h"
#include "optim/cmaes_state_file.h"
#include "evolve/episode_job.h"
#include "io/hex_text.h"

namespace gaitlab {

namespace {

constexpr const char* kCheckpointTag = "gaitevolve-checkpoint";
constexpr int kCheckpointVersion = 1;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t n = values.size();
    return n % 2 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

}  // namespace

NetDefinition evolvedNetwork(const RunSettings& settings) {
    const EpisodeSettings& e = settings.episode;
    return evolutionBody(e.body, e.control, e.net, e.sensing).program.network;
}

OptimizerSettings optimizerSettings(const RunSettings& settings) {
    OptimizerSettings o;
    o.algorithm = settings.algorithm;
    o.network = evolvedNetwork(settings);
    o.populationSize = settings.populationSize;
    o.initialSigma = settings.initialSigma;
    o.initialMean = settings.initialMean;
    o.seed = settings.seed;
    return o;
}

std::string checkpointText(const Checkpoint& c) {
    std::ostringstream out;
    out << kCheckpointTag << ' ' << kCheckpointVersion << '\n'
        << c.settingsDigest << '\n'
        << c.generation << ' ' << c.evaluations << ' ' << hexText(c.wallSeconds) << ' '
        << hexText(c.bestEver) << '\n'
        << c.bestEverWeights.size();
    for (float w : c.bestEverWeights) out << ' ' << hexText(w);
    out << '\n' << c.optimizerState.size() << '\n' << c.optimizerState;
    const std::string body = out.str();
    char sum[32];
    std::snprintf(sum, sizeof sum, "%016llx", static_cast<unsigned long long>(fnv1a64(body)));
    return body + "checksum " + sum + "\n";
}

Checkpoint parseCheckpoint(const std::string& text) {
    const std::size_t end = text.rfind("checksum ");
    if (end == std::string::npos) throw std::invalid_argument("checkpoint is truncated");
    unsigned long long sum = 0;
    if (std::sscanf(text.c_str() + end, "checksum %llx", &sum) != 1 ||
        sum != fnv1a64(std::string_view(text).substr(0, end))) {
        throw std::invalid_argument("checkpoint is damaged (checksum mismatch)");
    }
    std::istringstream in(text.substr(0, end));
    std::string tag, wall, best;
    int version = 0;
    Checkpoint c;
    std::size_t count = 0;
    in >> tag >> version >> c.settingsDigest >> c.generation >> c.evaluations >> wall >> best >>
        count;
    if (!in || tag != kCheckpointTag || version != kCheckpointVersion || count > (1u << 20)) {
        throw std::invalid_argument("not a checkpoint of this version");
    }
    c.wallSeconds = parseHexText(wall, "checkpoint");
    c.bestEver = parseHexText(best, "checkpoint");
    c.bestEverWeights.resize(count);
    for (float& w : c.bestEverWeights) {
        std::string token;
        in >> token;
        w = static_cast<float>(parseHexText(token, "checkpoint"));
    }
    std::size_t stateLength = 0;
    in >> stateLength;
    in.get();  // the newline before the state
    c.optimizerState.resize(stateLength);
    if (!in.read(c.optimizerState.data(), static_cast<std::streamsize>(stateLength))) {
        throw std::invalid_argument("checkpoint's optimiser state is truncated");
    }
    return c;
}

Evolution::Evolution(const RunSettings& s, Checkpoint checkpoint)
    : settings(s), progress(std::move(checkpoint)) {
    optimizer = progress.optimizerState.empty()
                    ? makeOptimizer(optimizerSettings(settings))
                    : restoreOptimizer(optimizerSettings(settings), progress.optimizerState);
    if (progress.bestEverWeights.empty()) {
        progress.bestEver = -std::numeric_limits<double>::infinity();
    }
}

Checkpoint Evolution::checkpoint() const {
    Checkpoint c = progress;
    c.optimizerState = optimizer->stateText();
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
    for (const auto& weights : rounded) {
        for (int k = 0; k < settings.starts; ++k) {
            jobs.push_back(encodeJob(EpisodeJob{
                settings.episode, StartKey{settings.seed, progress.generation, k}, weights}));
        }
    }
    const std::vector<std::string> results = runner.run(jobs);

    Generation out;
    GenerationRecord& r = out.record;
    std::vector<double> fitness(rounded.size(), 0.0), minimum(rounded.size());
    for (std::size_t c = 0; c < rounded.size(); ++c) {
        minimum[c] = std::numeric_limits<double>::infinity();
        for (int k = 0; k < settings.starts; ++k) {
            const EpisodeResult result = decodeResult(results[c * settings.starts + k]);
            fitness[c] += result.fitness / settings.starts;
            minimum[c] = std::min(minimum[c], result.fitness);
            r.fell += result.outcome == Outcome::Fell;
            r.flew += result.outcome == Outcome::Flew;
            r.skated += result.outcome == Outcome::Skated;
            r.invalid += result.outcome == Outcome::Invalid;
        }
    }
    optimizer->tell(scored, fitness);

    const std::size_t best = std::max_element(fitness.begin(), fitness.end()) - fitness.begin();
    progress.evaluations += static_cast<long long>(jobs.size());
    // A later generation's best that ties the best ever replaces it: a capped
    // score (stand's 20 s) is otherwise kept by the first candidate to reach it
    // on its generation's starts, often a lucky draw (see
    // docs/evolution-results.md).
    if (fitness[best] >= progress.bestEver) {
        progress.bestEver = fitness[best];
        progress.bestEverWeights = rounded[best];
        out.newBestEver = true;
    }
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

}  // namespace gaitlab

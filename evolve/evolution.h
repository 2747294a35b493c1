#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "episode/episode.h"
#include "runner/job_runner.h"
#include "optim/optimizer.h"

namespace gaitlab {

// Everything that decides a run's results (how many workers score it does not).
struct RunSettings {
    Algorithm algorithm = Algorithm::Cmaes;
    EpisodeSettings episode;
    int starts = 5;          // episodes per candidate, aggregated by the mean
    int populationSize = 0;  // 0: the algorithm's default
    double initialSigma = 0.3;
    std::string initFile;  // where the initial network came from, if anywhere
    std::vector<double> initialMean;
    std::uint64_t seed = 1;
};

OptimizerSettings optimizerSettings(const RunSettings& settings);
NetDefinition evolvedNetwork(const RunSettings& settings);

// One line of generations.csv.
struct GenerationRecord {
    long long generation = 0;   // counted from 0
    long long evaluations = 0;  // episodes so far, this generation's included
    double wallSeconds = 0;     // since the run began, across resumes
    double best = 0, mean = 0, median = 0, worst = 0;  // candidates' mean fitness
    double bestMinimum = 0;                            // the best candidate's worst start
    double stepSize = 0;
    double bestEver = 0;
    int fell = 0, flew = 0, skated = 0, invalid = 0;  // episodes of this generation
    int populationSize = 0;
    int restarts = 0;
};

// Where a run stands between generations: enough, with the run's settings,
// to continue it exactly.
struct Checkpoint {
    std::uint64_t settingsDigest = 0;  // of the settings the run was started with
    long long generation = 0;          // the next generation to run
    long long evaluations = 0;
    double wallSeconds = 0;
    double bestEver = 0;
    std::vector<float> bestEverWeights;  // empty until a generation has run
    std::string optimizerState;          // Optimizer::stateRecord(); empty before the first
};

// The checkpoint file: a framed record (io/record.h).
std::string checkpointRecord(const Checkpoint& checkpoint);
// Throws RecordError (a std::invalid_argument, one line starting with
// `what`) for bytes that are damaged, truncated, of an earlier format or not
// a checkpoint at all.
Checkpoint parseCheckpoint(std::string_view bytes, std::string_view what = "checkpoint");

// The generation loop: ask the optimiser, score every candidate on the
// generation's starts through a job runner, tell the optimiser.
class Evolution {
  public:
    Evolution(const RunSettings& settings, Checkpoint checkpoint);

    struct Generation {
        GenerationRecord record;
        std::vector<float> bestWeights;  // this generation's best, as scored
        bool newBestEver = false;
    };
    // `elapsedBefore` is the wall time spent before this generation began.
    Generation runGeneration(JobRunner& runner, double elapsedBefore);

    Checkpoint checkpoint() const;
    const RunSettings& getSettings() const { return settings; }

  private:
    RunSettings settings;
    std::unique_ptr<Optimizer> optimizer;
    Checkpoint progress;
};

}  // namespace gaitlab

#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "brain/network_shape.h"
#include "episode/episode.h"
#include "evolve/training_perturbation.h"
#include "optim/optimizer.h"
#include "runner/job_runner.h"

namespace gaitlab {

// The ranges of a run's settings, as options and run.json give them.
inline constexpr int kMostStarts = 1000;
inline constexpr int kSmallestPopulation = 2;
inline constexpr int kLargestPopulation = 1 << 20;
inline constexpr double kSmallestSigma = 1e-6;
inline constexpr double kLargestSigma = 100;
// How long a run or a resume may be asked to go on.
inline constexpr long long kMostGenerations = 1000000000;
inline constexpr double kFewestMinutes = 0.001;
inline constexpr double kMostMinutes = 10000000;
// Candidates re-scored on the validation starts each generation, and how
// many starts: a new run's defaults, and the most options and run.json give.
inline constexpr int kDefaultValidated = 2;
inline constexpr int kDefaultValidationStarts = 10;
inline constexpr int kMostValidated = 1000;
// More validation starts for a candidate that validates as well as the
// champion: a new run's default, and the most options and run.json give.
inline constexpr int kDefaultConfirmationStarts = 40;
inline constexpr int kMostConfirmationStarts = 100000;
// Searches side by side, and the simulated hours of episodes each search is
// given before the first cut: a new run's defaults, and the most options
// and run.json give.
inline constexpr int kMostSearches = 64;
inline constexpr double kDefaultSearchRoundHours = 50;
inline constexpr double kMostSearchRoundHours = 1e7;

// What the validation starts are: the plain task, or the task under the
// training perturbations, each start drawing its own as a training start does.
enum class Validation { Plain, Perturbed, Sturdy };
inline constexpr auto kValidationNames = nameTable<Validation>(
    "validation",
    {{Validation::Plain, "plain", "the starts as they are"},
     {Validation::Perturbed, "perturbed",
      "(tentative) each start under perturbations drawn from the training ranges"},
     {Validation::Sturdy, "sturdy",
      "the starts in turn plain, pushed sideways by 2 units/s to the left and to the right, "
      "and on slopes of 3 degrees up and down, as the robustness suite tests them"}});

// Everything that decides a run's results (how many workers score it does not).
struct RunSettings {
    Algorithm algorithm = Algorithm::Cmaes;
    EpisodeSettings episode;
    int starts = 5;          // episodes per candidate (1 to kMostStarts), aggregated by the mean
    int populationSize = 0;  // 0: the algorithm's default; else kSmallestPopulation and up
    double initialSigma = 0.3;
    std::string initFile;  // where the initial network came from, if anywhere
    std::vector<double> initialMean;
    std::uint64_t seed = 1;
    TrainingPerturbations training;  // none: the training episodes as they are
    // The best `validated` candidates by training score are scored again on
    // `validationStarts` starts no training episode sees, and the champion
    // is the best of those; 0: the champion is the best training score.
    int validated = 0;
    int validationStarts = kDefaultValidationStarts;
    // A candidate whose validated mean reaches the champion's score is
    // scored on the next `confirmationStarts` validation starts as well, and
    // the champion is the best mean over all of them. The best of thousands
    // of means over a few starts is mostly the luckiest; 0: the champion is
    // the best over `validationStarts`.
    int confirmationStarts = 0;
    // Plain: the champion is the best at what the run is for on flat,
    // unpushed ground. Perturbed: the best under what training throws at
    // it, so that a gait fast on the flat but felled by every other push
    // is not kept over a sturdier one. Sturdy: the best at what a walker
    // that stays up is judged on; training's draws are mostly gentler than
    // the pushes and slopes it must take
    // (docs/journal/2027-01-03-pushes-from-the-top.md).
    Validation validation = Validation::Plain;
    // CMA-ES's IPOP restarts. A restart costs a short run hundreds of
    // generations, but the walker's runs are worse without: under scores
    // that change every generation, one search's step size shrinks until
    // it freezes (docs/journal/2027-01-03-eight-starts.md).
    bool restarts = true;
    // Searches side by side, each from a seed of its own and on training
    // starts of its own, judged on the same validation starts. Whenever
    // every search still going has had its round's simulated hours (the
    // first round `searchRoundHours`, each later one twice the one before),
    // the better half by their champions' scores goes on and the rest stop:
    // successive halving, so that what a run finds depends less on how one
    // seed's search happens to go. The next generation is always the
    // search's that has had the least. 1: one search, the run's seed's.
    int searches = 1;
    double searchRoundHours = kDefaultSearchRoundHours;
};

// The seed search `index` of a run of several draws from: the run's own for
// the first, so that a run of one search is the run it always was.
std::uint64_t searchSeed(std::uint64_t runSeed, int index);

OptimizerSettings optimizerSettings(const RunSettings& settings);
NetDefinition evolvedNetwork(const RunSettings& settings);

// One line of generations.csv.
struct GenerationRecord {
    long long generation = 0;   // counted from 0
    long long evaluations = 0;  // episodes so far, this generation's included (validation too)
    double wallSeconds = 0;     // since the run began, across resumes
    double best = 0, mean = 0, median = 0, worst = 0;  // candidates' mean fitness
    double bestMinimum = 0;                            // the best candidate's worst start
    double stepSize = 0;
    double bestEver = 0;
    int fell = 0, flew = 0, skated = 0, invalid = 0;  // training episodes of this generation
    int populationSize = 0;
    int restarts = 0;
    // With validation: the best validated mean of this generation's
    // candidates, and the champion's score (with confirmation, its mean over
    // the validation and confirmation starts).
    double validated = 0;
    double validatedBestEver = 0;
    double trainingSeconds = 0;  // how long this generation's training episodes were
    // A run of several searches: whose generation this was, that search's
    // champion score, and the simulated hours the run's episodes have taken
    // so far, every search's.
    int search = 0;
    double searchChampion = 0;
    double workHours = 0;
};

// One search of a run of several, between generations.
struct SearchCheckpoint {
    bool going = true;         // not yet stopped at a round's end
    long long generation = 0;  // its own generations so far
    double workSeconds = 0;    // simulated seconds of its episodes so far
    double bestEver = 0;       // its best training score; lowest() before any
    double bestValidated = 0;  // its champion's score; lowest() before any
    std::optional<long long> walkedGenerations;
    std::string optimizerState;  // empty for a search that has stopped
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
    // The champion of a validating run: its validated mean and network,
    // empty until a generation has validated.
    double bestValidated = 0;
    std::vector<float> bestValidatedWeights;
    // A run whose training episodes lengthen (--train-seconds): how many
    // generations have walked the length of their day so far, each of which
    // lengthened the next. Unset for every other run, whose checkpoint keeps
    // the format it had before.
    std::optional<long long> walkedGenerations;
    std::string optimizerState;  // Optimizer::stateRecord(); empty before the first
    // How much of generations.csv this checkpoint vouches for: its first
    // generationsBytes bytes (the header and the rows of every generation
    // before `generation`), whose CRC-32 is generationsChecksum. Set by the
    // run directory as it writes the checkpoint.
    std::uint64_t generationsBytes = 0;
    std::uint32_t generationsChecksum = 0;
    // A run of several searches: the simulated seconds of every episode so
    // far, and each search's state (whose optimiser state and walked
    // generations the fields above then leave empty). A run of one search
    // writes neither, and keeps the format it had before.
    double workSeconds = 0;
    std::vector<SearchCheckpoint> searches;
};

// The checkpoint file: a framed record (io/record.h). Version 3 added the
// generations.csv it vouches for, 4 the validated champion, 5 the walked
// generations of a run whose training episodes lengthen (only such a run
// writes it), 6 the searches of a run of several (only such a run writes
// it); version 3 is still read, as a run without validation.
inline constexpr std::uint32_t kCheckpointVersion = 6;
inline constexpr std::uint32_t kWalkedCheckpointVersion = 5;
inline constexpr std::uint32_t kValidatedCheckpointVersion = 4;
inline constexpr std::uint32_t kOldestCheckpointVersion = 3;
std::string checkpointRecord(const Checkpoint& checkpoint);
// Throws RecordError (a std::invalid_argument, one line starting with
// `what`) for bytes that are damaged, truncated, of an earlier format or not
// a checkpoint at all. With `weights` (the run's network's), a best network
// of any other length is refused before anything is allocated for it.
Checkpoint parseCheckpoint(std::string_view bytes, std::string_view what = "checkpoint",
                           std::optional<long long> weights = std::nullopt);
// The largest checkpoint a run of `settings` can write: its optimiser's
// state at the largest population IPOP reaches, with room to spare. A file
// beyond it is refused before it is read.
std::size_t checkpointByteLimit(const RunSettings& settings);
// About how much memory the process that runs the optimiser holds while one
// generation of `population` candidates (0: the run's first) is scored:
// every episode job of the batch at once, each carrying the body's text
// and the candidate's weights, the optimiser's candidates, and CMA-ES's
// matrices. Measured on the walker, the sound body and wider networks
// (docs/robustness.md); workers hold one job at a time.
std::uint64_t generationMemory(const RunSettings& settings, long long population = 0);
// The first generation's population: the run's, or its algorithm's default.
long long firstPopulation(const RunSettings& settings);

// The generation loop: ask the optimiser, score every candidate on the
// generation's starts through a job runner, tell the optimiser.
class Evolution {
  public:
    Evolution(const RunSettings& settings, Checkpoint checkpoint);

    struct Generation {
        GenerationRecord record;
        std::vector<float> bestWeights;  // this generation's best training score, as scored
        bool newBestEver = false;
        // What champion.net becomes when this generation changes it: the
        // best training score ever, or with validation the best validated.
        bool newChampion = false;
        std::vector<float> championWeights;
        double championScore = 0;
        // Every episode the generation scored (training, validation and
        // confirmation), and those of them the engine's messages made invalid.
        EngineMessageTally engineMessages;
        double workSeconds = 0;  // simulated seconds of those episodes
        // A run of several searches whose round ended with this generation:
        // the searches that go on and those that stop, best first.
        std::vector<int> goingOn, stopped;
    };
    // `elapsedBefore` is the wall time spent before this generation began.
    // Training episodes are one batch of the runner's, validation episodes
    // a second one (which candidates to validate is known only once the
    // first is scored), confirmation episodes a third.
    Generation runGeneration(JobRunner& runner, double elapsedBefore);

    Checkpoint checkpoint() const;
    const RunSettings& getSettings() const { return settings; }
    // A search's champion score, by which the rounds' ends rank them: the
    // best validated, or without validation the best training score.
    double searchScore(int index) const;

  private:
    struct Search {
        RunSettings settings;  // the run's, with the search's own seed
        std::unique_ptr<Optimizer> optimizer;
        SearchCheckpoint state;
    };
    // The search going on that has had the fewest simulated seconds.
    Search& nextSearch();
    // Stops the worse half when every search going on has had its round.
    void endRoundIfDue(Generation& out);

    // Scores the best candidates by training score on the validation starts
    // and keeps the best validated so far.
    void validate(JobRunner& runner, Search& search,
                  const std::vector<std::vector<float>>& candidates,
                  const std::vector<double>& fitness, Generation& out);
    // Mean fitness on validation starts first .. first + count - 1, one
    // batch of the runner's for every candidate.
    std::vector<double> validationMeans(JobRunner& runner,
                                        const std::vector<const std::vector<float>*>& candidates,
                                        int first, int count, Generation& out);

    RunSettings settings;
    std::vector<Search> searches;
    Checkpoint progress;
};

}  // namespace gaitlab

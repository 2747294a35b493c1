#include <cstring>
#include <stdexcept>
#include <string>
#include <vector>

#include "evolve/episode_job.h"
#include "evolve/evolution.h"
#include "io/checksum.h"
#include "io/record.h"
#include "targets.h"

namespace gaitlab::fuzz {

namespace {

// The run every checkpoint here belongs to: the sound body's 85 weights.
RunSettings runOf(Algorithm algorithm) {
    RunSettings settings;
    settings.algorithm = algorithm;
    settings.episode.body = chooseBody("sound");
    settings.episode.seconds = 0.5;
    settings.starts = 1;
    settings.populationSize = algorithm == Algorithm::Genetic ? 6 : 0;
    return settings;
}

// Scores without episodes: a fitness from the job's weights, so that the
// optimisers move.
class HashedScores : public JobRunner {
  public:
    std::vector<std::string> run(const std::vector<std::string>& jobs) override {
        std::vector<std::string> results;
        for (const std::string& job : jobs) {
            double sum = 0;
            for (float w : decodeJob(job).weights) sum += w * w;
            EpisodeResult result;
            result.fitness = -sum;
            results.push_back(encodeResult(result));
        }
        return results;
    }
    int workerCount() const override { return 1; }
};

// The bytes with their last four made the checksum of the rest: a mutation
// that never gets past the checksum tries nothing behind it.
std::string resealed(std::string_view bytes) {
    std::string out(bytes);
    if (out.size() < kRecordChecksumSize) return out;
    const std::uint32_t sum =
        crc32(std::string_view(out).substr(0, out.size() - kRecordChecksumSize));
    std::memcpy(out.data() + out.size() - kRecordChecksumSize, &sum, sizeof sum);
    return out;
}

void readAsResumeDoes(std::string_view bytes) {
    for (Algorithm algorithm : {Algorithm::Cmaes, Algorithm::Genetic}) {
        const RunSettings settings = runOf(algorithm);
        if (bytes.size() > checkpointByteLimit(settings)) return;
        try {
            const Checkpoint read =
                parseCheckpoint(bytes, "checkpoint", evolvedNetwork(settings).shape.weightCount());
            // As resume goes on from it: the optimiser's state restored.
            const Evolution evolution(settings, read);
            (void)evolution.checkpoint();
        } catch (const std::invalid_argument&) {
            // Refused in one line: RecordError, or a state no run could be in.
        }
    }
}

}  // namespace

int checkpoint(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    readAsResumeDoes(bytes);
    readAsResumeDoes(resealed(bytes));
    return 0;
}

std::vector<std::string> checkpointSeeds() {
    std::vector<std::string> seeds;
    for (Algorithm algorithm : {Algorithm::Cmaes, Algorithm::Genetic}) {
        Evolution evolution(runOf(algorithm), Checkpoint{});
        HashedScores scores;
        for (int generation = 0; generation <= 3; ++generation) {
            Checkpoint checkpoint = evolution.checkpoint();
            checkpoint.generationsBytes = 200 + 100 * generation;
            seeds.push_back(checkpointRecord(checkpoint));
            evolution.runGeneration(scores, 0);
        }
    }
    return seeds;
}

}  // namespace gaitlab::fuzz

// The generation loop and its checkpoint: how many processes score a
// generation must not change a bit of it, and a checkpoint must bring a run
// back exactly where it stopped.

#include "evolve/evolution.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

#include "evolve/episode_job.h"
#include "runner/serial_runner.h"
#include "runner/worker_pool.h"

namespace gaitlab {
namespace {

std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::vector<std::uint32_t> bitsOf(const std::vector<float>& values) {
    std::vector<std::uint32_t> bits(values.size());
    for (std::size_t i = 0; i < values.size(); ++i) std::memcpy(&bits[i], &values[i], 4);
    return bits;
}

void expectSameCheckpoint(const Checkpoint& a, const Checkpoint& b) {
    EXPECT_EQ(a.settingsDigest, b.settingsDigest);
    EXPECT_EQ(a.generation, b.generation);
    EXPECT_EQ(a.evaluations, b.evaluations);
    EXPECT_EQ(bitsOf(a.wallSeconds), bitsOf(b.wallSeconds));
    EXPECT_EQ(bitsOf(a.bestEver), bitsOf(b.bestEver));
    EXPECT_EQ(bitsOf(a.bestEverWeights), bitsOf(b.bestEverWeights));
    EXPECT_EQ(a.optimizerState, b.optimizerState);
}

// Everything a generation decides; the wall time is the one field that may
// differ between two runs of it.
void expectSameRecord(const GenerationRecord& a, const GenerationRecord& b) {
    EXPECT_EQ(a.generation, b.generation);
    EXPECT_EQ(a.evaluations, b.evaluations);
    EXPECT_EQ(bitsOf(a.best), bitsOf(b.best));
    EXPECT_EQ(bitsOf(a.mean), bitsOf(b.mean));
    EXPECT_EQ(bitsOf(a.median), bitsOf(b.median));
    EXPECT_EQ(bitsOf(a.worst), bitsOf(b.worst));
    EXPECT_EQ(bitsOf(a.bestMinimum), bitsOf(b.bestMinimum));
    EXPECT_EQ(bitsOf(a.stepSize), bitsOf(b.stepSize));
    EXPECT_EQ(bitsOf(a.bestEver), bitsOf(b.bestEver));
    EXPECT_EQ(a.fell, b.fell);
    EXPECT_EQ(a.flew, b.flew);
    EXPECT_EQ(a.skated, b.skated);
    EXPECT_EQ(a.invalid, b.invalid);
    EXPECT_EQ(a.populationSize, b.populationSize);
    EXPECT_EQ(a.restarts, b.restarts);
}

RunSettings tinyRun(Algorithm algorithm) {
    RunSettings settings;
    settings.algorithm = algorithm;
    settings.episode.seconds = 0.5;
    settings.starts = 2;
    settings.populationSize = 4;
    settings.seed = 3;
    return settings;
}

Checkpoint sampleCheckpoint() {
    Checkpoint c;
    c.settingsDigest = 0xfedcba9876543210ull;
    c.generation = 12345678901LL;
    c.evaluations = 98765432109LL;
    c.wallSeconds = 0.1;
    c.bestEver = -1.0 / 3.0;
    c.bestEverWeights = {0.0f,
                         -0.0f,
                         0.1f,
                         -1.0f / 3.0f,
                         std::numeric_limits<float>::denorm_min(),
                         std::numeric_limits<float>::max(),
                         std::nextafter(1.0f, 2.0f)};
    // An optimiser's state is opaque here: lines, blanks, a checksum line of
    // its own and a NUL byte must all come back as they were.
    static const char kState[] = "some-state 1\n  indented\tand tabbed \nchecksum 0123\n\0end";
    c.optimizerState.assign(kState, sizeof kState - 1);
    return c;
}

TEST(Checkpoint, ReadsBackBitForBit) {
    const Checkpoint fresh = Evolution(tinyRun(Algorithm::Cmaes), Checkpoint{}).checkpoint();
    ASSERT_EQ(fresh.bestEver, -std::numeric_limits<double>::infinity());
    const struct {
        const char* why;
        Checkpoint checkpoint;
    } cases[] = {
        {"awkward values", sampleCheckpoint()},
        {"a run before its first generation", fresh},
        {"nothing at all", Checkpoint{}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const std::string text = checkpointText(c.checkpoint);
        const Checkpoint back = parseCheckpoint(text);
        expectSameCheckpoint(back, c.checkpoint);
        EXPECT_EQ(checkpointText(back), text);
    }
}

TEST(Checkpoint, DamagedOrTruncatedTextIsRefused) {
    const std::string text = checkpointText(sampleCheckpoint());
    ASSERT_EQ(text.back(), '\n');
    // Every byte but the final newline carries information.
    for (std::size_t i = 0; i + 1 < text.size(); ++i) {
        std::string damaged = text;
        damaged[i] ^= 0x01;
        EXPECT_THROW(parseCheckpoint(damaged), std::invalid_argument) << "byte " << i;
    }
    for (std::size_t length = 0; length + 1 < text.size(); ++length) {
        EXPECT_THROW(parseCheckpoint(text.substr(0, length)), std::invalid_argument)
            << "cut to " << length << " bytes";
    }
}

struct Scored {
    std::vector<Evolution::Generation> generations;
    Checkpoint checkpoint;
};

Scored runGenerations(Evolution& evolution, JobRunner& runner, int count) {
    Scored scored;
    for (int g = 0; g < count; ++g)
        scored.generations.push_back(evolution.runGeneration(runner, 0));
    scored.checkpoint = evolution.checkpoint();
    return scored;
}

void expectSameGenerations(const Scored& a, const Scored& b) {
    ASSERT_EQ(a.generations.size(), b.generations.size());
    for (std::size_t g = 0; g < a.generations.size(); ++g) {
        SCOPED_TRACE("generation " + std::to_string(g));
        expectSameRecord(a.generations[g].record, b.generations[g].record);
        EXPECT_EQ(bitsOf(a.generations[g].bestWeights), bitsOf(b.generations[g].bestWeights));
        EXPECT_EQ(a.generations[g].newBestEver, b.generations[g].newBestEver);
    }
    expectSameCheckpoint(a.checkpoint, b.checkpoint);
}

class EvolutionTest : public ::testing::TestWithParam<Algorithm> {};

TEST_P(EvolutionTest, WorkersScoreExactlyAsTheSerialRunnerDoes) {
    const RunSettings settings = tinyRun(GetParam());
    SerialRunner serial(runEpisodeJob);
    WorkerPool pool(2, runEpisodeJob);
    Evolution here(settings, Checkpoint{});
    Evolution forked(settings, Checkpoint{});
    const Scored a = runGenerations(here, serial, 2);
    const Scored b = runGenerations(forked, pool, 2);
    expectSameGenerations(a, b);
}

// A record is what its candidates scored: the best weights, replayed on the
// generation's starts, give the recorded best and best minimum again.
TEST_P(EvolutionTest, RecordsWhatTheBestCandidateScores) {
    const RunSettings settings = tinyRun(GetParam());
    SerialRunner serial(runEpisodeJob);
    Evolution evolution(settings, Checkpoint{});
    double bestEver = -std::numeric_limits<double>::infinity();
    for (long long g = 0; g < 2; ++g) {
        SCOPED_TRACE("generation " + std::to_string(g));
        const Evolution::Generation generation = evolution.runGeneration(serial, 1.5);
        const GenerationRecord& r = generation.record;
        EXPECT_EQ(r.generation, g);
        EXPECT_EQ(r.evaluations, (g + 1) * 4 * 2);
        EXPECT_EQ(r.populationSize, 4);
        EXPECT_EQ(r.wallSeconds, 1.5);
        EXPECT_LE(r.fell + r.flew + r.skated + r.invalid, 4 * 2);
        EXPECT_GE(r.best, r.median);
        EXPECT_GE(r.median, r.worst);
        EXPECT_GE(r.best, r.mean);
        EXPECT_GE(r.mean, r.worst);

        double mean = 0, minimum = std::numeric_limits<double>::infinity();
        for (int k = 0; k < settings.starts; ++k) {
            const EpisodeResult result =
                runEpisode(settings.episode, generation.bestWeights, StartKey{settings.seed, g, k});
            mean += result.fitness / settings.starts;
            minimum = std::min(minimum, result.fitness);
        }
        EXPECT_EQ(bitsOf(r.best), bitsOf(mean));
        EXPECT_EQ(bitsOf(r.bestMinimum), bitsOf(minimum));

        EXPECT_EQ(generation.newBestEver, r.best >= bestEver);
        bestEver = std::max(bestEver, r.best);
        EXPECT_EQ(r.bestEver, bestEver);
        const Checkpoint checkpoint = evolution.checkpoint();
        EXPECT_EQ(checkpoint.generation, g + 1);
        EXPECT_EQ(checkpoint.evaluations, r.evaluations);
        EXPECT_EQ(checkpoint.bestEver, bestEver);
    }
}

// Standing 0.5 s is the most a stand episode of 0.5 s scores, and every
// quiet candidate reaches it: the later of two tied bests is kept.
TEST(EvolutionChampion, ALaterBestThatTiesTheBestEverReplacesIt) {
    RunSettings settings = tinyRun(Algorithm::Cmaes);
    settings.episode.fitness = FitnessKind::Stand;
    settings.initialSigma = 0.01;
    SerialRunner serial(runEpisodeJob);
    Evolution evolution(settings, Checkpoint{});
    const Evolution::Generation first = evolution.runGeneration(serial, 0);
    const Evolution::Generation second = evolution.runGeneration(serial, 0);
    ASSERT_EQ(first.record.best, second.record.best);
    ASSERT_NE(first.bestWeights, second.bestWeights);
    EXPECT_TRUE(second.newBestEver);
    EXPECT_EQ(evolution.checkpoint().bestEverWeights, second.bestWeights);
}

TEST_P(EvolutionTest, ContinuesFromItsCheckpointTextExactly) {
    const RunSettings settings = tinyRun(GetParam());
    SerialRunner serial(runEpisodeJob);
    Evolution straight(settings, Checkpoint{});
    const Scored all = runGenerations(straight, serial, 3);

    Evolution first(settings, Checkpoint{});
    runGenerations(first, serial, 1);
    Evolution resumed(settings, parseCheckpoint(checkpointText(first.checkpoint())));
    const Scored rest = runGenerations(resumed, serial, 2);

    Scored tail;
    tail.generations.assign(all.generations.begin() + 1, all.generations.end());
    tail.checkpoint = all.checkpoint;
    expectSameGenerations(rest, tail);
}

INSTANTIATE_TEST_SUITE_P(Algorithms, EvolutionTest,
                         ::testing::Values(Algorithm::Cmaes, Algorithm::Genetic),
                         [](const auto& info) {
                             return std::string(kAlgorithmNames.name(info.param));
                         });

}  // namespace
}  // namespace gaitlab

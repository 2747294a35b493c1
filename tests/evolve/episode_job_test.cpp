// Jobs and results cross process boundaries as text; a worker must rebuild
// exactly the episode the parent meant, to the last bit of every number.

#include "evolve/episode_job.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <stdexcept>
#include <string>
#include <vector>

namespace gaitlab {
namespace {

std::uint64_t bitsOf(double value) {
    std::uint64_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

std::uint32_t bitsOf(float value) {
    std::uint32_t bits;
    std::memcpy(&bits, &value, sizeof bits);
    return bits;
}

// Values a decimal or a careless parse would not bring back unchanged.
const std::vector<float> kAwkwardWeights = {
    0.0f,
    -0.0f,
    0.1f,
    -1.0f / 3.0f,
    std::numeric_limits<float>::denorm_min(),
    -std::numeric_limits<float>::denorm_min(),
    std::numeric_limits<float>::min(),
    std::numeric_limits<float>::max(),
    -std::numeric_limits<float>::max(),
    std::nextafter(1.0f, 2.0f),
    std::numeric_limits<float>::infinity(),
};

TEST(EpisodeJob, EveryJobReadsBackExactly) {
    const StartKey keys[] = {
        {0, 0, 0},
        {std::numeric_limits<std::uint64_t>::max(), -1, 19},
        {12345, std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::min()},
    };
    const double seconds[] = {0.1, 1.0 / 3.0, 20.0, 3600.0};
    int variant = 0;
    for (Body body : {Body::Sound, Body::Lab}) {
        for (ControlMode control : {ControlMode::Torque, ControlMode::Target}) {
            for (NetKind net : {NetKind::Lab, NetKind::Bench}) {
                for (FitnessKind fitness : {FitnessKind::Walk, FitnessKind::Stand}) {
                    for (bool rigid : {false, true}) {
                        ++variant;
                        EpisodeJob job;
                        const Sensing sensing = variant % 2 ? Sensing::Balance : Sensing::Posture;
                        job.settings = EpisodeSettings{
                            body, control, net, sensing, fitness, seconds[variant % 4], rigid};
                        job.key = keys[variant % 3];
                        if (variant % 5 != 0) job.weights = kAwkwardWeights;
                        SCOPED_TRACE("variant " + std::to_string(variant));

                        const EpisodeJob back = decodeJob(encodeJob(job));
                        EXPECT_EQ(back.settings.body, body);
                        EXPECT_EQ(back.settings.control, control);
                        EXPECT_EQ(back.settings.net, net);
                        EXPECT_EQ(back.settings.sensing, sensing);
                        EXPECT_EQ(back.settings.fitness, fitness);
                        EXPECT_EQ(back.settings.rigid, rigid);
                        EXPECT_EQ(bitsOf(back.settings.seconds), bitsOf(job.settings.seconds));
                        EXPECT_EQ(back.key.runSeed, job.key.runSeed);
                        EXPECT_EQ(back.key.generation, job.key.generation);
                        EXPECT_EQ(back.key.start, job.key.start);
                        ASSERT_EQ(back.weights.size(), job.weights.size());
                        for (std::size_t i = 0; i < job.weights.size(); ++i) {
                            EXPECT_EQ(bitsOf(back.weights[i]), bitsOf(job.weights[i])) << i;
                        }
                    }
                }
            }
        }
    }
}

TEST(EpisodeJob, EveryResultReadsBackExactly) {
    const EpisodeResult results[] = {
        {0.1, Outcome::Upright, 20.0, 1.0 / 3.0, 0.0, 0},
        {-2.0 - 1e-17, Outcome::Fell, 1.0 / 60.0, -0.0, 12.345678901234567, 7},
        {std::nextafter(1.0, 2.0), Outcome::Flew, 0.5, 5e-324, 1e300, INT_MAX},
        {-0.0, Outcome::Skated, 3.0, -1e-300, 2.0 / 3.0, 1},
        {kInvalidFitness, Outcome::Invalid, 7.0 / 60.0, 0.0, 0.0, 0},
    };
    for (const EpisodeResult& r : results) {
        SCOPED_TRACE(kOutcomeNames.name(r.outcome));
        const EpisodeResult back = decodeResult(encodeResult(r));
        EXPECT_EQ(bitsOf(back.fitness), bitsOf(r.fitness));
        EXPECT_EQ(back.outcome, r.outcome);
        EXPECT_EQ(bitsOf(back.seconds), bitsOf(r.seconds));
        EXPECT_EQ(bitsOf(back.displacement), bitsOf(r.displacement));
        EXPECT_EQ(bitsOf(back.torqueCost), bitsOf(r.torqueCost));
        EXPECT_EQ(back.footLifts, r.footLifts);
    }
}

TEST(EpisodeJob, DamagedJobTextIsRefused) {
    // A sound job, for reference: body, control, net, sensing, fitness, seconds,
    // rigid; seed, generation, start; weight count and weights.
    const std::string sound = "episode-job-2 0 1 0 1 0 0x1p-1 0\n7 3 2\n2 0x1p-1 -0x1p+0\n";
    ASSERT_NO_THROW(decodeJob(sound));
    const struct {
        const char* why;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"blank", " \n"},
        {"another tag", "episode-job-1 0 1 0 0 0x1p-1 0\n7 3 2\n2 0x1p-1 -0x1p+0\n"},
        {"a result", "episode-result-1 0x1p+0 0 0x1p+0 0x0p+0 0x0p+0 0\n"},
        {"body 2", "episode-job-2 2 1 0 1 0 0x1p-1 0\n7 3 2\n2 0x1p-1 -0x1p+0\n"},
        {"body -1", "episode-job-2 -1 1 0 1 0 0x1p-1 0\n7 3 2\n2 0x1p-1 -0x1p+0\n"},
        {"control 2", "episode-job-2 0 2 0 1 0 0x1p-1 0\n7 3 2\n2 0x1p-1 -0x1p+0\n"},
        {"net 2", "episode-job-2 0 1 2 1 0 0x1p-1 0\n7 3 2\n2 0x1p-1 -0x1p+0\n"},
        {"sensing 2", "episode-job-2 0 1 0 2 0 0x1p-1 0\n7 3 2\n2 0x1p-1 -0x1p+0\n"},
        {"fitness 2", "episode-job-2 0 1 0 1 2 0x1p-1 0\n7 3 2\n2 0x1p-1 -0x1p+0\n"},
        {"body not a number", "episode-job-2 x 1 0 1 0 0x1p-1 0\n7 3 2\n2 0x1p-1 -0x1p+0\n"},
        {"seconds with a tail", "episode-job-2 0 1 0 1 0 0x1p-1s 0\n7 3 2\n2 0x1p-1 -0x1p+0\n"},
        {"seconds not a number", "episode-job-2 0 1 0 1 0 half 0\n7 3 2\n2 0x1p-1 -0x1p+0\n"},
        {"rigid 2", "episode-job-2 0 1 0 1 0 0x1p-1 2\n7 3 2\n2 0x1p-1 -0x1p+0\n"},
        {"seed not a number", "episode-job-2 0 1 0 1 0 0x1p-1 0\nseven 3 2\n2 0x1p-1 -0x1p+0\n"},
        {"no start", "episode-job-2 0 1 0 1 0 0x1p-1 0\n7 3\n"},
        {"no weight count", "episode-job-2 0 1 0 1 0 0x1p-1 0\n7 3 2\n"},
        {"a weight short", "episode-job-2 0 1 0 1 0 0x1p-1 0\n7 3 2\n3 0x1p-1 -0x1p+0\n"},
        {"a weight with a tail", "episode-job-2 0 1 0 1 0 0x1p-1 0\n7 3 2\n2 0x1p-1 -0x1p+0z\n"},
        {"a weight not a number", "episode-job-2 0 1 0 1 0 0x1p-1 0\n7 3 2\n2 0x1p-1 w\n"},
        {"a weight count no network has", "episode-job-2 0 1 0 1 0 0x1p-1 0\n7 3 2\n1048577\n"},
        {"a negative weight count", "episode-job-2 0 1 0 1 0 0x1p-1 0\n7 3 2\n-1\n"},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(decodeJob(c.text), std::invalid_argument) << c.why;
    }
}

TEST(EpisodeJob, DamagedResultTextIsRefused) {
    const std::string sound = "episode-result-1 0x1p+0 1 0x1p+0 0x0p+0 0x0p+0 3\n";
    ASSERT_NO_THROW(decodeResult(sound));
    const struct {
        const char* why;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"a job", "episode-job-2 0 1 0 1 0 0x1p-1 0\n7 3 2\n0\n"},
        {"outcome 5", "episode-result-1 0x1p+0 5 0x1p+0 0x0p+0 0x0p+0 3\n"},
        {"outcome -1", "episode-result-1 0x1p+0 -1 0x1p+0 0x0p+0 0x0p+0 3\n"},
        {"fitness with a tail", "episode-result-1 0x1p+0x 1 0x1p+0 0x0p+0 0x0p+0 3\n"},
        {"no foot lifts", "episode-result-1 0x1p+0 1 0x1p+0 0x0p+0 0x0p+0\n"},
        {"cut short", "episode-result-1 0x1p+0 1\n"},
    };
    for (const auto& c : cases) {
        EXPECT_THROW(decodeResult(c.text), std::invalid_argument) << c.why;
    }
}

}  // namespace
}  // namespace gaitlab

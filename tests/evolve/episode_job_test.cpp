// Jobs and results cross process boundaries as text; a worker must rebuild
// exactly the episode the parent meant, to the last bit of every number.

#include "evolve/episode_job.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "humanoid/body_library.h"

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
    for (const char* body : {"sound", "lab"}) {
        for (std::optional<ControlMode> control :
             {std::optional<ControlMode>(), std::optional(ControlMode::Torque),
              std::optional(ControlMode::Target)}) {
            for (NetKind net : {NetKind::Lab, NetKind::Bench}) {
                for (FitnessKind fitness : {FitnessKind::Walk, FitnessKind::Stand}) {
                    for (bool rigid : {false, true}) {
                        ++variant;
                        EpisodeJob job;
                        const std::string sense = variant % 3 == 0   ? ""
                                                  : variant % 3 == 1 ? "balance"
                                                                     : "posture";
                        const std::vector<int> hidden =
                            variant % 4 == 0 ? std::vector<int>{} : std::vector<int>{16, variant};
                        job.settings = EpisodeSettings{
                            chooseBody(body),     control, sense, net, hidden, fitness,
                            seconds[variant % 4], rigid};
                        job.key = keys[variant % 3];
                        if (variant % 5 != 0) job.weights = kAwkwardWeights;
                        SCOPED_TRACE("variant " + std::to_string(variant));

                        const EpisodeJob back = decodeJob(encodeJob(job));
                        EXPECT_EQ(back.settings.body.definition->canonical,
                                  job.settings.body.definition->canonical);
                        EXPECT_EQ(back.settings.control, control);
                        EXPECT_EQ(back.settings.net, net);
                        EXPECT_EQ(back.settings.sense, sense);
                        EXPECT_EQ(back.settings.hidden, hidden);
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
        SCOPED_TRACE(outcomeName(r.outcome));
        const EpisodeResult back = decodeResult(encodeResult(r));
        EXPECT_EQ(bitsOf(back.fitness), bitsOf(r.fitness));
        EXPECT_EQ(back.outcome, r.outcome);
        EXPECT_EQ(bitsOf(back.seconds), bitsOf(r.seconds));
        EXPECT_EQ(bitsOf(back.displacement), bitsOf(r.displacement));
        EXPECT_EQ(bitsOf(back.torqueCost), bitsOf(r.torqueCost));
        EXPECT_EQ(back.footLifts, r.footLifts);
    }
}

// A job's text from its parts: control, net, fitness, seconds, rigid; seed,
// generation, start; hidden layers; weights; sense set; body.
struct JobParts {
    std::string head = "0 1 0 0x1p-1 0";
    std::string key = "7 3 2";
    std::string hidden = "0";
    std::string weights = "2 0x1p-1 -0x1p+0";
    std::string sense = "7:balance";
    std::string body = lengthAndText(builtInBody("sound")->canonical);

    static std::string lengthAndText(const std::string& text) {
        return std::to_string(text.size()) + ":" + text;
    }
    std::string text(const std::string& tag = "episode-job-3") const {
        return tag + " " + head + "\n" + key + "\n" + hidden + "\n" + weights + "\n" + sense +
               "\n" + body + "\n";
    }
};

TEST(EpisodeJob, DamagedJobTextIsRefused) {
    ASSERT_NO_THROW(decodeJob(JobParts{}.text()));
    const auto with = [](auto change) {
        JobParts parts;
        change(parts);
        return parts.text();
    };
    const struct {
        const char* why;
        std::string text;
    } cases[] = {
        {"empty", ""},
        {"blank", " \n"},
        {"another tag", JobParts{}.text("episode-job-2")},
        {"a result", "episode-result-1 0x1p+0 0 0x1p+0 0x0p+0 0x0p+0 0\n"},
        {"control 2", with([](JobParts& p) { p.head = "2 1 0 0x1p-1 0"; })},
        {"control -2", with([](JobParts& p) { p.head = "-2 1 0 0x1p-1 0"; })},
        {"net 2", with([](JobParts& p) { p.head = "0 2 0 0x1p-1 0"; })},
        {"fitness 2", with([](JobParts& p) { p.head = "0 1 2 0x1p-1 0"; })},
        {"control not a number", with([](JobParts& p) { p.head = "x 1 0 0x1p-1 0"; })},
        {"seconds with a tail", with([](JobParts& p) { p.head = "0 1 0 0x1p-1s 0"; })},
        {"seconds not a number", with([](JobParts& p) { p.head = "0 1 0 half 0"; })},
        {"rigid 2", with([](JobParts& p) { p.head = "0 1 0 0x1p-1 2"; })},
        {"seed not a number", with([](JobParts& p) { p.key = "seven 3 2"; })},
        {"no start", "episode-job-3 0 1 0 0x1p-1 0\n7 3\n"},
        {"a hidden layer of 0", with([](JobParts& p) { p.hidden = "1 0"; })},
        {"a hidden layer too large", with([](JobParts& p) { p.hidden = "1 5000"; })},
        {"too many hidden layers", with([](JobParts& p) { p.hidden = "65"; })},
        {"no weight count", "episode-job-3 0 1 0 0x1p-1 0\n7 3 2\n0\n"},
        {"a weight short", with([](JobParts& p) { p.weights = "3 0x1p-1 -0x1p+0"; })},
        {"a weight with a tail", with([](JobParts& p) { p.weights = "2 0x1p-1 -0x1p+0z"; })},
        {"a weight not a number", with([](JobParts& p) { p.weights = "2 0x1p-1 w"; })},
        {"a weight count no network has", with([](JobParts& p) { p.weights = "1048577"; })},
        {"a negative weight count", with([](JobParts& p) { p.weights = "-1"; })},
        {"a sense set cut short", with([](JobParts& p) { p.sense = "8:balance"; })},
        {"a sense set without its colon", with([](JobParts& p) { p.sense = "7 balance"; })},
        {"no body", "episode-job-3 0 1 0 0x1p-1 0\n7 3 2\n0\n2 0x1p-1 -0x1p+0\n7:balance\n"},
        {"a body that is not one",
         with([](JobParts& p) { p.body = JobParts::lengthAndText("{}"); })},
        {"a body cut short", with([](JobParts& p) { p.body = "100:{\"name\""; })},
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
        {"a job", JobParts{}.text()},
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

// The perturbations a run's training episodes get: drawn from the start's key
// alone, within the ranges asked, each part apart from the others.
#include "evolve/training_perturbation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace gaitlab {
namespace {

constexpr TrainingPerturbations kEvery{
    .pushSize = 3, .slopeDegrees = 6, .massFraction = 0.2, .outputNoise = 0.05};

TEST(TrainingPerturbation, DrawsStayInTheirRangesAndPushAnyWayRound) {
    const struct {
        double seconds;
        double earliest, latest;  // when the push may come
    } lengths[] = {
        {20, 5, 15},
        {60, 5, 15},  // no later than 15 s however long
        {4, 1, 3},    // a quarter to three quarters of a short one
        {0.5, 0.125, 0.375},
    };
    for (const auto& length : lengths) {
        SCOPED_TRACE("seconds " + std::to_string(length.seconds));
        bool left = false, right = false, ahead = false, behind = false;
        for (std::int64_t start = 0; start < 200; ++start) {
            const Perturbation p =
                trainingPerturbation(kEvery, StartKey{7, 3, start}, length.seconds);
            ASSERT_EQ(p.pushes.size(), 1u);
            const Push& push = p.pushes[0];
            EXPECT_GE(push.at, length.earliest);
            EXPECT_LE(push.at, length.latest);
            EXPECT_EQ(push.duration, 0.1);
            EXPECT_LE(std::hypot(push.sideways, push.forward), kEvery.pushSize + 1e-12);
            left |= push.sideways > 1;
            right |= push.sideways < -1;
            ahead |= push.forward > 1;
            behind |= push.forward < -1;
            EXPECT_LE(std::abs(p.slopeDegrees), kEvery.slopeDegrees);
            EXPECT_GE(p.mass, 1 - kEvery.massFraction);
            EXPECT_LE(p.mass, 1 + kEvery.massFraction);
            EXPECT_EQ(p.outputNoise, kEvery.outputNoise);
            EXPECT_EQ(p.friction, 1);
        }
        EXPECT_TRUE(left && right && ahead && behind);
    }
}

// Sideways pushes are the same draws aimed within 45 degrees of either side:
// the same times and sizes, both sides about as often.
TEST(TrainingPerturbation, SidewaysPushesComeFromTheSides) {
    TrainingPerturbations sideways = kEvery;
    sideways.pushWays = PushWays::Sideways;
    int left = 0, right = 0;
    for (std::int64_t start = 0; start < 400; ++start) {
        const StartKey key{7, 3, start};
        const Push any = trainingPerturbation(kEvery, key, 20).pushes.at(0);
        const Push side = trainingPerturbation(sideways, key, 20).pushes.at(0);
        EXPECT_EQ(side.at, any.at);
        EXPECT_NEAR(std::hypot(side.sideways, side.forward), std::hypot(any.sideways, any.forward),
                    1e-12);
        EXPECT_GE(std::abs(side.sideways), std::abs(side.forward) - 1e-12) << start;
        (side.sideways > 0 ? left : right) += 1;
    }
    EXPECT_GT(left, 150);
    EXPECT_GT(right, 150);
}

// A least push is the same draw lifted into the upper share of the range:
// the same time and way, a size from half the largest to the largest.
TEST(TrainingPerturbation, ALeastPushLiftsTheSameDrawsSizes) {
    TrainingPerturbations half = kEvery;
    half.pushLeast = 0.5;
    for (std::int64_t start = 0; start < 200; ++start) {
        const StartKey key{7, 3, start};
        const Push any = trainingPerturbation(kEvery, key, 20).pushes.at(0);
        const Push lifted = trainingPerturbation(half, key, 20).pushes.at(0);
        EXPECT_EQ(lifted.at, any.at);
        const double anySize = std::hypot(any.sideways, any.forward);
        const double size = std::hypot(lifted.sideways, lifted.forward);
        EXPECT_NEAR(size, 1.5 + anySize / 2, 1e-12) << start;
        EXPECT_NEAR(lifted.sideways * anySize, any.sideways * size, 1e-12);
        EXPECT_NEAR(lifted.forward * anySize, any.forward * size, 1e-12);
    }
}

// A least slope is the same draw lifted away from the flat: up or down as
// it was, from half the steepest to the steepest.
TEST(TrainingPerturbation, ALeastSlopeLiftsTheSameDrawAwayFromTheFlat) {
    TrainingPerturbations half = kEvery;
    half.slopeLeast = 0.5;
    for (std::int64_t start = 0; start < 200; ++start) {
        const StartKey key{7, 3, start};
        const double any = trainingPerturbation(kEvery, key, 20).slopeDegrees;
        const double lifted = trainingPerturbation(half, key, 20).slopeDegrees;
        EXPECT_EQ(std::signbit(lifted), std::signbit(any)) << start;
        EXPECT_NEAR(std::abs(lifted), 3 + std::abs(any) / 2, 1e-12) << start;
    }
}

// More pushes an episode: the first is the one push a run of one gets, the
// others draw on their own, and they come in the order they strike.
TEST(TrainingPerturbation, MorePushesAddToTheFirstInTimeOrder) {
    TrainingPerturbations three = kEvery;
    three.pushCount = 3;
    bool reordered = false;
    for (std::int64_t start = 0; start < 100; ++start) {
        const StartKey key{7, 3, start};
        const Push one = trainingPerturbation(kEvery, key, 20).pushes.at(0);
        const std::vector<Push> pushes = trainingPerturbation(three, key, 20).pushes;
        ASSERT_EQ(pushes.size(), 3u);
        int first = 0;
        for (std::size_t i = 0; i < pushes.size(); ++i) {
            EXPECT_GE(pushes[i].at, 5);
            EXPECT_LE(pushes[i].at, 15);
            EXPECT_LE(std::hypot(pushes[i].sideways, pushes[i].forward), kEvery.pushSize + 1e-12);
            if (i > 0) {
                EXPECT_LE(pushes[i - 1].at, pushes[i].at);
            }
            if (pushes[i].at == one.at && pushes[i].sideways == one.sideways) ++first;
        }
        EXPECT_EQ(first, 1) << start;
        reordered |= pushes[0].at != one.at;
    }
    EXPECT_TRUE(reordered);  // the first drawn is not always the first to strike
}

bool samePushes(const Perturbation& a, const Perturbation& b) {
    if (a.pushes.size() != b.pushes.size()) return false;
    for (std::size_t i = 0; i < a.pushes.size(); ++i) {
        if (a.pushes[i].at != b.pushes[i].at || a.pushes[i].sideways != b.pushes[i].sideways ||
            a.pushes[i].forward != b.pushes[i].forward) {
            return false;
        }
    }
    return true;
}

// Every process draws the same for a key, and each part of the key matters.
TEST(TrainingPerturbation, IsAFunctionOfTheKeyAlone) {
    const StartKey key{7, 3, 2};
    const Perturbation p = trainingPerturbation(kEvery, key, 20);
    const Perturbation again = trainingPerturbation(kEvery, key, 20);
    EXPECT_TRUE(samePushes(p, again));
    EXPECT_EQ(p.slopeDegrees, again.slopeDegrees);
    EXPECT_EQ(p.mass, again.mass);
    for (const StartKey& other : {StartKey{8, 3, 2}, StartKey{7, 4, 2}, StartKey{7, 3, 3}}) {
        const Perturbation q = trainingPerturbation(kEvery, other, 20);
        EXPECT_FALSE(samePushes(p, q));
        EXPECT_NE(p.slopeDegrees, q.slopeDegrees);
        EXPECT_NE(p.mass, q.mass);
    }
}

// Turning one part on or off moves no other part's draws; none at all is
// the episode as ever.
TEST(TrainingPerturbation, EachPartDrawsOnItsOwn) {
    const StartKey key{11, 0, 4};
    const Perturbation every = trainingPerturbation(kEvery, key, 20);
    const Perturbation pushOnly =
        trainingPerturbation(TrainingPerturbations{.pushSize = kEvery.pushSize}, key, 20);
    const Perturbation slopeOnly =
        trainingPerturbation(TrainingPerturbations{.slopeDegrees = kEvery.slopeDegrees}, key, 20);
    const Perturbation massOnly =
        trainingPerturbation(TrainingPerturbations{.massFraction = kEvery.massFraction}, key, 20);
    EXPECT_TRUE(samePushes(pushOnly, every));
    EXPECT_EQ(pushOnly.slopeDegrees, 0);
    EXPECT_EQ(pushOnly.mass, 1);
    EXPECT_EQ(slopeOnly.slopeDegrees, every.slopeDegrees);
    EXPECT_TRUE(slopeOnly.pushes.empty());
    EXPECT_EQ(massOnly.mass, every.mass);

    EXPECT_FALSE(TrainingPerturbations{}.perturbs());
    EXPECT_FALSE(trainingPerturbation(TrainingPerturbations{}, key, 20).any());
}

// Training episodes lengthen evenly from their first length to the run's,
// in whole steps of the episode's clock, and never past it.
TEST(TrainingSeconds, LengthenEvenlyToTheRunsInWholeSteps) {
    const struct {
        double first;
        long long generations, generation;
        double seconds;
    } cases[] = {
        {0, 0, 0, 20},
        {0, 100, 50, 20},  // none shorter: the run's, whatever the generation
        {4, 0, 0, 4},
        {4, 0, 9999, 4},  // shorter, staying so
        {4, 100, 0, 4},
        {4, 100, 50, 12},
        {4, 100, 100, 20},
        {4, 100, 5000, 20},
        {4, 7, 1, 6.2833333333333332},  // 4 + 16/7 = 6.2857 s: 377 steps
        {25, 100, 0, 20},               // longer than the run's: the run's
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << c.first << " s over " << c.generations << ", generation " << c.generation);
        const TrainingPerturbations ranges{.firstSeconds = c.first,
                                           .secondsGenerations = c.generations};
        EXPECT_DOUBLE_EQ(trainingSeconds(ranges, c.generation, 20), c.seconds);
    }
}

// Ramped, the ranges grow with the training episodes from none at their
// first length to whole at the run's, and without the ramp or shorter
// episodes the ranges stay whole.
TEST(RampedRanges, GrowWithTheTrainingEpisodesLength) {
    TrainingPerturbations ramped = kEvery;
    ramped.firstSeconds = 4;
    ramped.ramp = true;
    const struct {
        double trainingSeconds;
        double share;
    } cases[] = {{4, 0}, {8, 0.25}, {12, 0.5}, {20, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.trainingSeconds);
        const TrainingPerturbations r = rampedRanges(ramped, c.trainingSeconds, 20);
        EXPECT_DOUBLE_EQ(r.pushSize, 3 * c.share);
        EXPECT_DOUBLE_EQ(r.slopeDegrees, 6 * c.share);
        EXPECT_DOUBLE_EQ(r.massFraction, 0.2 * c.share);
        EXPECT_DOUBLE_EQ(r.outputNoise, 0.05 * c.share);
    }
    // Nothing drawn at the first length: the episode as it is.
    const Perturbation none =
        trainingPerturbation(rampedRanges(ramped, 4, 20), StartKey{1, 0, 0}, 4);
    EXPECT_TRUE(none.pushes.empty());
    EXPECT_EQ(none.slopeDegrees, 0);
    EXPECT_EQ(none.mass, 1);
    EXPECT_EQ(none.outputNoise, 0);
    TrainingPerturbations whole = ramped;
    whole.ramp = false;
    EXPECT_EQ(rampedRanges(whole, 4, 20).pushSize, 3);
    whole.ramp = true;
    whole.firstSeconds = 0;
    EXPECT_EQ(rampedRanges(whole, 20, 20).pushSize, 3);
}

// The fall price grows as the ranges do, and is whole without the ramp.
TEST(RampShare, IsTheShareOfTheLengtheningDone) {
    TrainingPerturbations ranges;
    ranges.firstSeconds = 4;
    ranges.ramp = true;
    EXPECT_DOUBLE_EQ(rampShare(ranges, 4, 20), 0);
    EXPECT_DOUBLE_EQ(rampShare(ranges, 16, 20), 0.75);
    EXPECT_DOUBLE_EQ(rampShare(ranges, 20, 20), 1);
    ranges.ramp = false;
    EXPECT_DOUBLE_EQ(rampShare(ranges, 4, 20), 1);
}

// The upright starts a generation needs to lengthen its day: every start
// unless a share is given, never none, and a share that lands on a whole
// count asks for no more.
TEST(UprightToLengthen, IsTheShareOfTheStartsRoundedUp) {
    const struct {
        double share;
        int starts, upright;
    } cases[] = {{1, 8, 8}, {0.75, 8, 6}, {0.7, 8, 6}, {0.76, 8, 7},
                 {0.01, 8, 1}, {0.5, 1, 1}, {0.9, 10, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.share) + " of " + std::to_string(c.starts));
        TrainingPerturbations ranges;
        ranges.lengthenUpright = c.share;
        EXPECT_EQ(uprightToLengthen(ranges, c.starts), c.upright);
    }
}

}  // namespace
}  // namespace gaitlab

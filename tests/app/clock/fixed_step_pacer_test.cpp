#include "app/clock/fixed_step_pacer.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

namespace gaitlab {
namespace {

constexpr double kStep = 1.0 / 60;

struct PacingCase {
    const char* what;
    double step;
    std::vector<double> intervals;  // seconds, fed one per cycle
    std::vector<int> steps;         // steps due after each
    double carriedAtEnd;
    int maxSteps = 8;
};

void PrintTo(const PacingCase& c, std::ostream* os) { *os << c.what; }

class FixedStepPacing : public ::testing::TestWithParam<PacingCase> {};

TEST_P(FixedStepPacing, TurnsIntervalsIntoWholeSteps) {
    const PacingCase& c = GetParam();
    FixedStepPacer pacer(c.step, c.maxSteps);
    std::vector<int> steps;
    for (double interval : c.intervals) steps.push_back(pacer.stepsDue(interval));
    EXPECT_EQ(steps, c.steps);
    // Readings in single precision leave a few nanoseconds either way.
    EXPECT_NEAR(pacer.carried(), c.carriedAtEnd, 1e-8);
    EXPECT_GE(pacer.carried(), 0.0);
}

// Whole milliseconds as the frame timer reads them, in single precision.
constexpr double kMs16 = 0.016f, kMs17 = 0.017f, kMs50 = 0.050f;

INSTANTIATE_TEST_SUITE_P(
    Cases, FixedStepPacing,
    ::testing::Values(
        // A frame of 60 Hz is one step; 16 ms falls 2/3 ms short and waits.
        PacingCase{"short frames carry over",
                   kStep,
                   {0.01, 0.01, 0.01, 0.01},
                   {0, 1, 0, 1},
                   0.04 - 2 * kStep},
        PacingCase{"16 ms frames", kStep, {0.016, 0.016}, {0, 1}, 0.032 - kStep},
        // 90 ms is 5.4 steps: the fifths add up to a sixth step every few frames.
        PacingCase{"90 ms frames", kStep, {0.09, 0.09, 0.09}, {5, 5, 6}, 0.27 - 16 * kStep},
        // A stall takes the most steps a cycle may; the rest is dropped, so
        // the next normal frame starts afresh.
        PacingCase{"stall is bounded", kStep, {1.0, 0.01}, {8, 0}, 0.01},
        PacingCase{"stall is bounded at six", kStep, {1.0, kStep}, {6, 1}, 0.0, 6},
        PacingCase{"exactly eight steps are all taken", kStep, {8 * kStep, 0.001}, {8, 0}, 0.001},
        PacingCase{"non-positive intervals add nothing",
                   kStep,
                   {0.01, 0.0, -0.5, 0.01},
                   {0, 0, 0, 1},
                   0.02 - kStep},

        // Exact multiples of a step are that many steps, with nothing
        // carried, wherever rounding puts their sum.
        PacingCase{"exactly two steps", kStep, {2 / 60.0}, {2}, 0.0},
        PacingCase{"50 ms is three steps", kStep, {kMs50}, {3}, 0.0},
        PacingCase{"16 + 17 + 17 ms", kStep, {kMs16, kMs17, kMs17}, {0, 1, 2}, 0.0},
        // 0.3 is 2.9999999999999996 tenths in double.
        PacingCase{"0.3 s in steps of 0.1", 0.1, {0.3}, {3}, 0.0},
        PacingCase{"0.7 s in steps of 0.1", 0.1, {0.7}, {7}, 0.0},
        // 0.1 + 0.2 is 0.30000000000000004: one step over, not a hair more.
        PacingCase{"0.1 + 0.2 in steps of 0.3", 0.3, {0.1, 0.2}, {0, 1}, 0.0},
        PacingCase{"0.1 + 0.2 in steps of 0.1", 0.1, {0.1, 0.2}, {1, 2}, 0.0},
        // Sums of parts that fall a few units in the last place short.
        PacingCase{"0.05 + 0.25 in steps of 0.1", 0.1, {0.05, 0.25}, {0, 3}, 0.0},
        PacingCase{"0.15 + 0.15 in steps of 0.1", 0.1, {0.15, 0.15}, {1, 2}, 0.0},
        // What an exact multiple leaves is nothing: a whole step after it is
        // one step, and a part of a step is none.
        PacingCase{"a step after an exact multiple", 0.1, {0.3, 0.1, 0.09}, {3, 1, 0}, 0.09}),
    [](const ::testing::TestParamInfo<PacingCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

// Frames of a steady rate that is a whole number of steps take that number
// every cycle, from the first on, however many cycles run.
TEST(FixedStepPacer, SteadyFramesOfWholeStepsTakeTheSameCountEveryCycle) {
    const struct {
        const char* what;
        float frame;  // as the timers read it, in single precision
        int steps;
    } rows[] = {
        {"50 ms from the millisecond timer", 0.050f, 3},
        {"100 ms from the millisecond timer", 0.100f, 6},
        // A counter of nanoseconds: 1/60 and 1/30 s, rounded to whole counts.
        {"16666667 ns", static_cast<float>(16666667 / 1e9), 1},
        {"33333333 ns", static_cast<float>(33333333 / 1e9), 2},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        FixedStepPacer pacer(kStep, 8);
        for (int cycle = 0; cycle < 10000; ++cycle) {
            ASSERT_EQ(pacer.stepsDue(row.frame), row.steps) << "cycle " << cycle;
        }
    }
}

TEST(FixedStepPacer, ResetForgetsWhatWasCarried) {
    FixedStepPacer pacer(kStep, 8);
    EXPECT_EQ(pacer.stepsDue(0.015), 0);
    pacer.reset();
    EXPECT_EQ(pacer.carried(), 0.0);
    EXPECT_EQ(pacer.stepsDue(0.015), 0);
    EXPECT_EQ(pacer.stepsDue(0.002), 1);
}

}  // namespace
}  // namespace gaitlab

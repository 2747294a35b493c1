#include "physics/fixed_step_pacer.h"

#include <gtest/gtest.h>

#include <vector>

namespace gaitlab {
namespace {

constexpr double kStep = 1.0 / 60;

struct PacingCase {
    const char* what;
    std::vector<double> intervals;  // seconds, fed one per cycle
    std::vector<int> steps;         // steps due after each
    double carriedAtEnd;
};

class FixedStepPacing : public ::testing::TestWithParam<PacingCase> {};

TEST_P(FixedStepPacing, TurnsIntervalsIntoWholeSteps) {
    const PacingCase& c = GetParam();
    FixedStepPacer pacer(kStep, 8);
    std::vector<int> steps;
    for (double interval : c.intervals) steps.push_back(pacer.stepsDue(interval));
    EXPECT_EQ(steps, c.steps);
    EXPECT_NEAR(pacer.carried(), c.carriedAtEnd, 1e-9);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FixedStepPacing,
    ::testing::Values(
        // A frame of 60 Hz is one step; 16 ms falls 2/3 ms short and waits.
        PacingCase{"short frames carry over", {0.010, 0.010, 0.010}, {0, 1, 0}, 0.030 - kStep},
        PacingCase{"16 ms frames", {0.016, 0.016}, {0, 1}, 0.032 - kStep},
        // Whole milliseconds in single precision: 50 ms is three steps, not two.
        PacingCase{"exact multiple", {static_cast<float>(0.050)}, {3}, 0.0},
        // 90 ms is 5.4 steps: the fifths add up to a sixth step every few frames.
        PacingCase{"90 ms frames", {0.090, 0.090, 0.090}, {5, 5, 6}, 0.270 - 16 * kStep},
        // A stall of one second takes eight steps; the rest is dropped, so the
        // next normal frame starts afresh.
        PacingCase{"stall is bounded", {1.0, 0.010}, {8, 0}, 0.010},
        PacingCase{"exactly eight steps are all taken", {8 * kStep, 0.001}, {8, 0}, 0.001},
        PacingCase{"non-positive intervals add nothing",
                   {0.010, 0.0, -0.5, 0.010},
                   {0, 0, 0, 1},
                   0.020 - kStep}),
    [](const ::testing::TestParamInfo<PacingCase>& info) {
        std::string name = info.param.what;
        for (char& ch : name) {
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        }
        return name;
    });

}  // namespace
}  // namespace gaitlab

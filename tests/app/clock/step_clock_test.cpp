#include "app/clock/step_clock.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>

#include "clock/scripted_time.h"

namespace gaitlab {
namespace {

using testing::ScriptedTime;

std::optional<double> seconds(float dt) { return static_cast<double>(dt); }

TEST(StepClock, OnlyTheLabsTimerAnnouncesItselfAndOnlyOnce) {
    const struct {
        const char* program;
        ClockSettings settings;
        const char* line;
    } rows[] = {
        {"lab", kLabClock, "Initializing Timer - CLOCKS_PER_SEC = 1000\n\n"},
        {"bench", kBenchClock, ""},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.program);
        ScriptedTime time;
        StepClock clock(row.settings, time.sources());
        clock.start();
        time.now += 16;
        clock.measuredStep();
        clock.skipInterval();
        EXPECT_EQ(time.out.str(), row.line);
    }
}

TEST(LabClock, StepsOnlyIntervalsOfOneTo99Milliseconds) {
    const struct {
        std::int64_t ms;
        std::optional<double> step;
    } cases[] = {
        {0, std::nullopt},      // same millisecond as the previous cycle
        {1, seconds(0.001f)},   // shortest interval stepped
        {16, seconds(0.016f)},  // a typical frame
        {99, seconds(0.099f)},  // longest interval stepped
        {100, std::nullopt},    // the float nearest 0.1 exceeds 0.1
        {250, std::nullopt},    // a stall is dropped, not stepped in pieces
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ms);
        ScriptedTime time;
        time.now = 1000;
        StepClock clock(kLabClock, time.sources());
        clock.start();
        time.now += c.ms;
        EXPECT_EQ(clock.measuredStep(), c.step);
    }
}

TEST(LabClock, CycleAfterADroppedIntervalMeasuresFromIt) {
    ScriptedTime time;
    StepClock clock(kLabClock, time.sources());
    clock.start();
    time.now = 400;  // a slow start: dropped
    EXPECT_EQ(clock.measuredStep(), std::nullopt);
    time.now = 420;
    EXPECT_EQ(clock.measuredStep(), seconds(0.020f));
    // A second cycle in the same millisecond does nothing.
    EXPECT_EQ(clock.measuredStep(), std::nullopt);
}

TEST(BenchClock, StepsAStallWholeAndSkipsZeroIntervals) {
    ScriptedTime time;
    StepClock clock(kBenchClock, time.sources());
    clock.start();
    // A zero-length reading: the stepper would refuse it.
    EXPECT_EQ(clock.measuredStep(), std::nullopt);
    time.now = 500;
    EXPECT_EQ(clock.measuredStep(), seconds(0.5f));
    time.now = 510;
    EXPECT_EQ(clock.measuredStep(), seconds(0.01f));
    time.now = 60510;  // a minute
    EXPECT_EQ(clock.measuredStep(), seconds(60.0f));
}

TEST(StepClock, TheIntervalStartsAtStartForEitherTimer) {
    for (const ClockSettings& settings : {kLabClock, kBenchClock}) {
        SCOPED_TRACE(settings.timer == StepTimerKind::FrameTimer ? "lab" : "bench");
        ScriptedTime time;
        StepClock clock(settings, time.sources());
        time.now = 500;  // a slow engine start-up
        clock.start();
        time.now = 530;
        EXPECT_EQ(clock.measuredStep(), seconds(0.030f));
    }
}

TEST(StepClock, ASkippedIntervalIsNeverStepped) {
    for (const ClockSettings& settings : {kLabClock, kBenchClock}) {
        SCOPED_TRACE(settings.timer == StepTimerKind::FrameTimer ? "lab" : "bench");
        ScriptedTime time;
        StepClock clock(settings, time.sources());
        clock.start();
        time.now = 5000;  // held still
        clock.skipInterval();
        time.now = 5016;
        EXPECT_EQ(clock.measuredStep(), seconds(0.016f));
    }
}

TEST(StepClock, WithoutACounterTheBenchNeverSteps) {
    ScriptedTime time;
    TimeSources sources = time.sources();
    sources.counter.frequency = [] { return std::optional<std::int64_t>(); };
    StepClock clock(kBenchClock, std::move(sources));
    clock.start();
    time.now = 16;
    EXPECT_EQ(clock.measuredStep(), std::nullopt);
}

TEST(StepClock, FixedPacingCountsStepsOfTheReadings) {
    for (ClockSettings settings : {kLabClock, kBenchClock}) {
        SCOPED_TRACE(settings.timer == StepTimerKind::FrameTimer ? "lab" : "bench");
        settings.pacing = StepPacing::Fixed;
        ScriptedTime time;
        StepClock clock(settings, time.sources());
        clock.start();
        time.now += 50;  // three steps exactly
        EXPECT_EQ(clock.fixedStepsDue(), 3);
        time.now += 10;  // not a whole step
        EXPECT_EQ(clock.fixedStepsDue(), 0);
        time.now += 10;  // with the 10 before, one
        EXPECT_EQ(clock.fixedStepsDue(), 1);
        // A stall takes eight steps, and the rest of it is dropped even where
        // measured pacing would step it whole.
        time.now += 1000;
        EXPECT_EQ(clock.fixedStepsDue(), kMaxFixedStepsPerCycle);
        time.now += 16;
        EXPECT_EQ(clock.fixedStepsDue(), 0);
    }
}

}  // namespace
}  // namespace gaitlab

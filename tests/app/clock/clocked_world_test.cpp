#include "app/clock/clocked_world.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "clock/scripted_time.h"
#include "humanoid/program_definition.h"

namespace gaitlab {
namespace {

using testing::ScriptedTime;

// A world on a scripted clock that writes down, for each idle cycle, the
// scene's work around the world's steps: "b" before and "a" after, each with
// the steps the world had taken by then.
struct RecordedCycles {
    RecordedCycles(const ClockSettings& clock, const WorldSettings& world = labProgram().world)
        : paced(world, StepClock(clock, time.sources())) {}

    std::vector<std::string> cycle(std::int64_t ms) {
        time.now += ms;
        std::vector<std::string> seen;
        const auto mark = [&](const char* what) {
            seen.push_back(what + std::to_string(paced.sim().stepCount()));
        };
        stepped = paced.stepByClock([&] { mark("b"); }, [&] { mark("a"); });
        return seen;
    }

    ScriptedTime time;
    ClockedWorld paced;
    bool stepped = false;
};

ClockSettings withPacing(ClockSettings clock, StepPacing pacing) {
    clock.pacing = pacing;
    return clock;
}

using Marks = std::vector<std::string>;

TEST(ClockedWorld, MeasuredPacingDoesTheWorkAroundOneStepOrNone) {
    for (const ClockSettings& clock : {kLabClock, kBenchClock}) {
        SCOPED_TRACE(clock.timer == StepTimerKind::FrameTimer ? "lab" : "bench");
        RecordedCycles world(clock);
        EXPECT_EQ(world.cycle(16), (Marks{"b0", "a1"}));
        EXPECT_TRUE(world.stepped);
        // A zero interval steps nothing in either program; the work is done.
        EXPECT_EQ(world.cycle(0), (Marks{"b1", "a1"}));
        EXPECT_FALSE(world.stepped);
        EXPECT_EQ(world.paced.sim().simulatedSeconds(), static_cast<double>(0.016f));
    }
}

TEST(ClockedWorld, MeasuredPacingStepsOrDropsALongIntervalAsTheClockSays) {
    RecordedCycles lab(kLabClock);
    EXPECT_EQ(lab.cycle(250), (Marks{"b0", "a0"}));
    EXPECT_FALSE(lab.stepped);
    RecordedCycles bench(kBenchClock);
    EXPECT_EQ(bench.cycle(250), (Marks{"b0", "a1"}));
    EXPECT_TRUE(bench.stepped);
    EXPECT_EQ(bench.paced.sim().simulatedSeconds(), static_cast<double>(0.25f));
}

TEST(ClockedWorld, FixedPacingDoesTheWorkAroundEveryStepDueAndNoneWithoutOne) {
    for (const ClockSettings& clock : {kLabClock, kBenchClock}) {
        SCOPED_TRACE(clock.timer == StepTimerKind::FrameTimer ? "lab" : "bench");
        RecordedCycles world(withPacing(clock, StepPacing::Fixed));
        EXPECT_EQ(world.cycle(50), (Marks{"b0", "a1", "b1", "a2", "b2", "a3"}));
        EXPECT_TRUE(world.stepped);
        EXPECT_EQ(world.cycle(10), Marks{});
        EXPECT_FALSE(world.stepped);
        EXPECT_EQ(world.paced.sim().simulatedSeconds(), 3 * kFixedStepSeconds);
    }
}

TEST(ClockedWorld, FirstIntervalStartsAtTheEndOfConstruction) {
    ScriptedTime time;
    // Readings: the frame timer's own restart, the start that ends the
    // world's construction after a slow engine start-up, then the first cycle.
    const std::int64_t readings[] = {0, 500, 530};
    int next = 0;
    TimeSources sources = time.sources();
    sources.milliseconds = [&] { return readings[std::min(next++, 2)]; };
    ClockedWorld paced(labProgram().world, StepClock(kLabClock, std::move(sources)));
    EXPECT_EQ(next, 2);
    EXPECT_TRUE(paced.stepByClock([] {}, [] {}));
    EXPECT_EQ(next, 3);
    EXPECT_EQ(paced.sim().simulatedSeconds(), static_cast<double>(0.030f));
}

TEST(ClockedWorld, ASkippedIntervalIsNotSimulated) {
    RecordedCycles world(kBenchClock);
    world.cycle(16);
    world.time.now += 10000;  // a pause
    world.paced.skipInterval();
    world.cycle(16);
    EXPECT_EQ(world.paced.sim().stepCount(), 2);
    EXPECT_EQ(world.paced.sim().simulatedSeconds(), 2 * static_cast<double>(0.016f));
}

TEST(ClockedWorld, WithoutAClockTheWorldStepsOnlyWhatItIsGiven) {
    ClockedWorld paced(benchProgram().world, std::nullopt);
    EXPECT_FALSE(paced.hasClock());
    paced.skipInterval();  // nothing to forget
    paced.sim().stepBy(0.25);
    EXPECT_EQ(paced.sim().simulatedSeconds(), 0.25);
}

}  // namespace
}  // namespace gaitlab

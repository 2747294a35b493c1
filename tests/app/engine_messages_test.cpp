// The lab's and the bench's worlds under the exact solver with no
// constraint force mixing, in which the engine's solver gives up on resting
// contacts step after step: the terminal hears nothing while they run, and
// one line as the world goes.

#include <gtest/gtest.h>

#include <optional>
#include <sstream>
#include <string>

#include "app/bench/bench_scene.h"
#include "app/lab/lab_scene.h"

namespace gaitlab {
namespace {

// Friction too becomes finite: the exact solver's bounds of an infinite
// friction with no mixing are no numbers at all.
WorldSettings givingUp(WorldSettings world) {
    world.solver = Solver::Exact;
    world.cfm = 0;
    world.contact.friction = 1;
    return world;
}

// "PROGRAM: the physics engine's solver gave up N times in STEPS steps (the
// first: ODE message 3: LCP internal error, ...); see docs/robustness.md",
// alone on a line.
void expectOneLine(const std::string& line, const std::string& program, long long times,
                   long long steps) {
    EXPECT_EQ(line.rfind(program + ": the physics engine's solver gave up " +
                             std::to_string(times) + " times in " + std::to_string(steps) +
                             " steps (the first: ODE message 3: LCP internal error, s <= 0",
                         0),
              0u)
        << line;
    EXPECT_NE(line.find("); see docs/robustness.md\n"), std::string::npos) << line;
    EXPECT_EQ(line.find('\n'), line.size() - 1) << line;
}

// Its steps fling figures far enough to be taken out of the world, each with
// a line of its own as ever; the solver's line comes once, at the end.
TEST(EngineMessages, TheLabSaysOnceAsItsWorldGoesHowOftenTheSolverGaveUp) {
    for (const bool exact : {true, false}) {
        SCOPED_TRACE(exact ? "exact, cfm 0" : "the lab's world");
        std::ostringstream notices;
        const WorldSettings world = exact ? givingUp(labProgram().world) : labProgram().world;
        LabScene lab(std::nullopt, world, LabFigures{}, SlabKind::Thin, notices);
        for (int i = 0; i < 3; ++i) lab.spawnHumanoid();
        ::testing::internal::CaptureStderr();
        for (int i = 0; i < 120; ++i) lab.stepFixed(1.0 / 60);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        const long long times = lab.world().engineMessageCount();
        const std::string before = notices.str();
        lab.teardown();
        if (!exact) {
            EXPECT_EQ(times, 0);
            EXPECT_EQ(notices.str(), "");
            continue;
        }
        ASSERT_GT(times, 0);
        ASSERT_EQ(notices.str().rfind(before, 0), 0u);
        expectOneLine(notices.str().substr(before.size()), "gaitlab", times, 120);
    }
}

TEST(EngineMessages, TheBenchSaysOnceAsItsWorldGoesHowOftenTheSolverGaveUp) {
    std::ostringstream notices;
    long long times = 0;
    std::string before;
    {
        BenchScene bench(std::nullopt, givingUp(benchProgram().world), SlabKind::Thin, notices);
        bench.spawnBox();
        bench.spawnHumanoid();
        ::testing::internal::CaptureStderr();
        for (int i = 0; i < 120; ++i) bench.stepFixed(1.0 / 60);
        EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
        times = bench.world().engineMessageCount();
        before = notices.str();
    }
    ASSERT_GT(times, 0);
    ASSERT_EQ(notices.str().rfind(before, 0), 0u);
    expectOneLine(notices.str().substr(before.size()), "gaitbench", times, 120);
}

}  // namespace
}  // namespace gaitlab

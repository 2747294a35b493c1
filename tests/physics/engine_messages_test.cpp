// The engine's messages, which it prints and carries on from by default:
// counted in the world whose step raised them, and never printed.
#include "physics/engine_messages.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "physics/sim_world.h"

namespace gaitlab {
namespace {

// The exact solver with no constraint force mixing, which cannot take the
// four redundant contacts of a box resting flat on the ground: its solve
// gives up with "LCP internal error, s <= 0" within a few steps.
WorldSettings exactWorld(float cfm) {
    return WorldSettings{-39.24f, 0.5f, cfm, Solver::Exact, 10, false, {1, 0, 0, true}, false};
}

// A world with `boxes` unit boxes resting on a plane at y = 0, apart.
struct BoxesOnAPlane {
    explicit BoxesOnAPlane(const WorldSettings& settings, int boxes = 1) : sim(settings) {
        dCreatePlane(sim.getSpace(), 0, 1, 0, 0);
        for (int i = 0; i < boxes; ++i) {
            dBodyID body = dBodyCreate(sim.getWorld());
            dGeomID box = dCreateBox(sim.getSpace(), 1, 1, 1);
            dGeomSetBody(box, body);
            dBodySetPosition(body, 3.0 * i, 0.5, 0);
        }
    }
    void step(int n) {
        for (int i = 0; i < n; ++i) sim.stepBy(1.0 / 60);
    }
    SimWorld sim;  // its space destroys the geoms, its world the bodies
};

TEST(EngineMessages, AGivenUpSolveIsCountedInItsWorldAndNeverPrinted) {
    const long long unscoped = unscopedEngineMessages().count;
    BoxesOnAPlane loud(exactWorld(0));
    BoxesOnAPlane quiet(exactWorld(1e-5f));
    ::testing::internal::CaptureStderr();
    ::testing::internal::CaptureStdout();
    loud.step(30);
    quiet.step(30);
    const std::string printed =
        ::testing::internal::GetCapturedStderr() + ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(printed, "");

    const EngineMessages messages = loud.sim.engineMessages();
    EXPECT_GT(messages.count, 0);
    EXPECT_EQ(messages.count, loud.sim.engineMessageCount());
    EXPECT_EQ(messages.first.rfind("ODE message 3: LCP internal error, s <= 0 (s=", 0), 0u)
        << messages.first;
    EXPECT_EQ(quiet.sim.engineMessageCount(), 0);
    EXPECT_EQ(quiet.sim.engineMessages().first, "");
    EXPECT_EQ(unscopedEngineMessages().count, unscoped);
}

// Each world counts what its own steps raised, whichever thread steps it
// and whatever steps beside it.
TEST(EngineMessages, WorldsSteppingSideBySideCountTheirOwn) {
    BoxesOnAPlane alone(exactWorld(0));
    alone.step(60);
    const long long expected = alone.sim.engineMessageCount();
    ASSERT_GT(expected, 0);

    std::vector<std::unique_ptr<BoxesOnAPlane>> loud, quiet;
    for (int i = 0; i < 3; ++i) {
        loud.push_back(std::make_unique<BoxesOnAPlane>(exactWorld(0)));
        quiet.push_back(std::make_unique<BoxesOnAPlane>(exactWorld(1e-5f)));
    }
    std::vector<std::thread> threads;
    for (int i = 0; i < 3; ++i) {
        threads.emplace_back([&loud, i] { loud[i]->step(60); });
        threads.emplace_back([&quiet, i] { quiet[i]->step(60); });
    }
    for (std::thread& thread : threads) thread.join();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(loud[i]->sim.engineMessageCount(), expected) << i;
        EXPECT_EQ(quiet[i]->sim.engineMessageCount(), 0) << i;
    }
}

// A world stepped by a pool of threads hears its islands' messages from
// those threads, which no step of ours runs on. (The engine's threaded
// steps differ from run to run in their last bits, and so in how many
// solves give up: the count is only the same to within a few.)
TEST(EngineMessages, AWorldSteppedOnItsOwnThreadsCountsWhatTheySay) {
    const long long unscoped = unscopedEngineMessages().count;
    WorldSettings threaded = exactWorld(0);
    threaded.stepThreads = 4;
    BoxesOnAPlane pooled(threaded, 8);
    BoxesOnAPlane single(exactWorld(0), 8);
    ::testing::internal::CaptureStderr();
    pooled.step(30);
    single.step(30);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    ASSERT_GT(single.sim.engineMessageCount(), 100);
    EXPECT_NEAR(pooled.sim.engineMessageCount(), single.sim.engineMessageCount(),
                single.sim.engineMessageCount() / 10);
    EXPECT_EQ(unscopedEngineMessages().count, unscoped);
}

// What the engine says outside every world's step belongs to none of them.
TEST(EngineMessages, AMessageOutsideEveryStepIsKeptApartInOneLine) {
    BoxesOnAPlane quiet(exactWorld(1e-5f));
    quiet.step(1);
    const long long before = unscopedEngineMessages().count;
    ::testing::internal::CaptureStderr();
    dMessage(7, "two\nlines, %d", 2);
    EXPECT_EQ(::testing::internal::GetCapturedStderr(), "");
    const EngineMessages unscoped = unscopedEngineMessages();
    EXPECT_EQ(unscoped.count, before + 1);
    if (before == 0) {
        EXPECT_EQ(unscoped.first, "ODE message 7: two lines, 2");
    }
    EXPECT_EQ(quiet.sim.engineMessageCount(), 0);
}

}  // namespace
}  // namespace gaitlab

// Every collision space and step thread count keeps the world what it is:
// a box dropped on the slab comes to rest on its top face.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <filesystem>
#include <iterator>
#include <stdexcept>
#include <string>

#include "support/world_fixture.h"

namespace gaitlab {
namespace {

struct SpaceCase {
    const char* name;
    SpaceKind kind;
    int spaceClass;
    int threads;
};

WorldSettings labWorldWith(const SpaceCase& c) {
    WorldSettings s = labProgram().world;
    s.space = c.kind;
    s.stepThreads = c.threads;
    return s;
}

class SpaceKinds : public testing::WorldFixture, public ::testing::WithParamInterface<SpaceCase> {
  protected:
    SpaceKinds() : WorldFixture(labWorldWith(GetParam())) {}
};

TEST_P(SpaceKinds, TheWorldHasTheSpaceItWasAskedFor) {
    EXPECT_EQ(dSpaceGetClass(space()), GetParam().spaceClass);
}

TEST_P(SpaceKinds, ABoxDroppedOnTheSlabRestsOnItsTop) {
    // The slab is far larger than a hash space's largest cell, and a static
    // geom in a sweep-and-prune space never moves: both must still collide.
    for (dReal x : {0.0, 12.0, -14.0}) {
        SCOPED_TRACE(x);
        dBodyID body = dBodyCreate(world());
        dGeomID box = dCreateBox(space(), 1, 1, 1);
        dGeomSetBody(box, body);
        dBodySetPosition(body, x, 0, x / 2);
        step(240);
        EXPECT_NEAR(dBodyGetPosition(body)[1], kSlabTop + 0.5, 0.05);
        dGeomDestroy(box);
        dBodyDestroy(body);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Spaces, SpaceKinds,
    ::testing::Values(SpaceCase{"simple", SpaceKind::Simple, dSimpleSpaceClass, 1},
                      SpaceCase{"hash", SpaceKind::Hash, dHashSpaceClass, 1},
                      SpaceCase{"sap", SpaceKind::SweepAndPrune, dSweepAndPruneSpaceClass, 1},
                      SpaceCase{"simple_two_threads", SpaceKind::Simple, dSimpleSpaceClass, 2},
                      SpaceCase{"hash_four_threads", SpaceKind::Hash, dHashSpaceClass, 4}),
    [](const ::testing::TestParamInfo<SpaceCase>& info) { return std::string(info.param.name); });

TEST(StepThreads, OutOfRangeCountsAreRefusedBeforeAnythingIsMade) {
    for (int threads : {0, -1, kMaxStepThreads + 1}) {
        SCOPED_TRACE(threads);
        WorldSettings s = labProgram().world;
        s.stepThreads = threads;
        EXPECT_THROW(SimWorld{s}, std::invalid_argument);
    }
}

// Threads of this process, as the kernel lists them.
long threadsNow() {
    const std::filesystem::directory_iterator tasks("/proc/self/task");
    return std::distance(begin(tasks), end(tasks));
}

TEST(StepThreads, ThePoolsThreadsComeAndGoWithTheWorld) {
    const long before = threadsNow();
    {
        WorldSettings s = labProgram().world;
        s.stepThreads = 3;
        SimWorld sim(s);
        sim.stepBy(1.0 / 60);
        EXPECT_EQ(threadsNow(), before + 3);
    }
    EXPECT_EQ(threadsNow(), before);
}

TEST(StepThreads, OneBodyFallsAlikeOnOneThreadOrThePool) {
    // A lone island is solved the same way whoever solves it.
    dReal heights[2];
    const int threads[2] = {1, 2};
    for (int i = 0; i < 2; ++i) {
        WorldSettings s = labProgram().world;
        s.stepThreads = threads[i];
        SimWorld sim(s);
        dBodyID body = dBodyCreate(sim.getWorld());
        dBodySetAngularVel(body, 1, 2, 3);
        for (int n = 0; n < 60; ++n) sim.stepBy(1.0 / 60);
        heights[i] = dBodyGetPosition(body)[1];
    }
    EXPECT_EQ(heights[0], heights[1]);
    EXPECT_LT(heights[0], -10);
}

}  // namespace
}  // namespace gaitlab

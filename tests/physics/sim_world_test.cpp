#include "physics/sim_world.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <optional>
#include <sstream>

namespace gaitlab {
namespace {

// Time sources whose millisecond clock and counter (1000 counts per second)
// both read `now`, so one variable drives either program's timer.
struct ScriptedTime {
    std::ostringstream out;
    std::int64_t now = 0;

    TimeSources sources() {
        return TimeSources{&out, [this] { return now; },
                           HighResCounter{[] { return std::optional<std::int64_t>(1000); },
                                          [this] { return now; }}};
    }
};

// A free body far above everything, so that a step shows only as the
// velocity gravity gives it: v = g dt after one step from rest.
dBodyID freeBody(SimWorld& sim) {
    dBodyID body = dBodyCreate(sim.getWorld());
    dBodySetPosition(body, 0, 100, 0);
    return body;
}

double fallSpeed(dBodyID body) { return dBodyGetLinearVel(body)[1]; }

struct WorldParameters {
    const char* program;
    const WorldSettings* settings;
    double gravity;
    double erp;
    double cfm;
    const char* timerLine;
};

class WorldParametersTest : public ::testing::TestWithParam<WorldParameters> {};

TEST_P(WorldParametersTest, AreSetOnTheEngineWorld) {
    const WorldParameters& p = GetParam();
    ScriptedTime time;
    SimWorld sim(*p.settings, time.sources());
    EXPECT_EQ(time.out.str(), p.timerLine);

    dVector3 g;
    dWorldGetGravity(sim.getWorld(), g);
    EXPECT_EQ(g[0], 0.0);
    EXPECT_FLOAT_EQ(g[1], p.gravity);
    EXPECT_EQ(g[2], 0.0);
    EXPECT_FLOAT_EQ(dWorldGetERP(sim.getWorld()), p.erp);
    EXPECT_FLOAT_EQ(dWorldGetCFM(sim.getWorld()), p.cfm);

    EXPECT_NE(dWorldGetAutoDisableFlag(sim.getWorld()), 0);
    // The engine's count for a rest after the idle count exceeds 5.
    EXPECT_EQ(dWorldGetAutoDisableSteps(sim.getWorld()), 6);
    // The engine compares squared speeds with the square of these.
    EXPECT_NEAR(dWorldGetAutoDisableLinearThreshold(sim.getWorld()), std::sqrt(0.1), 1e-6);
    EXPECT_NEAR(dWorldGetAutoDisableAngularThreshold(sim.getWorld()), std::sqrt(0.1), 1e-6);
    EXPECT_EQ(dWorldGetQuickStepNumIterations(sim.getWorld()), 5);

    EXPECT_EQ(dSpaceGetNumGeoms(sim.getSpace()), 0);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, WorldParametersTest,
                         ::testing::Values(
                             // The lab program leaves the engine's default CFM.
                             WorldParameters{"lab", &kLabWorld, -39.24, 0.8, 1e-5,
                                             "Initializing Timer - CLOCKS_PER_SEC = 1000\n\n"},
                             // The bench program's timer says nothing.
                             WorldParameters{"bench", &kBenchWorld, -29.43, 0.6, 0.01, ""}),
                         [](const auto& info) { return std::string(info.param.program); });

struct LabInterval {
    std::int64_t ms;
    bool steps;
};

TEST(LabStepWorld, StepsOnlyIntervalsOfOneTo99Milliseconds) {
    const LabInterval cases[] = {
        {0, false},    // same millisecond as the previous cycle
        {1, true},     // shortest interval stepped
        {16, true},    // a typical frame
        {99, true},    // longest interval stepped
        {100, false},  // the float nearest 0.1 exceeds 0.1
        {250, false},  // a stall is dropped, not stepped in pieces
    };
    for (const LabInterval& c : cases) {
        SCOPED_TRACE(c.ms);
        ScriptedTime time;
        time.now = 1000;
        SimWorld sim(kLabWorld, time.sources());
        dBodyID body = freeBody(sim);
        time.now += c.ms;
        EXPECT_EQ(sim.stepWorld(), c.steps);
        const double expected = c.steps ? -39.24 * (c.ms / 1000.0) : 0.0;
        EXPECT_NEAR(fallSpeed(body), expected, 1e-5);
        if (!c.steps) {
            EXPECT_EQ(dBodyGetPosition(body)[1], 100.0);
        }
    }
}

TEST(LabStepWorld, CycleAfterADroppedIntervalMeasuresFromIt) {
    ScriptedTime time;
    SimWorld sim(kLabWorld, time.sources());
    dBodyID body = freeBody(sim);
    time.now = 400;  // a slow start: dropped
    EXPECT_FALSE(sim.stepWorld());
    time.now = 420;
    EXPECT_TRUE(sim.stepWorld());
    EXPECT_NEAR(fallSpeed(body), -39.24 * 0.020, 1e-5);
    // A second cycle in the same millisecond does nothing.
    EXPECT_FALSE(sim.stepWorld());
    EXPECT_NEAR(fallSpeed(body), -39.24 * 0.020, 1e-5);
}

TEST(LabStepWorld, FirstIntervalStartsAtTheEndOfConstruction) {
    ScriptedTime time;
    // Readings: the timer's own restart, the restart that ends construction
    // after a slow engine start-up, then the first cycle.
    const std::int64_t readings[] = {0, 500, 530};
    int next = 0;
    TimeSources sources = time.sources();
    sources.milliseconds = [&] { return readings[std::min(next++, 2)]; };
    SimWorld sim(kLabWorld, std::move(sources));
    dBodyID body = freeBody(sim);
    EXPECT_TRUE(sim.stepWorld());
    EXPECT_EQ(next, 3);
    EXPECT_NEAR(fallSpeed(body), -39.24 * 0.030, 1e-5);
}

TEST(BenchStepWorld, StepsAStallWholeAndSkipsZeroIntervals) {
    ScriptedTime time;
    SimWorld sim(kBenchWorld, time.sources());
    dBodyID body = freeBody(sim);
    // A zero-length reading: the stepper would refuse it.
    EXPECT_FALSE(sim.stepWorld());
    EXPECT_EQ(fallSpeed(body), 0.0);
    EXPECT_EQ(dBodyGetPosition(body)[1], 100.0);
    time.now = 500;
    EXPECT_TRUE(sim.stepWorld());
    EXPECT_NEAR(fallSpeed(body), -29.43 * 0.5, 1e-5);
    time.now = 510;
    EXPECT_TRUE(sim.stepWorld());
    EXPECT_NEAR(fallSpeed(body), -29.43 * 0.51, 1e-5);
}

struct Drift {
    const char* what;
    dReal speed;         // along x
    dReal angularSpeed;  // about x
    bool rests;
};

TEST(AutoDisable, BodyRestsAfterSixStepsWithBothSpeedsAtMostRootOfATenth) {
    // sqrt(0.1) = 0.31623
    const Drift cases[] = {
        {"slow slide", 0.30, 0.0, true},           {"slow spin", 0.0, 0.30, true},
        {"slow slide and spin", 0.30, 0.30, true}, {"slide just under", 0.316, 0.0, true},
        {"slide just over", 0.317, 0.0, false},    {"spin just over", 0.0, 0.317, false},
        {"fast spin, no slide", 0.0, 3.0, false},
    };
    WorldSettings weightless = kLabWorld;
    weightless.gravity = 0;
    for (const Drift& c : cases) {
        SCOPED_TRACE(c.what);
        ScriptedTime time;
        SimWorld sim(weightless, time.sources());
        dBodyID body = dBodyCreate(sim.getWorld());
        // The engine never rests a body without joints, so the body runs on a
        // rail along x that lets it slide along and turn about the rail.
        dJointID rail = dJointCreatePiston(sim.getWorld(), nullptr);
        dJointAttach(rail, body, nullptr);
        dJointSetPistonAnchor(rail, 0, 0, 0);
        dJointSetPistonAxis(rail, 1, 0, 0);
        // Identity inertia and no forces: both speeds stay as set.
        dBodySetLinearVel(body, c.speed, 0, 0);
        dBodySetAngularVel(body, c.angularSpeed, 0, 0);
        for (int i = 0; i < 5; ++i) sim.stepBy(0.016);
        EXPECT_TRUE(dBodyIsEnabled(body));
        sim.stepBy(0.016);
        EXPECT_EQ(dBodyIsEnabled(body) == 0, c.rests);
        const dReal x = dBodyGetPosition(body)[0];
        for (int i = 0; i < 50; ++i) sim.stepBy(0.016);
        EXPECT_EQ(dBodyIsEnabled(body) == 0, c.rests);
        if (c.rests) {
            EXPECT_EQ(dBodyGetPosition(body)[0], x);
        } else {
            EXPECT_NEAR(dBodyGetPosition(body)[0], x + 50 * 0.016 * c.speed, 1e-6);
        }
    }
}

}  // namespace
}  // namespace gaitlab

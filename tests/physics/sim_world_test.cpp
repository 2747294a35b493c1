#include "physics/sim_world.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>

#include "humanoid/program_definition.h"

namespace gaitlab {
namespace {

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
};

class WorldParametersTest : public ::testing::TestWithParam<WorldParameters> {};

TEST_P(WorldParametersTest, AreSetOnTheEngineWorld) {
    const WorldParameters& p = GetParam();
    SimWorld sim(*p.settings);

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
                             // The lab program keeps the single-precision default CFM.
                             WorldParameters{"lab", &labProgram().world, -39.24, 0.8, 1e-5},
                             WorldParameters{"bench", &benchProgram().world, -29.43, 0.6, 0.01}),
                         [](const auto& info) { return std::string(info.param.program); });

// The world steps exactly the interval it is given, however long: bounds on
// intervals belong to whoever measures them.
TEST(StepBy, StepsTheGivenIntervalAndCountsIt) {
    const struct {
        const WorldSettings* settings;
        double gravity;
        dReal dt;
    } cases[] = {
        {&labProgram().world, -39.24, 0.001}, {&labProgram().world, -39.24, 1.0 / 60},
        {&labProgram().world, -39.24, 0.25},  {&benchProgram().world, -29.43, 0.016},
        {&benchProgram().world, -29.43, 0.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.dt);
        SimWorld sim(*c.settings);
        dBodyID body = freeBody(sim);
        sim.stepBy(c.dt);
        EXPECT_NEAR(fallSpeed(body), c.gravity * c.dt, 1e-5);
        sim.stepBy(c.dt);
        EXPECT_NEAR(fallSpeed(body), 2 * c.gravity * c.dt, 1e-5);
        EXPECT_EQ(sim.stepCount(), 2);
        EXPECT_EQ(sim.simulatedSeconds(), 2 * c.dt);
    }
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
    WorldSettings weightless = labProgram().world;
    weightless.gravity = 0;
    for (const Drift& c : cases) {
        SCOPED_TRACE(c.what);
        SimWorld sim(weightless);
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

/*
 * Pins down how bad body state is caught at two points. One test lets a NaN reach the engine and
 * expects the failed step to surface as an EngineError that leaves that world unusable, with the
 * same box drop run before and after as a control. The other asks runawayReason about bodies that
 * are never stepped, so bad values are described while the engine is still untouched.
 */
#include "physics/engine_errors.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>

#include "humanoid/program_definition.h"
#include "physics/sim_world.h"

namespace gaitlab {
namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// A box dropped onto a plane for a second of steps: where it ends up.
std::array<dReal, 3> dropABox() {
    SimWorld sim(labProgram().world);
    dCreatePlane(sim.getSpace(), 0, 1, 0, 0);
    dBodyID body = dBodyCreate(sim.getWorld());
    dGeomID box = dCreateBox(sim.getSpace(), 1, 1, 1);
    dGeomSetBody(box, body);
    dBodySetPosition(body, 0.3, 2, 0.1);
    // Spin about all three axes makes the box land tumbling, at about a quarter of the simulated
    // second, so the result depends on contacts as well as free fall.
    dBodySetAngularVel(body, 1, 2, 3);
    for (int i = 0; i < 60; ++i) sim.stepBy(1.0 / 60);
    const dReal* p = dBodyGetPosition(body);
    // Copied out because p points into the body's own storage, which dBodyDestroy frees.
    const std::array<dReal, 3> at{p[0], p[1], p[2]};
    dGeomDestroy(box);
    dBodyDestroy(body);
    return at;
}

// ODE stops inside a step on a rotation it cannot normalise; by default
// that aborts the process. Here it is an exception, the world is broken,
// and every other world, before and after, steps as if nothing happened.
TEST(EngineErrors, AStepTheEngineFailsInThrowsAndOtherWorldsGoOn) {
    const std::array<dReal, 3> before = dropABox();
    auto sim = std::make_unique<SimWorld>(labProgram().world);
    dBodyID body = dBodyCreate(sim->getWorld());
    dBodySetAngularVel(body, kNaN, 0, 0);
    try {
        sim->stepBy(1.0 / 60);
        ADD_FAILURE() << "the engine stepped a NaN angular velocity";
    } catch (const EngineError& error) {
        const std::string message = error.what();
        // rfind with position 0 can match only at the start, so this is a prefix test.
        EXPECT_EQ(message.rfind("ODE internal error 1: assertion", 0), 0u) << message;
        EXPECT_EQ(message.find('\n'), std::string::npos) << message;
    }
    EXPECT_TRUE(sim->broken());
    EXPECT_THROW(sim->stepBy(1.0 / 60), EngineError);
    keepBroken(std::move(sim));
    const std::array<dReal, 3> after = dropABox();
    // Compared exactly, without a tolerance: any engine state left over from the failed step that
    // nudged the drop would show.
    EXPECT_EQ(after, before);
}

TEST(EngineErrors, ARunawayBodyIsNamedBeforeTheEngineStepsIt) {
    SimWorld sim(labProgram().world);
    // An empty reason means the body may be stepped. The speed cases bracket the limit: 9e5 passes
    // and 2e6 is refused.
    const struct {
        const char* why;
        void (*set)(dBodyID);
        std::optional<std::string> reason;
    } cases[] = {
        {"at rest", [](dBodyID) {}, std::nullopt},
        {"fast, but as fast as anything in the lab goes",
         [](dBodyID b) { dBodySetLinearVel(b, 0, -9e5, 0); }, std::nullopt},
        {"a NaN position", [](dBodyID b) { dBodySetPosition(b, 0, kNaN, 0); }, "is not finite"},
        {"an infinite torque to come",
         [](dBodyID b) { dBodyAddTorque(b, std::numeric_limits<double>::infinity(), 0, 0); },
         "is not finite"},
        {"a NaN spin", [](dBodyID b) { dBodySetAngularVel(b, 0, 0, kNaN); }, "is not finite"},
        {"too far", [](dBodyID b) { dBodySetPosition(b, 3e8, 0, 0); },
         "is 3e+08 units from the origin"},
        {"too fast", [](dBodyID b) { dBodySetLinearVel(b, 0, -2e6, 0); },
         "is moving at 2e+06 units/s"},
        {"spinning too fast", [](dBodyID b) { dBodySetAngularVel(b, 0, 5e6, 0); },
         "is spinning at 5e+06 rad/s"},
    };
    for (const auto& c : cases) {
        // A fresh body for each case keeps one case's NaN or infinity out of the next.
        dBodyID body = dBodyCreate(sim.getWorld());
        c.set(body);
        EXPECT_EQ(runawayReason(body), c.reason) << c.why;
        dBodyDestroy(body);
    }
}

}  // namespace
}  // namespace gaitlab

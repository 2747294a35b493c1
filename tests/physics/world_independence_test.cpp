// Worlds keep all of their state: stepped interleaved with another world in
// one process, each follows exactly the trajectory it follows alone.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <array>
#include <memory>
#include <vector>

#include "humanoid/program_definition.h"
#include "physics/sim_world.h"

namespace gaitlab {
namespace {

// Ten sweeps: from eight on QuickStep shuffles its constraints with ODE's
// process-wide random seed, so a world that did not keep its own would take
// another world's shuffles.
WorldSettings reorderingWorld() {
    WorldSettings settings = benchProgram().world;
    settings.gravity = -9.81f;
    settings.erp = 0.2f;
    settings.cfm = 1e-5f;
    settings.iterations = 10;
    settings.autoDisable = false;
    settings.contact.friction = 0.6;
    return settings;
}

// A leaning stack of boxes on a slab, `lean` apart sideways: many contact
// constraints, so the order in which they are solved shows in the result.
class Stack {
  public:
    Stack(double lean) : sim(reorderingWorld()) {
        dGeomSetPosition(dCreateBox(sim.getSpace(), 20, 1, 20), 0, -0.5, 0);
        for (int i = 0; i < 6; ++i) {
            dBodyID body = dBodyCreate(sim.getWorld());
            dBodySetPosition(body, lean * i, 0.5 + 1.01 * i, 0.1 * i);
            dGeomSetBody(dCreateBox(sim.getSpace(), 1, 1, 1), body);
            bodies.push_back(body);
        }
    }

    void step() { sim.stepBy(1.0 / 60); }

    std::vector<dReal> positions() const {
        std::vector<dReal> all;
        for (dBodyID body : bodies) {
            const dReal* p = dBodyGetPosition(body);
            all.insert(all.end(), p, p + 3);
        }
        return all;
    }

  private:
    SimWorld sim;
    std::vector<dBodyID> bodies;
};

constexpr int kSteps = 240;

std::vector<dReal> alone(double lean) {
    Stack stack(lean);
    for (int i = 0; i < kSteps; ++i) stack.step();
    return stack.positions();
}

TEST(WorldIndependence, InterleavedWorldsEachFollowTheirTrajectoryAlone) {
    const std::vector<dReal> expectedA = alone(0.3);
    const std::vector<dReal> expectedB = alone(-0.2);
    ASSERT_NE(expectedA, expectedB);

    auto a = std::make_unique<Stack>(0.3);
    Stack b(-0.2);
    for (int i = 0; i < kSteps; ++i) {
        a->step();
        // B steps twice as often for a while, so the two histories differ.
        b.step();
        if (i < kSteps / 2) b.step();
    }
    EXPECT_EQ(a->positions(), expectedA);

    // A world destroyed halfway leaves the engine to the other.
    Stack c(-0.2);
    {
        Stack d(0.3);
        for (int i = 0; i < kSteps / 2; ++i) {
            d.step();
            c.step();
        }
    }
    for (int i = kSteps / 2; i < kSteps; ++i) c.step();
    EXPECT_EQ(c.positions(), expectedB);
}

}  // namespace
}  // namespace gaitlab

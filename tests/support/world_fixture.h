#pragma once

#include <gtest/gtest.h>
#include <ode/ode.h>

#include "humanoid/program_definition.h"
#include "physics/sim_world.h"

namespace gaitlab::testing {

// A world of the given program with the ground slab: a bodiless 30 x 1 x 30
// box geom at (0, -3, 0), its top face at y = -2.5. The slab is a plain geom so
// that tests without the scene library can use it; the space destroys it.
class WorldFixture : public ::testing::Test {
  protected:
    static constexpr dReal kSlabTop = -2.5;
    static constexpr dReal kStepSeconds = 0.016;

    WorldFixture() : WorldFixture(labProgram().world) {}
    explicit WorldFixture(const WorldSettings& settings)
        : sim(settings), slab(dCreateBox(sim.getSpace(), 30, 1, 30)) {
        dGeomSetPosition(slab, 0, -3, 0);
    }

    dWorldID world() const { return sim.getWorld(); }
    dSpaceID space() const { return sim.getSpace(); }

    // n collision passes and world steps of dt seconds each.
    void step(int n, dReal dt = kStepSeconds) {
        for (int i = 0; i < n; ++i) sim.stepBy(dt);
    }

    SimWorld sim;
    dGeomID slab;
};

// The same with the bench program's world.
class BenchWorldFixture : public WorldFixture {
  protected:
    BenchWorldFixture() : WorldFixture(benchProgram().world) {}
};

}  // namespace gaitlab::testing

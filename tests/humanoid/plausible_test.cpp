// When a figure stops being something the engine simulates plausibly: a
// segment that went through the ground, not one a hard step presses into it.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <memory>

#include "humanoid/body_library.h"
#include "humanoid/humanoid.h"
#include "support/world_fixture.h"

namespace gaitlab {
namespace {

class StandingWalker : public testing::WorldFixture {
  protected:
    StandingWalker() : body(builtInBody("walker")) {
        const Placement placement{{0, kGroundHeight + body->originAboveGround(), 0}, {0, 0, 0}};
        figure = std::make_unique<Humanoid>(sim, body, placement, nullptr);
    }

    // Puts the right foot's centre this far under the ground, level.
    void sinkFoot(double depth) {
        dBodyID foot = figure->segment("r_foot").getBody();
        const dReal* p = dBodyGetPosition(foot);
        dBodySetPosition(foot, p[0], kGroundHeight - depth, p[2]);
    }

    std::shared_ptr<const BodyDefinition> body;
    std::unique_ptr<Humanoid> figure;
};

TEST_F(StandingWalker, AFootPressedPastItsCentreIsPlausibleOneWhollyUnderIsNot) {
    ASSERT_TRUE(figure->plausible());
    // The sole is 0.3 thick: its centre 0.05 under the ground, its top above.
    sinkFoot(0.05);
    EXPECT_TRUE(figure->plausible());
    // Its top 0.01 under the ground: through it.
    sinkFoot(0.16);
    EXPECT_FALSE(figure->plausible());
}

}  // namespace
}  // namespace gaitlab

// How low and how high a segment reaches, however it is turned, and when
// that counts as touching the ground.
#include "humanoid/figure_parts.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <memory>
#include <stdexcept>

#include "support/world_fixture.h"

namespace gaitlab {
namespace {

// Pairs bare segment definitions, which set only a name and a shape, with engine bodies that are
// given the sizes, so the reach checked here follows from the body's own dimensions and pose.
class SegmentReach : public testing::WorldFixture {
  protected:
    SegmentDefinition box{.name = "foot", .shape = SegmentShape::Box};
    SegmentDefinition sphere{.name = "head", .shape = SegmentShape::Sphere};
};

TEST_F(SegmentReach, ABoxReachesDownByItsTurnedHalfSizes) {
    BoxBody foot(world(), space(), 2, 1, 0.5);
    foot.setPosition({0, 3, 0});
    struct Row {
        const char* what;
        double aboutZ;  // the turn, radians
        double lowest;
    };
    const Row rows[] = {
        {"as built: half its height", 0, 3 - 0.5},
        {"on its end: half its length", M_PI / 2, 3 - 1},
        {"on an edge: both halves, at 45 degrees", M_PI / 4, 3 - (1 + 0.5) * std::sqrt(0.5)},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The rotation set is absolute, so each row starts from the unturned box and the turns
        // don't add up.
        dMatrix3 r;
        dRFromAxisAndAngle(r, 0, 0, 1, row.aboutZ);
        dBodySetRotation(foot.getBody(), r);
        EXPECT_NEAR(lowestCorner(foot), row.lowest, 1e-6);
        EXPECT_NEAR(lowestPoint(box, foot), row.lowest, 1e-6);
        // A box is symmetric about its centre at y = 3, so the top lies as far above it as the
        // bottom lies below: at 45 degrees about 1.061 each way, hence 1.939 and 4.061.
        EXPECT_NEAR(highestPoint(box, foot), 3 + (3 - row.lowest), 1e-6);
    }
}

TEST_F(SegmentReach, ASphereReachesItsRadiusEitherWay) {
    SphereBody head(world(), space(), 0.4f);
    head.setPosition({1, 1, 2});
    EXPECT_NEAR(lowestPoint(sphere, head), 0.6, 1e-6);
    EXPECT_NEAR(highestPoint(sphere, head), 1.4, 1e-6);
}

TEST(GroundContact, AFootTouchesWithinItsMarginOfTheGround) {
    EXPECT_TRUE(touchesGround(kGroundHeight - 0.1));  // pressed into it
    // This line and the next bracket the margin between 0.019 and 0.021 above the ground.
    EXPECT_TRUE(touchesGround(kGroundHeight + 0.019));
    EXPECT_FALSE(touchesGround(kGroundHeight + 0.021));
    EXPECT_FALSE(touchesGround(kGroundHeight + 1));
}

TEST_F(SegmentReach, OnlyABoxIsABox) {
    BodyDefinition body;
    // Definitions and built parts are matched by index, so both lists must keep the same order.
    body.segments = {box, sphere};
    FigureParts parts;
    parts.segments.push_back(std::make_unique<BoxBody>(world(), space(), 1, 1, 1));
    parts.segments.push_back(std::make_unique<SphereBody>(world(), space(), 1));
    EXPECT_EQ(&boxOf(body, parts, 0), parts.segments[0].get());
    try {
        boxOf(body, parts, 1);
        ADD_FAILURE() << "a sphere taken for a box";
    } catch (const std::invalid_argument& e) {
        // The message takes its name from the definition at that index.
        EXPECT_STREQ(e.what(), "segment 'head' is no box");
    }
}

}  // namespace
}  // namespace gaitlab

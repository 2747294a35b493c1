// Where the lab puts down a figure in an evolved body's world: the nearest
// whole-unit spot from where it is wanted at which its footprint keeps clear
// of every other figure's.
#include "app/lab/free_spot.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace gaitlab {
namespace {

// A figure one unit wide and deep about its spot.
constexpr Footprint kUnitFigure{-0.5, -0.5, 0.5, 0.5};

Footprint around(double x, double z, double half = 0.5) {
    return Footprint{x - half, z - half, x + half, z + half};
}

TEST(FreeSpot, TheNearestClearSpotOnTheGridThroughWhereItIsWanted) {
    const struct {
        const char* why;
        std::vector<Footprint> taken;
        GroundSpot near;
        GroundSpot expected;
    } cases[] = {
        {"nothing taken: where it is wanted", {}, {3, -4}, {3, -4}},
        {"a footprint far off changes nothing", {around(20, 20)}, {0, 0}, {0, 0}},
        // One unit off in x or z is as near; across the walk (x) comes first,
        // the lower x before the higher. At x = -1 the figures would be 0
        // apart, inside the gap; at -2 they are 1 apart.
        {"taken where wanted: across the walk", {around(0, 0)}, {0, 0}, {-2, 0}},
        {"and the left too: the right", {around(0, 0), around(-2, 0)}, {0, 0}, {2, 0}},
        // A row across x from -3 to 3 leaves only spots ahead or behind, or
        // past its ends; (0, -2) and (0, 2) are nearest, the lower z first.
        {"a row across the walk: behind it",
         {around(-3, 0), around(-2, 0), around(-1, 0), around(0, 0), around(1, 0), around(2, 0),
          around(3, 0)},
         {0, 0},
         {0, -2}},
        // Spots are whole units from where they are wanted, not whole units.
        {"off the whole units: its own grid", {around(0.5, 0.25)}, {0.5, 0.25}, {-1.5, 0.25}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.why);
        const GroundSpot spot = freeSpot(kUnitFigure, c.taken, c.near);
        EXPECT_DOUBLE_EQ(spot.x, c.expected.x);
        EXPECT_DOUBLE_EQ(spot.z, c.expected.z);
    }
}

TEST(FreeSpot, KeepsTheGapAndNoMore) {
    // A footprint whose right edge is at x = 1: a unit figure at x = 2 keeps
    // exactly the gap of 0.5 from it; one at x = 1.5 would keep none.
    const std::vector<Footprint> taken = {Footprint{-1, -1, 1, 1}};
    GroundSpot spot = freeSpot(kUnitFigure, taken, {1, 0}, 0.5);
    EXPECT_DOUBLE_EQ(spot.x, 2);
    EXPECT_DOUBLE_EQ(spot.z, 0);
    // Without a gap, touching is clear.
    spot = freeSpot(kUnitFigure, taken, {1, 0}, 0);
    EXPECT_DOUBLE_EQ(spot.x, 2);
    spot = freeSpot(kUnitFigure, taken, {0, 0}, 0);
    EXPECT_DOUBLE_EQ(spot.x, -2);
}

TEST(FreeSpot, AFigureOffItsSpotIsPlacedByWhatItCovers) {
    // A figure reaching 2 units ahead of its spot and none behind, wanted just
    // behind a footprint: moved back until its front clears it.
    const Footprint reachingAhead{-0.5, 0, 0.5, 2};
    const std::vector<Footprint> taken = {Footprint{-10, 1, 10, 2}};
    const GroundSpot spot = freeSpot(reachingAhead, taken, {0, 0}, 0.5);
    EXPECT_DOUBLE_EQ(spot.x, 0);
    EXPECT_DOUBLE_EQ(spot.z, -2);  // front at 0, 1 short of the footprint
}

TEST(FreeSpot, ACrowdCoveringTheWholeSearchIsPassedOnItsRight) {
    // One footprint covering every spot within the search: the spot past its
    // +x edge, level with where the figure was wanted.
    const double half = kFarthestSearch + 10;
    const std::vector<Footprint> taken = {Footprint{-half, -half, half, half}};
    const GroundSpot spot = freeSpot(kUnitFigure, taken, {0, 3}, 0.5);
    EXPECT_DOUBLE_EQ(spot.x, half + 1);  // its left edge 0.5 past the crowd's
    EXPECT_DOUBLE_EQ(spot.z, 3);
}

}  // namespace
}  // namespace gaitlab

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <optional>

#include "app/lab/lab_scene.h"
#include "brain/random_source.h"

namespace gaitlab {
namespace {

constexpr int kFigures = 20;
constexpr double kStep = 1.0 / 60;
constexpr int kCycles = 60 * 60;  // a minute of simulated time
constexpr double kSlabHalfWidth = 15;
// The longest chain from the torso's centre to a segment's centre at s = 1.3
// (hip anchor, knee anchor, shin centre: 1.326 + 2.234 + 1.154), plus room
// for the joints' give under these torques (about 0.5 seen).
constexpr double kReach = 4.714 + 1.0;

// The lab idle cycle with a fixed step instead of its timer.
TEST(LabFiguresOverTime, TwentyDrivenFiguresStayFiniteForAMinute) {
    LabScene scene(std::nullopt);
    for (int i = 0; i < kFigures; ++i) scene.spawnHumanoid();

    double largest = 0, farthest = 0;
    for (int cycle = 0; cycle < kCycles; ++cycle) {
        scene.stepFixed(kStep);
        for (const auto& figure : scene.getHumanoids()) {
            const dReal* torso = dBodyGetPosition(figure->getBody());
            for (SceneObject* segment : figure->segments()) {
                const dReal* p = dBodyGetPosition(segment->getBody());
                ASSERT_TRUE(std::isfinite(p[0]) && std::isfinite(p[1]) && std::isfinite(p[2]))
                    << "at " << cycle * kStep << " s";
                largest = std::max({largest, std::fabs(p[0]), std::fabs(p[1]), std::fabs(p[2])});
                farthest = std::max(farthest,
                                    std::hypot(p[0] - torso[0], p[1] - torso[1], p[2] - torso[2]));
            }
        }
    }
    // The joints hold: no segment drifts from its figure.
    EXPECT_LT(farthest, kReach);

    int offSlab = 0;
    for (const auto& figure : scene.getHumanoids()) {
        const Vec3d at = figure->getPosition();
        offSlab += std::fabs(at.x) > kSlabHalfWidth || std::fabs(at.z) > kSlabHalfWidth;
    }
    // What the figures did, for whoever tunes the gains.
    RecordProperty("figuresOffSlab", offSlab);
    RecordProperty("largestCoordinate", std::to_string(largest));
    std::cout << offSlab << " of " << kFigures << " figures off the slab; largest |coordinate| "
              << largest << "; farthest segment from its torso " << farthest << "\n";
}

}  // namespace
}  // namespace gaitlab

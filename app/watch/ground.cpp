#include "app/watch/ground.h"

#include <cmath>

#include "humanoid/humanoid.h"

namespace gaitlab {

namespace {
constexpr Colour kLineColour{0.3f, 0.3f, 0.3f, 1.0f};
// Inside the view's far plane (500) from wherever the camera orbits.
constexpr float kPlaneHalfWidth = 400.0f;
constexpr float kPlaneDepth = 0.1f;
// Farther out the lines shrink under a pixel and shimmer.
constexpr int kLineReach = 20;
constexpr float kLineWidth = 0.05f;
// Just over the plane, so that depth testing never mixes the two.
constexpr float kLineHeight = 0.01f;
}  // namespace

void drawGround(Renderer& renderer, double centreX, double centreZ) {
    // Whole units, so that moving the centre never moves a line.
    const double x0 = std::round(centreX);
    const double z0 = std::round(centreZ);
    const auto ground = static_cast<float>(kGroundHeight);
    renderer.setMaterial(kGroundColour);
    renderer.drawBox(
        DrawPose{{static_cast<float>(x0), ground - kPlaneDepth / 2, static_cast<float>(z0)},
                 nullptr},
        2 * kPlaneHalfWidth, kPlaneDepth, 2 * kPlaneHalfWidth);
    renderer.setMaterial(kLineColour);
    const float length = 2.0f * kLineReach;
    const float y = ground + kLineHeight / 2;
    for (int i = -kLineReach; i <= kLineReach; ++i) {
        // Along x at z0 + i, and along z at x0 + i.
        renderer.drawBox(DrawPose{{static_cast<float>(x0), y, static_cast<float>(z0 + i)}, nullptr},
                         length, kLineHeight, kLineWidth);
        renderer.drawBox(DrawPose{{static_cast<float>(x0 + i), y, static_cast<float>(z0)}, nullptr},
                         kLineWidth, kLineHeight, length);
    }
}

}  // namespace gaitlab

/*
 * Draws the path a figure has walked as flat dots, and a short dotted line from its torso along
 * the commanded heading. update() stores the torso's ground position and heading and, when far
 * enough from the last dot, adds one; draw() shows what the latest update left.
 */
#include "app/watch/trail.h"

#include <cmath>

#include "app/watch/ground.h"

namespace gaitlab {

namespace {
// Over the ground's lines (0.01) and under the footprints (0.015), which
// cover it where a foot stands on the path.
constexpr float kDotHeight = 0.0125f;
constexpr float kDotSize = 0.2f;
constexpr Colour kWalkedColour{0.85f, 0.75f, 0.3f, 1.0f};
constexpr Colour kHeadingColour{0.2f, 0.65f, 0.3f, 1.0f};
constexpr double kHeadingDotSpacing = 0.6;
// ODE's 3x4 row layout: an identity turn, with the fourth value of each row unused.
const dReal kUpright[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
}  // namespace

void Trail::update(const Humanoid& figure) {
    const dReal* p = dGeomGetPosition(figure.getTorso().getGeom());
    torso = {static_cast<float>(p[0]), static_cast<float>(p[2])};
    heading = figure.command().heading;
    // Measured from the last dot, not the last step, so slow movement still adds up to a new one.
    // The torso and heading above are already current when this returns early.
    if (!walked.empty() &&
        std::hypot(torso.x - walked.back().x, torso.z - walked.back().z) < kSpacing) {
        return;
    }
    walked.push_back(torso);
    if (walked.size() > kMostDots) walked.pop_front();
}

void Trail::clear() {
    walked.clear();
    torso = {0, 0};
    heading = 0;
}

void Trail::draw(Renderer& renderer) const {
    // After clear() the torso is only a placeholder at the origin, so no heading line is drawn
    // from there.
    if (walked.empty()) return;
    const auto y = static_cast<float>(kGroundHeight) + kDotHeight / 2;
    renderer.setMaterial(kWalkedColour);
    for (const Dot& dot : walked) {
        renderer.drawBox(DrawPose{{dot.x, y, dot.z}, kUpright}, kDotSize, kDotHeight, kDotSize);
    }
    // Headings turn from +z towards +x, the figure's left as built.
    renderer.setMaterial(kHeadingColour);
    // Starting at 1 keeps the torso's own spot free: at heading 0 the dots lie 0.6, 1.2 and so on
    // towards +z.
    for (int i = 1; i <= kHeadingDots; ++i) {
        const double along = i * kHeadingDotSpacing;
        renderer.drawBox(DrawPose{{static_cast<float>(torso.x + along * std::sin(heading)), y,
                                   static_cast<float>(torso.z + along * std::cos(heading))},
                                  kUpright},
                         kDotSize * 1.5f, kDotHeight, kDotSize * 1.5f);
    }
}

}  // namespace gaitlab

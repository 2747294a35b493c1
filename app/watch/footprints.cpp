#include "app/watch/footprints.h"

#include <cmath>

#include "app/watch/ground.h"

namespace gaitlab {

namespace {
// Over the ground's lines, so that a print covers them.
constexpr float kPrintHeight = 0.015f;
// A foot counts as lifted only this far up, so that the engine's jitter of
// a resting foot leaves no row of prints.
constexpr double kLifted = 0.05;
constexpr Colour kFreshPrint{0.15f, 0.15f, 0.2f, 1.0f};
}  // namespace

void Footprints::update(const Humanoid& figure, double time) {
    now = time;
    while (!marks.empty() && marks.front().time <= time - kLastingSeconds) marks.pop_front();
    const std::vector<int>& footSegments = figure.definition().feet;
    feet.resize(footSegments.size());
    for (std::size_t i = 0; i < footSegments.size(); ++i) {
        const BoxBody& box = figure.box(footSegments[i]);
        const double lowest = lowestCorner(box);
        Foot& foot = feet[i];
        if (lowest > kGroundHeight + kLifted) {
            foot.down = false;
            continue;
        }
        if (lowest > kGroundHeight + kFootTouching) continue;
        const dReal* p = dGeomGetPosition(box.getGeom());
        const dReal* r = dGeomGetRotation(box.getGeom());
        // The centre of the face at the foot's local -y.
        const double half = box.getLengthY() / 2.0;
        const auto x = static_cast<float>(p[0] - r[1] * half);
        const auto z = static_cast<float>(p[2] - r[9] * half);
        // A foot that stands still renews its print before the print fades.
        if (foot.down && std::hypot(x - foot.lastX, z - foot.lastZ) < kSpacing &&
            time - foot.lastTime < kLastingSeconds / 2) {
            continue;
        }
        foot.down = true;
        foot.lastX = x;
        foot.lastZ = z;
        foot.lastTime = time;
        // The heading of the foot's local z on the ground.
        const double heading = std::atan2(r[2], r[10]);
        const dReal c = std::cos(heading), s = std::sin(heading);
        marks.push_back(Print{.x = x,
                              .z = z,
                              .rotation = {c, 0, s, 0, 0, 1, 0, 0, -s, 0, c, 0},
                              .width = box.getLengthX(),
                              .length = box.getLengthZ(),
                              .time = time});
    }
}

void Footprints::clear() {
    marks.clear();
    feet.clear();
    now = 0;
}

void Footprints::draw(Renderer& renderer) const {
    const auto y = static_cast<float>(kGroundHeight) + kPrintHeight / 2;
    // Newest first: where prints overlap at the same height the one drawn
    // first stays in front.
    for (auto it = marks.rbegin(); it != marks.rend(); ++it) {
        const Print& print = *it;
        // Fades from the fresh print's colour to the ground's.
        const auto fresh = static_cast<float>(1.0 - (now - print.time) / kLastingSeconds);
        Colour colour{};
        for (int c = 0; c < 3; ++c) {
            colour[c] = kGroundColour[c] + (kFreshPrint[c] - kGroundColour[c]) * fresh;
        }
        colour[3] = 1.0f;
        renderer.setMaterial(colour);
        renderer.drawBox(DrawPose{{print.x, y, print.z}, print.rotation.data()}, print.width,
                         kPrintHeight, print.length);
    }
}

}  // namespace gaitlab

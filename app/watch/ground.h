#pragma once

#include "scene/renderer.h"

namespace gaitlab {

// The episodes' ground as it is, an endless plane at kGroundHeight: drawn
// out to nearly the far plane around (`centreX`, `centreZ`), with a line
// every unit near it. The lines keep their places on the ground, so they
// scroll under a figure the camera follows.
void drawGround(Renderer& renderer, double centreX, double centreZ);

// The ground's grey, for what is drawn on it.
inline constexpr Colour kGroundColour{0.55f, 0.55f, 0.55f, 1.0f};

}  // namespace gaitlab

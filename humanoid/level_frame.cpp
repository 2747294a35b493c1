#include "humanoid/level_frame.h"

#include <cmath>

namespace gaitlab {

LevelFrame::LevelFrame(dWorldID world) {
    dVector3 g;
    dWorldGetGravity(world, g);
    const double length = std::sqrt(g[0] * g[0] + g[1] * g[1] + g[2] * g[2]);
    // Straight down, or no gravity at all: nothing says up but the ground.
    if ((g[0] == 0 && g[2] == 0 && g[1] <= 0) || length == 0) return;
    double up[3];
    for (int k = 0; k < 3; ++k) up[k] = -g[k] / length;
    // Forward is the ground's +z with its part along up taken out; left
    // completes the right-handed frame (left x up = forward).
    const double along = up[2];
    double f[3] = {-along * up[0], -along * up[1], 1 - along * up[2]};
    const double fLength = std::sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    // Gravity along the ground leaves no level forward; no slope comes near.
    if (fLength < 1e-9) return;
    level = false;
    for (int k = 0; k < 3; ++k) {
        upAxis[k] = up[k];
        forwardAxis[k] = f[k] / fLength;
    }
    leftAxis[0] = upAxis[1] * forwardAxis[2] - upAxis[2] * forwardAxis[1];
    leftAxis[1] = upAxis[2] * forwardAxis[0] - upAxis[0] * forwardAxis[2];
    leftAxis[2] = upAxis[0] * forwardAxis[1] - upAxis[1] * forwardAxis[0];
}

void LevelFrame::turn(double heading) {
    const double c = std::cos(heading), s = std::sin(heading);
    for (int k = 0; k < 3; ++k) {
        const double forward = forwardAxis[k], left = leftAxis[k];
        forwardAxis[k] = c * forward + s * left;
        leftAxis[k] = c * left - s * forward;
    }
    level = false;
}

}  // namespace gaitlab

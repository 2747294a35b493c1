#pragma once

#include <vector>

namespace gaitlab {

// A shove on the torso: a horizontal force held for `duration` seconds,
// sized so that it would change the whole figure's velocity by `sideways`
// (along x, + towards the figure's left) and `forward` (along z) units per
// second were the figure one rigid body. A unit is a quarter metre.
struct Push {
    double at = 0;  // seconds into the episode; taken at the step that starts then
    double sideways = 0;
    double forward = 0;
    double duration = 0.1;
};

// What an episode does to its figure besides what its start does: pushes,
// a ground sloping along the walking direction, other friction, heavier or
// lighter segments and noise on the network's outputs. The default does
// nothing, and an episode without one is the episode as ever.
struct Perturbation {
    std::vector<Push> pushes;
    double slopeDegrees = 0;  // + uphill along +z
    double friction = 1;      // times the body's own
    double mass = 1;          // times every segment's mass (and inertia)
    double outputNoise = 0;   // standard deviation of normal noise on each output

    bool any() const {
        return !pushes.empty() || slopeDegrees != 0 || friction != 1 || mass != 1 ||
               outputNoise != 0;
    }
};

}  // namespace gaitlab

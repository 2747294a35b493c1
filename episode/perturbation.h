#pragma once

#include <vector>

namespace gaitlab {

// The sideways hold at strength 1, per unit of the figure's mass: torque per
// unit of the torso's up axis leaning sideways, and per unit of its angular
// speed about the walking direction. The walker's gravity topples it with
// about 200 per unit of mass; at 300 a figure that never balances stands.
inline constexpr double kSidewaysHoldStiffness = 300;
inline constexpr double kSidewaysHoldDamping = 60;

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
    // Training wheels: a hand on the torso that holds it against falling
    // sideways, a torque about the walking direction of this many times
    // kSidewaysHoldStiffness per unit of sideways lean (and damping to
    // match). At 1 it holds up a figure that never balances; help, not harm,
    // and only ever given in training.
    double sidewaysHold = 0;
    // What leaning on the hold costs: a positive score is divided by 1 +
    // this times the hold's mean torque over its own at a unit lean at
    // strength 1. A gait that balances itself needs no hold, so the cost
    // leads a held search towards the gait that survives the hold's going.
    double holdCost = 0;
    // A lean the hold leaves alone: it holds only what leans further, so
    // that within this the figure balances on its own.
    double holdSlack = 0;

    bool any() const {
        return !pushes.empty() || slopeDegrees != 0 || friction != 1 || mass != 1 ||
               outputNoise != 0 || sidewaysHold != 0 || holdCost != 0;
    }
};

}  // namespace gaitlab

#pragma once

#include <array>

#include "brain/random_source.h"
#include "scene/renderer.h"
#include "scene/vec3d.h"

namespace gaitlab {

// Where a new figure appears.
enum class Placing {
    RandomDrop,  // over a random whole-numbered (x, z) in -10..9, with a random push
    FixedSpot,   // on the settings' spot, not pushed
};

// Everything in which the programs' humanoids differ, side by side.
struct HumanoidSettings {
    // Torque per unit of network output on each output channel: right and left
    // shoulder, elbow, hip, knee.
    std::array<float, 8> gains;
    Placing placing;
    Vec3d spot;  // the torso centre; a random drop takes only its height
    Colour bodyColour;
    Colour leftForearmColour;  // the bench marks the figure's +x side
};

inline constexpr float kTorquePerOutput = 1000.0f;
inline constexpr Colour kDarkRed{0.5f, 0.0f, 0.0f, 1.0f};
inline constexpr Colour kOlive{0.5f, 0.5f, 0.0f, 1.0f};

inline constexpr HumanoidSettings kLabHumanoid{
    {1, 1, 1, 1, 5, 5, 2, 2}, Placing::RandomDrop, {0.0, 10.0, 0.0}, kDarkRed, kDarkRed};
inline constexpr HumanoidSettings kBenchHumanoid{
    {1, 1, 1, 1, 1, 1, 1, 1}, Placing::FixedSpot, {0.0, 3.5, 0.0}, kDarkRed, kOlive};

// The network every humanoid reads and drives: eight hinge angles plus one
// posture measure in, eight hinge torques out.
inline constexpr int kHumanoidInputs = 9;
inline constexpr int kHumanoidOutputs = 8;

// Where a figure's torso starts, and the force the first world step applies
// to it.
struct Placement {
    Vec3d torso;
    Vec3d push;
};

// A random drop draws x, z, fz, fx in that order; a fixed spot draws nothing.
Placement placementFor(const HumanoidSettings& settings, RandomSource& random);

}  // namespace gaitlab

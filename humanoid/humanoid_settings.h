#pragma once

#include <array>

namespace gaitlab {

// Everything in which the two programs' humanoids differ, side by side.
struct HumanoidSettings {
    // Torque per unit of network output on each output channel: right and left
    // shoulder, elbow, hip, knee.
    std::array<float, 8> gains;
    // Lab figures drop from a random spot with a random push; bench figures
    // stand on a fixed spot and are not pushed.
    bool randomPlacement;
    bool randomPush;
    std::array<float, 4> bodyColour;
    std::array<float, 4> leftForearmColour;  // the bench marks the figure's +x side
};

inline constexpr float kTorquePerOutput = 1000.0f;
inline constexpr std::array<float, 4> kDarkRed{0.5f, 0.0f, 0.0f, 1.0f};
inline constexpr std::array<float, 4> kOlive{0.5f, 0.5f, 0.0f, 1.0f};

inline constexpr HumanoidSettings kLabHumanoid{
    {1, 1, 1, 1, 5, 5, 2, 2}, true, true, kDarkRed, kDarkRed};
inline constexpr HumanoidSettings kBenchHumanoid{
    {1, 1, 1, 1, 1, 1, 1, 1}, false, false, kDarkRed, kOlive};

// Placement: lab figures start with the torso centre at height 10 over a
// random whole-numbered (x, z) in -10..9; bench figures at (0, 3.5, 0).
inline constexpr double kLabSpawnHeight = 10.0;
inline constexpr double kBenchSpawn[3] = {0.0, 3.5, 0.0};

// The network every humanoid reads and drives: eight hinge angles plus one
// posture measure in, eight hinge torques out.
inline constexpr int kHumanoidInputs = 9;
inline constexpr int kHumanoidOutputs = 8;

}  // namespace gaitlab

#pragma once

#include <array>

#include "brain/random_source.h"
#include "names/name_table.h"
#include "scene/renderer.h"
#include "scene/vec3d.h"

namespace gaitlab {

// Where a new figure appears.
enum class Placing {
    RandomDrop,  // over a random whole-numbered (x, z) in -10..9, with a random push
    FixedSpot,   // on the settings' spot, not pushed
};

// How a figure's network outputs move its hinges.
enum class ControlMode {
    Torque,  // each output, times its channel's limit, is a hinge torque
    Target,  // each output picks an angle within the hinge's range that its motor tracks
};

// What a figure's network reads: nine values either way.
enum class Sensing {
    Posture,  // the head's height over the right shin, then the eight hinge angles
    // A gait clock (sine and cosine), the torso's forward and sideways tilt,
    // how fast it tilts each way, its forward and sideways speed, and how
    // much higher the right sole is than the left.
    Balance,
};

inline constexpr auto kControlNames = nameTable<ControlMode>(
    "control", {{ControlMode::Target, "target", "outputs are angles that hinge motors track"},
                {ControlMode::Torque, "torque", "outputs are hinge torques"}});
inline constexpr auto kSensingNames = nameTable<Sensing>(
    "sense",
    {{Sensing::Balance, "balance", "a gait clock, the torso's tilt and speed, which foot is lower"},
     {Sensing::Posture, "posture", "the lab's hinge angles and head height"}});

// Everything in which the programs' humanoids differ, side by side.
struct HumanoidSettings {
    // Torque per unit of network output is torquePerOutput times the
    // channel's gain; channels are right and left shoulder, elbow, hip, knee.
    // In target control the same product caps each hinge motor's torque.
    float torquePerOutput;
    std::array<float, 8> gains;
    Placing placing;
    Vec3d spot;  // the torso centre; a random drop takes only its height
    Colour bodyColour;
    Colour leftForearmColour;  // the bench marks the figure's +x side
    // Mass per unit volume of every segment; 0 leaves each segment the
    // engine's unit mass and identity inertia, whatever its size.
    double density;
    ControlMode control;
    double targetGain;  // target control: motor speed per radian from the target
    // ODE applies a motor at its stop as a torque of this fraction of its
    // limit; at 1 a standing figure's knees and elbows, which rest on their
    // stops, are slammed with the full limit every step.
    double motorFudge;
    double shoulderRange;  // target control: the shoulders, which have no stops, reach +-this
    // A motor on both neck axes that holds the head level: speed per radian
    // off level, and its torque limit; 0 leaves the neck limp.
    double neckGain;
    double neckTorque;
    Sensing sensing = Sensing::Posture;
    int clockSteps = 60;  // balance sensing: control steps per turn of the gait clock
};

inline constexpr float kTorquePerOutput = 1000.0f;
inline constexpr Colour kDarkRed{0.5f, 0.0f, 0.0f, 1.0f};
inline constexpr Colour kOlive{0.5f, 0.5f, 0.0f, 1.0f};

inline constexpr HumanoidSettings kLabHumanoid{
    .torquePerOutput = kTorquePerOutput,
    .gains = {1, 1, 1, 1, 5, 5, 2, 2},
    .placing = Placing::RandomDrop,
    .spot = {.x = 0.0, .y = 10.0, .z = 0.0},
    .bodyColour = kDarkRed,
    .leftForearmColour = kDarkRed,
    .density = 0.0,
    .control = ControlMode::Torque,
    .targetGain = 0.0,
    .motorFudge = 1.0,
    .shoulderRange = 0.0,
    .neckGain = 0.0,
    .neckTorque = 0.0,
};
inline constexpr HumanoidSettings kBenchHumanoid{
    .torquePerOutput = kTorquePerOutput,
    .gains = {1, 1, 1, 1, 1, 1, 1, 1},
    .placing = Placing::FixedSpot,
    .spot = {.x = 0.0, .y = 3.5, .z = 0.0},
    .bodyColour = kDarkRed,
    .leftForearmColour = kOlive,
    .density = 0.0,
    .control = ControlMode::Torque,
    .targetGain = 0.0,
    .motorFudge = 1.0,
    .shoulderRange = 0.0,
    .neckGain = 0.0,
    .neckTorque = 0.0,
};

// The network every humanoid reads and drives: nine senses in, eight hinge
// torques or targets out.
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

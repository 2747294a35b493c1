#include "episode/bodies.h"

#include <cmath>

namespace gaitlab {

namespace {

// The sound body: rigid, it stands 20 s on every perturbed start, which the
// lab's figure cannot (docs/evolution-results.md). Gravity stays the lab's
// 4 g, so a unit is a quarter metre and the 8.3-unit figure a 2.1 m person with a
// person's fall time. Every segment has mass and inertia from its volume at
// density 1 (10.09 in all). Friction grows with load (mu 1, no bounce), and
// the segments of one figure never touch each other (the thighs overlap by
// 0.26 in the built pose and other pairs touch flush, which costs contacts
// and drives the joints apart). QuickStep's sweeps are nearly all of an
// episode's cost; 10 rather than the 6 that standing needs, because walking
// learned worse with fewer (see docs/evolution-results.md).
constexpr WorldSettings kSoundWorld{
    .gravity = -39.24f,
    .erp = 0.5f,
    .cfm = 1e-5f,
    .solver = Solver::QuickStep,
    .iterations = 10,
    .autoDisable = false,
    .contact = {.friction = 1.0, .bounce = 0.0, .bounceVelocity = 0.0, .frictionFromLoad = true},
    .selfContacts = false,
};

// Torque limits from the static loads at this mass (M g L = 1750 for the
// 4.42-unit legs): a hip holds 163 with the trunk level on both legs and a
// knee 357 with the thighs level; a shoulder 101 and an elbow 25 with the
// limb held out straight. Motors track targets at 20 rad/s per radian of
// error with a fudge of 0.1, and the neck servo holds the head level.
constexpr HumanoidSettings kSoundHumanoid{
    .torquePerOutput = 1.0f,
    .gains = {150, 150, 40, 40, 400, 400, 400, 400},
    .placing = Placing::FixedSpot,
    .spot = {.x = 0.0, .y = 0.0, .z = 0.0},
    .bodyColour = kDarkRed,
    .leftForearmColour = kDarkRed,
    .density = 1.0,
    .control = ControlMode::Torque,
    .targetGain = 20.0,
    .motorFudge = 0.1,
    .shoulderRange = M_PI / 2,
    .neckGain = 20.0,
    .neckTorque = 50.0,
};

// Worlds for episodes never rest a body: a figure that stood still would
// freeze upright and ignore its network.
WorldSettings episodeWorld(WorldSettings world) {
    world.autoDisable = false;
    return world;
}

// An evolved network carries no offspring genome.
NetDefinition evolved(NetDefinition net) {
    net.buildsOffspring = false;
    return net;
}
const NetDefinition kEvolvedLabNet = evolved(kLabNet);
const NetDefinition kEvolvedBenchNet = evolved(kBenchNet);

}  // namespace

EvolutionBody evolutionBody(Body body, ControlMode control, NetKind net, Sensing sensing) {
    const bool sound = body == Body::Sound;
    ProgramDefinition program{
        .world = episodeWorld(sound ? kSoundWorld : kLabWorld),
        .figure = sound ? kSoundHumanoid : kLabHumanoid,
        .network = net == NetKind::Lab ? kEvolvedLabNet : kEvolvedBenchNet,
        .scale = kFigureScale,
        .view = kLabView,
    };
    program.figure.control = control;
    program.figure.sensing = sensing;
    program.figure.placing = Placing::FixedSpot;
    if (!sound && control == ControlMode::Target) {
        // The lab's figure has no motor settings of its own: track targets as
        // the sound body does, within the lab's torques.
        program.figure.targetGain = kSoundHumanoid.targetGain;
        program.figure.motorFudge = kSoundHumanoid.motorFudge;
        program.figure.shoulderRange = kSoundHumanoid.shoulderRange;
    }
    // The lab's figure reaches 0.3-0.7 units between anchors in ordinary
    // flailing; the sound body 0.33 under random full torques.
    const BodyLimits limits = sound ? BodyLimits{.anchorDrift = 0.75, .speed = 200.0}
                                    : BodyLimits{.anchorDrift = 1.5, .speed = 400.0};
    return EvolutionBody{program, limits};
}

Sensing defaultSensing(Body body) {
    return body == Body::Sound ? Sensing::Balance : Sensing::Posture;
}

}  // namespace gaitlab

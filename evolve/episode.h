#pragma once

#include <cstdint>
#include <vector>

#include "evolve/bodies.h"
#include "humanoid/humanoid.h"

namespace gaitlab {

enum class FitnessKind { Walk, Stand };

// Everything an episode needs besides its network and its start.
struct EpisodeSettings {
    Body body = Body::Sound;
    ControlMode control = ControlMode::Target;
    NetKind net = NetKind::Lab;
    FitnessKind fitness = FitnessKind::Walk;
    double seconds = 20;
    // Every joint locked at its built angle and no network: whether the body
    // can stand at all.
    bool rigid = false;
};

// Which start of which generation of which run: the figure's spot and its
// initial velocities are a hash of these three, so any process builds the
// same start.
struct StartKey {
    std::uint64_t runSeed;
    std::int64_t generation;
    std::int64_t start;
};

enum class Outcome {
    Upright,  // upright to the end
    Fell,     // torso too low or tilted past 45 degrees
    Flew,     // torso too high above the ground
    Skated,   // a foot slid along the ground too far while touching it
    Invalid,  // the simulation stopped being plausible; worst fitness
};
const char* outcomeName(Outcome outcome);

struct EpisodeResult {
    double fitness = 0;
    Outcome outcome = Outcome::Upright;
    double seconds = 0;       // simulated until the episode ended
    double displacement = 0;  // credited torso travel along +z
    double torqueCost = 0;    // integral of the squared efforts, each over its limit
    int footLifts = 0;        // times a foot left the ground
};

// Below every fitness an ordinary episode can reach.
inline constexpr double kInvalidFitness = -1000.0;
inline constexpr double kStepSeconds = 1.0 / 60;

// Sees every step of an episode, e.g. to write its trajectory.
class EpisodeObserver {
  public:
    virtual ~EpisodeObserver() = default;
    virtual void afterStep(double time, const Humanoid& figure) = 0;
};

// One episode: a fresh world with a ground plane, the figure standing on it
// facing +z at the start's spot, driven by a network with these weights in
// fixed steps of 1/60 s. Prints nothing; the same arguments give the same
// result bit for bit.
EpisodeResult runEpisode(const EpisodeSettings& settings, const std::vector<float>& weights,
                         const StartKey& key, EpisodeObserver* observer = nullptr);

// Weights as the network file keeps them ("%f" of a float, read back), so that
// a saved network replays exactly what was scored.
std::vector<float> roundedToFile(const std::vector<double>& weights);

}  // namespace gaitlab

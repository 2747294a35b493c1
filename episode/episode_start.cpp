/*
 * One random stream made from the key gives the spot first and the velocities after it, so adding,
 * dropping or reordering a draw changes every value drawn later.
 */
#include "episode/episode_start.h"

#include "humanoid/figure_parts.h"

namespace gaitlab {

namespace {
constexpr double kSpotRange = 0.5;      // each of x and z within +-this
constexpr double kVelocityShake = 0.1;  // each velocity component within +-this
}  // namespace

EpisodeStart::EpisodeStart(const BodyDefinition& body, const StartKey& key) : stream(key) {
    const double x = stream.uniform(-kSpotRange, kSpotRange);
    const double z = stream.uniform(-kSpotRange, kSpotRange);
    at = Placement{{x, kGroundHeight + body.originAboveGround(), z}, {0, 0, 0}};
}

void EpisodeStart::shake(Humanoid& figure) {
    for (dBodyID body : figure.bodies()) {
        // Six draws a body, linear before angular, in the order bodies() lists them.
        double v[6];
        for (double& value : v) value = stream.uniform(-kVelocityShake, kVelocityShake);
        dBodySetLinearVel(body, v[0], v[1], v[2]);
        dBodySetAngularVel(body, v[3], v[4], v[5]);
    }
}

}  // namespace gaitlab

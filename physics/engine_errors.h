#pragma once

#include <ode/ode.h>

#include <memory>
#include <optional>
#include <stdexcept>
#include <string>

namespace gaitlab {

// The engine gave up inside a call: one of its own checks failed (ODE's
// "assertion "!bSafeNormalize4Fault" failed in dxNormalize4()"), or it
// reported an error. what() is the engine's message on one line. The world
// that was being stepped is left in a state only the engine knows: it may
// be neither stepped nor destroyed again (see SimWorld::broken, keepBroken).
class EngineError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// Routes ODE's error and debug messages, which by default print and abort
// the process, to handlers that throw EngineError instead, so that a figure
// gone bad is a result and not the end of the program; and its other
// messages, which by default print and carry on, to the log of the world
// whose step raised them (physics/engine_messages.h). Process-wide and
// idempotent; every SimWorld calls it.
void routeEngineMessages();

// Keeps an object that owns engine state an EngineError left broken, for
// the rest of the process: destroying it would call into the engine again,
// whose checks would then fail in a destructor. It stays reachable, so a
// leak checker sees memory held on purpose.
void keepBroken(std::shared_ptr<void> owner);
template <class T>
void keepBroken(std::unique_ptr<T> owner) {
    keepBroken(std::shared_ptr<void>(std::move(owner)));
}

// How far a body may go before the engine cannot step it: ODE bounds
// nothing it integrates, so a body pushed hard enough goes faster every step
// until its numbers overflow, and then one of its checks fails inside a step
// (a rotation that cannot be normalised, a bounding box outside the
// collision grid). Far beyond anything a figure does while it holds
// together: a figure falling freely from the lab's slab is 1e8 units down
// after 37 minutes and reaches 1e6 units a second after 7 hours.
struct RunawayBounds {
    double reach = 1e8;  // units from the origin
    double speed = 1e6;  // units a second
    double spin = 1e6;   // radians a second
};

// Why stepping `body` would soon break the engine ("is not finite", "is
// moving at 2.1e+06 units/s"), or nothing while it is within `bounds` and its position,
// rotation, velocities and the forces and torques gathered for the next
// step are all finite.
std::optional<std::string> runawayReason(dBodyID body, const RunawayBounds& bounds = {});

}  // namespace gaitlab

#pragma once

#include <ode/ode.h>

#include <iostream>
#include <variant>

#include "physics/frame_timer.h"
#include "physics/high_res_timer.h"
#include "physics/world_settings.h"

namespace gaitlab {

// Where a world's timer reads its time and writes its start-up line; tests
// replace the clocks to control every interval.
struct TimeSources {
    std::ostream* out = &std::cout;
    MillisecondClock milliseconds = realTimeMilliseconds();
    HighResCounter counter = monotonicCounter();
};

// The one physics world of a process: ODE world, simple collision space, the
// contact joints of one step, and the timer that sizes each step.
class SimWorld {
  public:
    explicit SimWorld(const WorldSettings& settings, TimeSources time = {});
    ~SimWorld();
    SimWorld(const SimWorld&) = delete;
    SimWorld& operator=(const SimWorld&) = delete;

    dWorldID getWorld() const { return world; }
    dSpaceID getSpace() const { return space; }
    dJointGroupID getContactGroup() const { return contactGroup; }
    const WorldSettings& getSettings() const { return settings; }

    // One collision pass and one world step sized by the time since the previous
    // call. Returns whether the world stepped (lab intervals outside (0, 0.1] s
    // are dropped).
    bool stepWorld();

    // One collision pass, one step of `dt` seconds and the contacts discarded.
    // `dt` must be positive.
    void stepBy(dReal dt);

  private:
    float elapsedSeconds();

    // The timer is constructed first so that the lab program's start-up line
    // appears before the engine's world exists.
    std::variant<FrameTimer, HighResTimer> timer;
    WorldSettings settings;
    dWorldID world = nullptr;
    dSpaceID space = nullptr;
    dJointGroupID contactGroup = nullptr;
};

// The collision callback handed to dSpaceCollide: contact joints for up to four
// points per touching pair, none between bodies already joined.
void nearCallback(void* data, dGeomID o1, dGeomID o2);

}  // namespace gaitlab

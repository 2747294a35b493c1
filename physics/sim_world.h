#pragma once

#include <ode/ode.h>

#include <iostream>
#include <optional>
#include <variant>

#include "physics/fixed_step_pacer.h"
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

// A physics world: ODE world, collision space of the settings' kind, the contact joints of
// one step and, for a world that follows real time, the timer that sizes each
// step. Every world keeps all of its state, so any number of them live and
// step in one process, in any interleaving, each exactly as it would alone.
class SimWorld {
  public:
    // A world without a clock: it steps only the intervals it is given and
    // prints nothing.
    explicit SimWorld(const WorldSettings& settings);
    // A world that can also step by its clock (the settings' timer kind).
    SimWorld(const WorldSettings& settings, TimeSources time);
    ~SimWorld();
    SimWorld(const SimWorld&) = delete;
    SimWorld& operator=(const SimWorld&) = delete;

    dWorldID getWorld() const { return world; }
    dSpaceID getSpace() const { return space; }
    dJointGroupID getContactGroup() const { return contactGroup; }
    const WorldSettings& getSettings() const { return settings; }
    bool hasClock() const { return timer.has_value(); }

    // One collision pass and one world step sized by the time since the previous
    // call. Returns whether the world stepped (bounded worlds drop intervals
    // outside (0, 0.1] s). Needs a clock.
    bool stepWorld();

    // Forgets the time since the last step, so that a world held still (a
    // paused display) does not simulate the pause at its next clock step.
    // Needs a clock.
    void restartClock();

    // For fixed pacing: reads the clock and returns how many steps of
    // kFixedStepSeconds are due now (at most kMaxFixedStepsPerCycle), carrying
    // the remainder. The caller takes them with stepBy. Needs a clock.
    int fixedStepsDue();

    // One collision pass, one step of `dt` seconds and the contacts discarded.
    // `dt` must be positive.
    void stepBy(dReal dt);

    // The collision pass alone: contact joints for every touching pair, left
    // in the contact group until the next step empties it.
    void collide();

    // Steps taken and the simulated seconds they covered, for displays of how
    // the world keeps pace.
    long long stepCount() const { return steps; }
    double simulatedSeconds() const { return simulated; }

  private:
    void createEngineWorld();
    void startStepThreads();
    void stopStepThreads();
    void destroyEngineWorld();
    float elapsedSeconds();

    // The timer is constructed first so that the lab program's start-up line
    // appears before the engine's world exists.
    std::optional<std::variant<FrameTimer, HighResTimer>> timer;
    WorldSettings settings;
    dWorldID world = nullptr;
    dSpaceID space = nullptr;
    dJointGroupID contactGroup = nullptr;
    // The engine's own thread pool stepping the islands, when stepThreads > 1.
    dThreadingImplementationID threading = nullptr;
    dThreadingThreadPoolID threadPool = nullptr;
    FixedStepPacer pacer{kFixedStepSeconds, kMaxFixedStepsPerCycle};
    // ODE draws from one process-wide seed when QuickStep reorders its
    // constraints; each world carries its own across steps.
    unsigned long solverSeed = 0;
    long long steps = 0;
    double simulated = 0;
};

}  // namespace gaitlab

#pragma once

#include <ode/ode.h>

#include "physics/engine_messages.h"
#include "physics/world_settings.h"

namespace gaitlab {

// A physics world: ODE world, collision space of the settings' kind and the
// contact joints of one step. It knows no time source: it steps the intervals
// it is given, and whoever follows real time decides them. Every world keeps
// all of its state, so any number of them live and step in one process, in
// any interleaving, each exactly as it would alone.
class SimWorld {
  public:
    explicit SimWorld(const WorldSettings& settings);
    ~SimWorld();
    SimWorld(const SimWorld&) = delete;
    SimWorld& operator=(const SimWorld&) = delete;

    dWorldID getWorld() const { return world; }
    dSpaceID getSpace() const { return space; }
    dJointGroupID getContactGroup() const { return contactGroup; }
    const WorldSettings& getSettings() const { return settings; }

    // One collision pass, one step of `dt` seconds and the contacts discarded.
    // `dt` must be positive. Throws EngineError when the engine gives up
    // inside the pass or the step; the world is broken from then on.
    void stepBy(dReal dt);

    // The collision pass alone: contact joints for every touching pair, left
    // in the contact group until the next step empties it.
    void collide();

    // An engine error left this world in a state only the engine knows: it
    // refuses to step again (EngineError), and neither it nor anything
    // holding engine objects in it may be destroyed; whoever owns them hands
    // them to keepBroken (physics/engine_errors.h). Its destructor, should it
    // run, leaves the engine alone.
    bool broken() const { return engineFailed; }

    // Steps taken and the simulated seconds they covered, for displays of how
    // the world keeps pace.
    long long stepCount() const { return steps; }
    double simulatedSeconds() const { return simulated; }

    // What the engine said in this world's steps and collision passes
    // without giving up, since the world was made.
    EngineMessages engineMessages() const { return messageLog.messages(); }
    long long engineMessageCount() const { return messageLog.count(); }

  private:
    void createEngineWorld();
    void startStepThreads();
    void stopStepThreads();
    void destroyEngineWorld();

    WorldSettings settings;
    dWorldID world = nullptr;
    dSpaceID space = nullptr;
    dJointGroupID contactGroup = nullptr;
    // The engine's scheduler of a step's work: this world's own, so that an
    // engine error inside a step, which leaves work behind in it, breaks
    // this world alone. With stepThreads > 1, a pool of threads serves it.
    dThreadingImplementationID threading = nullptr;
    dThreadingThreadPoolID threadPool = nullptr;
    // ODE draws from one process-wide seed when QuickStep reorders its
    // constraints; each world carries its own across steps.
    unsigned long solverSeed = 0;
    long long steps = 0;
    double simulated = 0;
    bool engineFailed = false;
    EngineMessageLog messageLog;
};

}  // namespace gaitlab

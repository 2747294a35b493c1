#include "physics/sim_world.h"

#include <cmath>
#include <stdexcept>
#include <string>

#include "physics/engine_errors.h"

namespace gaitlab {

namespace {

// The collision callback's data: the world whose pass it is.
struct CollisionPass {
    dWorldID world;
    dJointGroupID contacts;
    const WorldSettings* settings;
};

void nearCallback(void* data, dGeomID o1, dGeomID o2) {
    if (dGeomIsSpace(o1) || dGeomIsSpace(o2)) {
        dSpaceCollide2(o1, o2, data, &nearCallback);
        if (dGeomIsSpace(o1)) dSpaceCollide(reinterpret_cast<dSpaceID>(o1), data, &nearCallback);
        if (dGeomIsSpace(o2)) dSpaceCollide(reinterpret_cast<dSpaceID>(o2), data, &nearCallback);
        return;
    }
    const CollisionPass& pass = *static_cast<const CollisionPass*>(data);
    // A figure marks its segments' geoms with itself.
    if (!pass.settings->selfContacts && dGeomGetData(o1) && dGeomGetData(o1) == dGeomGetData(o2)) {
        return;
    }
    dBodyID b1 = dGeomGetBody(o1);
    dBodyID b2 = dGeomGetBody(o2);
    // Neighbouring segments of a figure overlap at their joints by design.
    // Tested before the narrow phase: the same contacts result, and a joined
    // pair costs no box-box test.
    if (b1 && b2 && dAreConnectedExcluding(b1, b2, dJointTypeContact)) return;

    dContactGeom points[kMaxContactsPerPair];
    const int n = dCollide(o1, o2, kMaxContactsPerPair, points, sizeof(dContactGeom));
    const ContactSurface& surface = pass.settings->contact;
    int mode = surface.bounce > 0 ? dContactBounce : 0;
    if (surface.frictionFromLoad) mode |= dContactApprox1;
    for (int i = 0; i < n; ++i) {
        dContact contact{};
        contact.surface.mode = mode;
        contact.surface.mu = surface.friction;
        contact.surface.mu2 = 0;
        contact.surface.bounce = surface.bounce;
        contact.surface.bounce_vel = surface.bounceVelocity;
        contact.geom = points[i];
        dJointID joint = dJointCreateContact(pass.world, pass.contacts, &contact);
        dJointAttach(joint, b1, b2);
    }
}

dSpaceID createSpace(SpaceKind kind) {
    switch (kind) {
        case SpaceKind::Hash: {
            dSpaceID hash = dHashSpaceCreate(nullptr);
            dHashSpaceSetLevels(hash, kHashMinLevel, kHashMaxLevel);
            return hash;
        }
        case SpaceKind::SweepAndPrune:
            // Sorted along the first axis: figures spread over x and z, while
            // along y they all share the thin band above the slab.
            return dSweepAndPruneSpaceCreate(nullptr, dSAP_AXES_XZY);
        case SpaceKind::Simple:
            break;
    }
    return dSimpleSpaceCreate(nullptr);
}

}  // namespace

SimWorld::SimWorld(const WorldSettings& s) : settings(s) { createEngineWorld(); }

void SimWorld::createEngineWorld() {
    const WorldSettings& s = settings;
    if (s.stepThreads < 1 || s.stepThreads > kMaxStepThreads) {
        throw std::invalid_argument("step threads must be 1 to " + std::to_string(kMaxStepThreads) +
                                    ", not " + std::to_string(s.stepThreads));
    }
    routeEngineMessages();
    // ODE counts its initialisations, so every world may init and close it.
    dInitODE2(0);
    world = dWorldCreate();
    dWorldSetGravity(world, 0, s.gravity, 0);
    space = createSpace(s.space);
    contactGroup = dJointGroupCreate(0);
    dWorldSetERP(world, s.erp);
    dWorldSetCFM(world, s.cfm);

    if (s.autoDisable) {
        // ODE 0.16 squares its thresholds itself, so a squared-speed limit of
        // 0.1 is set as a speed of sqrt(0.1).
        const dReal speedThreshold = static_cast<dReal>(std::sqrt(kAutoDisableSquaredSpeed));
        dWorldSetAutoDisableFlag(world, 1);
        // A body rests once its idle count exceeds the step count; ODE 0.16
        // rests it as soon as the count reaches its setting, one step earlier.
        dWorldSetAutoDisableSteps(world, kAutoDisableSteps + 1);
        dWorldSetAutoDisableLinearThreshold(world, speedThreshold);
        dWorldSetAutoDisableAngularThreshold(world, speedThreshold);
    }
    dWorldSetQuickStepNumIterations(world, s.iterations);
    // Left alone unless asked for, so that the programs' worlds are built
    // exactly as ever.
    if (!std::isinf(s.contactMaxCorrectingSpeed)) {
        dWorldSetContactMaxCorrectingVel(world, s.contactMaxCorrectingSpeed);
    }
    if (s.contactSurfaceLayer != 0) dWorldSetContactSurfaceLayer(world, s.contactSurfaceLayer);
    startStepThreads();
}

void SimWorld::startStepThreads() {
    if (settings.stepThreads == 1) {
        // The same scheduler as the engine's process-wide default, which runs
        // the same work in the same order: only where its leftovers go differs.
        threading = dThreadingAllocateSelfThreadedImplementation();
        if (!threading) {
            destroyEngineWorld();
            throw std::runtime_error("the engine could not make its step scheduler");
        }
        dWorldSetStepThreadingImplementation(world, dThreadingImplementationGetFunctions(threading),
                                             threading);
        return;
    }
    threading = dThreadingAllocateMultiThreadedImplementation();
    // The caller's thread waits while the pool steps, so the pool has them all.
    threadPool = dThreadingAllocateThreadPool(static_cast<unsigned>(settings.stepThreads), 0,
                                              dAllocateFlagBasicData, nullptr);
    if (!threading || !threadPool) {
        // A constructor that throws runs no destructor.
        destroyEngineWorld();
        throw std::runtime_error("the engine could not start its step threads");
    }
    dThreadingThreadPoolServeMultiThreadedImplementation(threadPool, threading);
    dWorldSetStepThreadingImplementation(world, dThreadingImplementationGetFunctions(threading),
                                         threading);
}

void SimWorld::stopStepThreads() {
    // The pool's threads leave the implementation before either is freed, and
    // the world lets go of it before it goes.
    if (threading) dThreadingImplementationShutdownProcessing(threading);
    if (threadPool) dThreadingFreeThreadPool(threadPool);
    if (world) dWorldSetStepThreadingImplementation(world, nullptr, nullptr);
    if (threading) dThreadingFreeImplementation(threading);
    threadPool = nullptr;
    threading = nullptr;
}

SimWorld::~SimWorld() {
    if (!engineFailed) destroyEngineWorld();
}

void SimWorld::destroyEngineWorld() {
    stopStepThreads();
    dSpaceDestroy(space);
    dWorldDestroy(world);
    dJointGroupDestroy(contactGroup);
    dCloseODE();
}

void SimWorld::collide() {
    if (engineFailed) throw EngineError("the engine failed in this world earlier");
    CollisionPass pass{world, contactGroup, &settings};
    const EngineMessageScope messages(messageLog);
    try {
        dSpaceCollide(space, &pass, &nearCallback);
    } catch (const EngineError&) {
        engineFailed = true;
        throw;
    }
}

void SimWorld::stepBy(dReal dt) {
    collide();
    dRandSetSeed(solverSeed);
    const EngineMessageScope messages(messageLog, settings.stepThreads > 1
                                                      ? EngineMessageScope::StepThreadsToo
                                                      : EngineMessageScope::ThisThread);
    try {
        if (settings.solver == Solver::Exact) {
            dWorldStep(world, dt);
        } else {
            dWorldQuickStep(world, dt);
        }
    } catch (const EngineError&) {
        engineFailed = true;
        throw;
    }
    solverSeed = dRandGetSeed();
    dJointGroupEmpty(contactGroup);
    ++steps;
    simulated += dt;
}

}  // namespace gaitlab

#include "physics/sim_world.h"

#include <cmath>

namespace gaitlab {

namespace {

// The engine hands nearCallback only the two geoms, so the callback reaches the
// world and the contact group through these; the one SimWorld sets them.
dWorldID gContactWorld = nullptr;
dJointGroupID gContactGroup = nullptr;

std::variant<FrameTimer, HighResTimer> makeTimer(const WorldSettings& s, TimeSources& time) {
    if (s.timer == StepTimerKind::FrameTimer) {
        return std::variant<FrameTimer, HighResTimer>(std::in_place_type<FrameTimer>, *time.out,
                                                      std::move(time.milliseconds));
    }
    return std::variant<FrameTimer, HighResTimer>(std::in_place_type<HighResTimer>,
                                                  std::move(time.counter));
}

}  // namespace

SimWorld::SimWorld(const WorldSettings& s, TimeSources time)
    : timer(makeTimer(s, time)), settings(s) {
    dInitODE2(0);
    world = dWorldCreate();
    dWorldSetGravity(world, 0, s.gravity, 0);
    space = dSimpleSpaceCreate(nullptr);
    contactGroup = dJointGroupCreate(0);
    gContactWorld = world;
    gContactGroup = contactGroup;
    dWorldSetERP(world, s.erp);
    if (s.setCfm) dWorldSetCFM(world, s.cfm);

    // ODE 0.16 squares its thresholds itself, so a squared-speed limit of 0.1
    // is set as a speed of sqrt(0.1).
    const dReal speedThreshold = static_cast<dReal>(std::sqrt(kAutoDisableSquaredSpeed));
    dWorldSetAutoDisableFlag(world, 1);
    // A body rests once its idle count exceeds the step count; ODE 0.16 rests
    // it as soon as the count reaches its setting, one step earlier.
    dWorldSetAutoDisableSteps(world, kAutoDisableSteps + 1);
    dWorldSetAutoDisableLinearThreshold(world, speedThreshold);
    dWorldSetAutoDisableAngularThreshold(world, speedThreshold);
    dWorldSetQuickStepNumIterations(world, kSolverIterations);

    // The first interval is measured from the end of construction.
    if (auto* frame = std::get_if<FrameTimer>(&timer)) {
        frame->restart();
    } else {
        std::get<HighResTimer>(timer).start();
    }
}

SimWorld::~SimWorld() {
    dSpaceDestroy(space);
    dWorldDestroy(world);
    dJointGroupDestroy(contactGroup);
    if (gContactWorld == world) {
        gContactWorld = nullptr;
        gContactGroup = nullptr;
    }
    dCloseODE();
}

float SimWorld::elapsedSeconds() {
    return std::visit([](auto& t) { return t.elapsedSeconds(); }, timer);
}

bool SimWorld::stepWorld() {
    const float dt = elapsedSeconds();
    if (settings.boundedStep) {
        // Widened to double on purpose: the float nearest 0.1 exceeds 0.1, so an
        // interval of exactly 100 ms is dropped too.
        if (static_cast<double>(dt) > 0.1 || dt <= 0) return false;
    } else if (dt <= 0) {
        // The stepper refuses a zero interval. A zero reading consumed no time,
        // so skipping it loses nothing; any positive interval, however long, is
        // stepped whole.
        return false;
    }
    stepBy(dt);
    return true;
}

void SimWorld::stepBy(dReal dt) {
    dSpaceCollide(space, nullptr, &nearCallback);
    dWorldQuickStep(world, dt);
    dJointGroupEmpty(contactGroup);
}

void nearCallback(void* data, dGeomID o1, dGeomID o2) {
    if (dGeomIsSpace(o1) || dGeomIsSpace(o2)) {
        dSpaceCollide2(o1, o2, data, &nearCallback);
        if (dGeomIsSpace(o1)) dSpaceCollide(reinterpret_cast<dSpaceID>(o1), data, &nearCallback);
        if (dGeomIsSpace(o2)) dSpaceCollide(reinterpret_cast<dSpaceID>(o2), data, &nearCallback);
        return;
    }

    dContactGeom points[kMaxContactsPerPair];
    const int n = dCollide(o1, o2, kMaxContactsPerPair, points, sizeof(dContactGeom));
    dBodyID b1 = dGeomGetBody(o1);
    dBodyID b2 = dGeomGetBody(o2);
    // Neighbouring segments of a figure overlap at their joints by design.
    if (b1 && b2 && n > 0 && dAreConnectedExcluding(b1, b2, dJointTypeContact)) return;

    for (int i = 0; i < n; ++i) {
        dContact contact{};
        contact.surface.mode = dContactBounce;
        contact.surface.mu = dInfinity;  // contacts never slide
        contact.surface.mu2 = 0;
        contact.surface.bounce = static_cast<dReal>(0.1f);
        contact.surface.bounce_vel = static_cast<dReal>(0.1f);
        contact.geom = points[i];
        dJointID joint = dJointCreateContact(gContactWorld, gContactGroup, &contact);
        dJointAttach(joint, b1, b2);
    }
}

}  // namespace gaitlab

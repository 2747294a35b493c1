#pragma once

// One driven lab figure on a clock advanced by hand, and how sound it stays:
// shared by the fixed-pacing tests and the benchmark that compares both
// pacings at slow frames.

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <sstream>

#include "app/lab/lab_scene.h"
#include "app/scene_setup.h"

namespace gaitlab::testing {

// A lab scene on a millisecond clock the caller advances by hand.
struct ScriptedLab {
    explicit ScriptedLab(StepPacing pacing)
        : scene(clock(pacing), labProgram().world, LabFigures{}, SlabKind::Thin, notices) {}

    // One idle cycle after `ms` milliseconds of real time.
    bool cycle(std::int64_t ms) {
        now += ms;
        return scene.stepByClock();
    }

    std::ostringstream out;
    std::int64_t now = 0;
    std::ostringstream notices;  // figures taken out of the world
    LabScene scene;

  private:
    StepClock clock(StepPacing pacing) {
        ClockSettings settings = kLabClock;
        settings.pacing = pacing;
        return StepClock(settings, TimeSources{&out, [this] { return now; }, HighResCounter{}});
    }
};

// How far apart the two bodies' ends of any hinge have come, and the lowest
// segment centre over the slab while the figure is on it, over a run. A figure
// whose torso has left the slab's outline has walked off an edge: it falls
// past the slab, flailing, and may drift back under it.
struct Soundness {
    double anchorGap = 0;
    double lowest = 1e9;
    bool walkedOff = false;

    void observe(const Humanoid& figure) {
        for (dJointID hinge : figure.joints()) {
            if (dJointGetType(hinge) != dJointTypeHinge) continue;
            dVector3 a, b;
            dJointGetHingeAnchor(hinge, a);
            dJointGetHingeAnchor2(hinge, b);
            anchorGap = std::max(anchorGap, std::hypot(a[0] - b[0], a[1] - b[1], a[2] - b[2]));
        }
        const double halfWidth = kSlabLengths[0] / 2.0;
        const dReal* torso = dBodyGetPosition(figure.getBody());
        walkedOff |= std::fabs(torso[0]) > halfWidth || std::fabs(torso[2]) > halfWidth;
        if (walkedOff) return;
        for (const SceneObject* segment : figure.segments()) {
            const dReal* at = dBodyGetPosition(segment->getBody());
            // A limb hanging over an edge is not in the slab.
            if (std::fabs(at[0]) < halfWidth && std::fabs(at[2]) < halfWidth) {
                lowest = std::min(lowest, static_cast<double>(at[1]));
            }
        }
    }
};

// One driven figure drawn from generator state `seed`, 20 simulated seconds
// of frames `frameMs` long.
inline Soundness runDriven(StepPacing pacing, std::uint32_t seed, int frameMs) {
    ScriptedLab lab(pacing);
    lab.scene.random().setState(seed);
    const Humanoid& figure = lab.scene.spawnHumanoid();
    Soundness seen;
    while (lab.scene.world().simulatedSeconds() < 20) {
        lab.cycle(frameMs);
        seen.observe(figure);
    }
    return seen;
}

}  // namespace gaitlab::testing

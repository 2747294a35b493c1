#pragma once

// A lab crowd as a user makes one: figures dropped a few at a time, as fast
// as `h` repeats, each driven by its network from its drop on.

#include <ode/ode.h>

#include <cmath>

#include "app/lab/lab_scene.h"
#include "app/scene_setup.h"

namespace gaitlab {

inline constexpr double kCycleSeconds = 1.0 / 60;
// Every crowd is dropped over the same two simulated seconds, then left a
// second to land, so that every size is timed in the same phase of its life.
inline constexpr int kDropCycles = 2 * 60;
inline constexpr int kLandCycles = 60;

inline void dropCrowd(LabScene& scene, int figures) {
    int dropped = 0;
    for (int cycle = 0; cycle < kDropCycles; ++cycle) {
        const int due = figures * (cycle + 1) / kDropCycles;
        while (dropped < due) {
            scene.spawnHumanoid();
            ++dropped;
        }
        scene.stepFixed(kCycleSeconds);
    }
    for (int cycle = 0; cycle < kLandCycles; ++cycle) scene.stepFixed(kCycleSeconds);
}

// Where a figure is against the slab: on or over it, fallen off an edge, or
// with a segment through it (a centre under the slab's bottom face while
// inside its outline, a step in from the edges so that figures tumbling off
// an edge do not count).
enum class SlabPlace { Over, FallenOff, Through };

inline SlabPlace slabPlace(const Humanoid& figure) {
    const dReal bottom = kSlabPosition.y - kSlabLengths[1] / 2.0;
    const dReal inside = kSlabLengths[0] / 2.0 - 1.0;
    bool below = false;
    bool through = false;
    for (const SceneObject* segment : figure.segments()) {
        const dReal* at = dBodyGetPosition(segment->getBody());
        if (at[1] >= bottom) continue;
        below = true;
        through |= std::fabs(at[0]) < inside && std::fabs(at[2]) < inside;
    }
    if (through) return SlabPlace::Through;
    return below ? SlabPlace::FallenOff : SlabPlace::Over;
}

inline int countPlaced(const LabScene& scene, SlabPlace place) {
    int n = 0;
    for (const auto& figure : scene.getHumanoids()) n += slabPlace(*figure) == place;
    return n;
}

}  // namespace gaitlab

#pragma once

// A lab crowd as a user makes one: figures dropped a few at a time, as fast
// as `h` repeats, each driven by its network from its drop on.

#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/lab/lab_scene.h"
#include "app/scene_setup.h"

namespace gaitlab {

inline constexpr double kCycleSeconds = 1.0 / 60;
// Every crowd is dropped over the same two simulated seconds, then left a
// second to land, so that every size is timed in the same phase of its life.
inline constexpr int kDropCycles = 2 * 60;
inline constexpr int kLandCycles = 60;

class ThroughCount;
void dropCrowd(LabScene& scene, int figures, ThroughCount* through = nullptr);

// Where a figure is against the slab: on or over it, fallen off an edge, or
// on its way through it: a segment's centre just under the slab's bottom
// face (within kThroughBand) while inside its outline, a step in from the
// edges. A figure that fell off an edge is far below by the time it could
// drift back under the outline, while one pushed through passes that band
// on its way down; ThroughCount keeps the count across cycles.
enum class SlabPlace { Over, FallenOff, Through };
inline constexpr dReal kThroughBand = 1.0;

inline SlabPlace slabPlace(const Humanoid& figure) {
    const dReal bottom = kSlabPosition.y - kSlabLengths[1] / 2.0;
    const dReal inside = kSlabLengths[0] / 2.0 - 1.0;
    bool below = false;
    bool through = false;
    for (const SceneObject* segment : figure.segments()) {
        const dReal* at = dBodyGetPosition(segment->getBody());
        if (at[1] >= bottom) continue;
        below = true;
        through |=
            at[1] > bottom - kThroughBand && std::fabs(at[0]) < inside && std::fabs(at[2]) < inside;
    }
    if (through) return SlabPlace::Through;
    return below ? SlabPlace::FallenOff : SlabPlace::Over;
}

inline int countPlaced(const LabScene& scene, SlabPlace place) {
    int n = 0;
    for (const auto& figure : scene.getHumanoids()) n += slabPlace(*figure) == place;
    return n;
}

// The figures seen on their way through the slab in any cycle watched.
// Watching every cycle costs a few microseconds at 500 figures.
class ThroughCount {
  public:
    void watch(const LabScene& scene) {
        const auto& figures = scene.getHumanoids();
        seen.resize(figures.size(), false);
        for (std::size_t i = 0; i < figures.size(); ++i) {
            if (!seen[i] && slabPlace(*figures[i]) == SlabPlace::Through) {
                seen[i] = true;
                ++count;
            }
        }
    }
    int through() const { return count; }

  private:
    std::vector<bool> seen;
    int count = 0;
};

// Every cycle watched by `through`, if given.
inline void dropCrowd(LabScene& scene, int figures, ThroughCount* through) {
    int dropped = 0;
    for (int cycle = 0; cycle < kDropCycles + kLandCycles; ++cycle) {
        const int due = figures * std::min(cycle + 1, kDropCycles) / kDropCycles;
        while (dropped < due) {
            scene.spawnHumanoid();
            ++dropped;
        }
        scene.stepFixed(kCycleSeconds);
        if (through) through->watch(scene);
    }
}

}  // namespace gaitlab

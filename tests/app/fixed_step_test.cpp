// Fixed pacing in the lab's scene: real time is taken in 1/60 s cycles of
// control step and world step, so slow frames no longer mean long steps.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <sstream>

#include "app/lab/lab_scene.h"
#include "app/scene_setup.h"

namespace gaitlab {
namespace {

constexpr double kStep = 1.0 / 60;
const dReal kSlabTop = kSlabPosition.y + kSlabLengths[1] / 2.0;

WorldSettings labWorld(StepPacing pacing) {
    WorldSettings s = labProgram().world;
    s.pacing = pacing;
    return s;
}

// A lab scene on a clock the test advances by hand.
struct ScriptedLab {
    explicit ScriptedLab(StepPacing pacing)
        : scene(TimeSources{&out, [this] { return now; }, HighResCounter{}}, labWorld(pacing)) {}

    // One idle cycle after `ms` milliseconds of real time.
    bool cycle(std::int64_t ms) {
        now += ms;
        return scene.stepByClock();
    }

    std::ostringstream out;
    std::int64_t now = 0;
    LabScene scene;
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
Soundness runDriven(StepPacing pacing, std::uint32_t seed, int frameMs) {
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

constexpr std::uint32_t kSeeds[] = {1, 2, 3, 4, 5, 6};

TEST(FixedPacing, SlowFramesLeaveADrivenFigureWholeAndOnTheSlab) {
    // At 90 ms a frame the measured step takes steps of 0.09 s: the hinges
    // come apart by several units and segments go through the slab.
    for (std::uint32_t seed : kSeeds) {
        SCOPED_TRACE(seed);
        const Soundness seen = runDriven(StepPacing::Fixed, seed, 90);
        EXPECT_LT(seen.anchorGap, 1.0);
        EXPECT_GT(seen.lowest, kSlabTop);
    }
}

// Not a check: prints what the measured step does to the same figures, for
// comparison (--gtest_also_run_disabled_tests).
TEST(FixedPacing, DISABLED_MeasureBothPacingsAtSlowFrames) {
    for (int frameMs : {17, 33, 50, 90}) {
        for (std::uint32_t seed : kSeeds) {
            const Soundness measured = runDriven(StepPacing::Measured, seed, frameMs);
            const Soundness fixed = runDriven(StepPacing::Fixed, seed, frameMs);
            std::printf(
                "frame %d ms seed %u: measured gap %.2f lowest %.2f%s; fixed gap %.2f lowest "
                "%.2f%s\n",
                frameMs, seed, measured.anchorGap, measured.lowest,
                measured.walkedOff ? " (walked off)" : "", fixed.anchorGap, fixed.lowest,
                fixed.walkedOff ? " (walked off)" : "");
        }
    }
}

TEST(FixedPacing, EachStepIsACycleOfControlAndA60thOfASecond) {
    // Driven by 50 ms frames, the scene must go exactly as one stepped by hand
    // three cycles a frame.
    ScriptedLab paced(StepPacing::Fixed);
    LabScene byHand(std::nullopt);
    paced.scene.spawnHumanoid();
    byHand.spawnHumanoid();
    for (int frame = 0; frame < 120; ++frame) {
        if (frame == 30) {
            paced.scene.spawnHumanoid();
            byHand.spawnHumanoid();
        }
        EXPECT_TRUE(paced.cycle(50));
        for (int i = 0; i < 3; ++i) byHand.stepFixed(kStep);
    }
    ASSERT_EQ(paced.scene.world().stepCount(), 360);
    for (std::size_t f = 0; f < 2; ++f) {
        const auto p = paced.scene.getHumanoids()[f]->segments();
        const auto h = byHand.getHumanoids()[f]->segments();
        for (std::size_t s = 0; s < p.size(); ++s) {
            for (int k = 0; k < 3; ++k) {
                EXPECT_EQ(dBodyGetPosition(p[s]->getBody())[k],
                          dBodyGetPosition(h[s]->getBody())[k]);
            }
        }
    }
}

TEST(FixedPacing, RemaindersCarryAndAStallTakesAtMostEightSteps) {
    ScriptedLab lab(StepPacing::Fixed);
    lab.scene.spawnHumanoid();
    SimWorld& world = lab.scene.world();
    EXPECT_FALSE(lab.cycle(10));  // 10 ms: no step yet
    EXPECT_TRUE(lab.cycle(10));   // 20 ms in all: one step, 3.3 ms carried
    EXPECT_EQ(world.stepCount(), 1);
    EXPECT_TRUE(lab.cycle(14));  // 17.3 ms: one more
    EXPECT_EQ(world.stepCount(), 2);
    EXPECT_TRUE(lab.cycle(1000));  // a stall of a second: eight steps, the rest dropped
    EXPECT_EQ(world.stepCount(), 10);
    EXPECT_FALSE(lab.cycle(16));  // nothing of the stall was kept
    EXPECT_EQ(world.stepCount(), 10);
    EXPECT_NEAR(world.simulatedSeconds(), 10 * kStep, 1e-12);
}

TEST(FixedPacing, TheDefaultStillStepsTheMeasuredInterval) {
    ScriptedLab lab(StepPacing::Measured);
    EXPECT_TRUE(lab.cycle(50));
    EXPECT_EQ(lab.scene.world().stepCount(), 1);
    EXPECT_NEAR(lab.scene.world().simulatedSeconds(), 0.05, 1e-6);
}

}  // namespace
}  // namespace gaitlab

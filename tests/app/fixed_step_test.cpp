// Fixed pacing in the lab's scene: real time is taken in 1/60 s cycles of
// control step and world step, so slow frames no longer mean long steps.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cstdint>
#include <optional>

#include "app/lab/lab_scene.h"
#include "app/scene_setup.h"
#include "support/driven_figure.h"

namespace gaitlab {
namespace {

using testing::runDriven;
using testing::ScriptedLab;
using testing::Soundness;

constexpr double kStep = 1.0 / 60;
const dReal kSlabTop = kSlabPosition.y + kSlabLengths[1] / 2.0;

constexpr std::uint32_t kSeeds[] = {1, 2, 3, 4, 5, 6};

TEST(FixedPacing, SlowFramesLeaveADrivenFigureWholeAndOnTheSlab) {
    // At 90 ms a frame the measured step takes steps of 0.09 s: the hinges
    // come apart by several units and segments go through the slab
    // (bench/pacing_bench measures both pacings at slow frames).
    for (std::uint32_t seed : kSeeds) {
        SCOPED_TRACE(seed);
        const Soundness seen = runDriven(StepPacing::Fixed, seed, 90);
        EXPECT_LT(seen.anchorGap, 1.0);
        EXPECT_GT(seen.lowest, kSlabTop);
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

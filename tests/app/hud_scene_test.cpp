/*
 * Drives HudScene as a layer over a lab or bench scene: it takes some keys for itself, passes the
 * others down, and adds pausing, single steps, a text overlay and a camera focus. The display owns
 * the scene, so each test keeps a plain pointer to it for spawning figures and reading the world.
 * Simulation time and the display's own clock are separate hand-driven sources, which lets steps
 * and frame rates be set independently.
 */
#include "app/hud_scene.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>

#include "app/bench/bench_scene.h"
#include "app/lab/lab_scene.h"
#include "support/recording_renderer.h"

namespace gaitlab {
namespace {

// The lab with a hand-driven millisecond clock under a display whose own
// clock is driven by hand too.
class HudLabTest : public ::testing::Test {
  protected:
    // The plain pointer is taken before ownership moves into the display; the scene stays at the
    // same heap address, so it holds for as long as hud does. Both clocks read fixture members
    // through this, so a test moves time by changing ms or seconds.
    HudLabTest() {
        auto scene = std::make_unique<LabScene>(
            StepClock(kLabClock, TimeSources{&timerOut, [this] { return ms; }, {}}));
        lab = scene.get();
        hud = std::make_unique<HudScene>(std::move(scene), hudSubjectFor(*lab), report,
                                         [this] { return seconds; });
    }

    // The streams and clock values are declared before hud because the scene and display refer to
    // them; members are destroyed in reverse order, so these outlive both.
    std::ostringstream timerOut;
    std::ostringstream report;
    std::int64_t ms = 0;
    double seconds = 100.0;
    LabScene* lab = nullptr;
    std::unique_ptr<HudScene> hud;
    testing::RecordingRenderer renderer;
};

TEST_F(HudLabTest, PausedCyclesNeitherStepNorControl) {
    lab->spawnHumanoid();
    ms += 16;
    ASSERT_TRUE(hud->stepByClock());
    EXPECT_EQ(hud->key('p'), KeyResult::Handled);
    EXPECT_TRUE(hud->paused());
    // Each of these 16 ms intervals is one the lab would step if it were running, so a count still
    // at 1 shows the pause held.
    for (int i = 0; i < 5; ++i) {
        ms += 16;
        EXPECT_FALSE(hud->stepByClock());
    }
    EXPECT_EQ(lab->world().stepCount(), 1);
}

TEST_F(HudLabTest, OneStepOfASixtiethOnlyWhilePaused) {
    // Running, n is the lab's (an unused key): nothing steps.
    EXPECT_EQ(hud->key('n'), KeyResult::Ignored);
    EXPECT_EQ(lab->world().stepCount(), 0);
    hud->key('p');
    EXPECT_EQ(hud->key('n'), KeyResult::Handled);
    EXPECT_EQ(hud->key('n'), KeyResult::Handled);
    EXPECT_EQ(lab->world().stepCount(), 2);
    EXPECT_DOUBLE_EQ(lab->world().simulatedSeconds(), 2 * (1.0 / 60.0));
    EXPECT_TRUE(hud->paused());
}

// Both scenes get the same keys in the same order, so whatever state the keys change builds up
// alike. The four keys left out are ones the display may act on itself.
TEST_F(HudLabTest, EveryOtherKeyDoesWhatTheLabDoes) {
    std::ostringstream bareOut;
    LabScene bare(StepClock(kLabClock, TimeSources{&bareOut, [] { return std::int64_t{0}; }, {}}));
    for (int key = 0; key < 256; ++key) {
        const auto k = static_cast<unsigned char>(key);
        if (k == 'p' || k == 'n' || k == 's' || k == 'c') continue;
        SCOPED_TRACE(key);
        EXPECT_EQ(hud->key(k), bare.key(k));
    }
    // h reached the lab under the display: one figure each.
    EXPECT_EQ(lab->getHumanoids().size(), 1u);
    EXPECT_EQ(bare.getHumanoids().size(), 1u);
    EXPECT_EQ(hud->key('s'), KeyResult::Screenshot);
}

TEST_F(HudLabTest, OverlayCountsFiguresTimeStepsAndFrames) {
    lab->spawnHumanoid();
    lab->spawnHumanoid();
    // 30 fixed steps and 15 frames over one second: 30 steps and 15 frames a
    // second, 0.5 s simulated.
    for (int i = 0; i < 30; ++i) {
        // Two steps go with each frame of 1/15 s, so a span of whole frames gives 15 frames and 30
        // steps a second wherever the measuring starts and ends.
        hud->stepFixed(static_cast<dReal>(1.0 / 60.0));
        if (i % 2 == 1) {
            seconds += 1.0 / 15.0;
            hud->draw(renderer);
        }
    }
    EXPECT_EQ(hud->framesDrawn(), 15);
    EXPECT_EQ(hud->overlay(), "figures 2  time 0.5 s  steps/s 30  fps 15.0");
    hud->key('p');
    hud->key('c');
    EXPECT_EQ(hud->overlay(), "figures 2  time 0.5 s  steps/s 30  fps 15.0  paused  following");
}

// The first frame comes 0.25 s in and is too early for a rate; the second completes the half
// second, and 2 frames / 0.5 s is 4. Quarters are exact in binary, so the sum reaches the half
// second without falling short.
TEST_F(HudLabTest, RatesWaitForHalfASecondOfFrames) {
    seconds += 0.25;
    hud->draw(renderer);
    EXPECT_EQ(hud->framesPerSecond(), 0.0);
    seconds += 0.25;
    hud->draw(renderer);
    EXPECT_DOUBLE_EQ(hud->framesPerSecond(), 4.0);
}

TEST_F(HudLabTest, FollowsTheNewestFigureUntilToldToStop) {
    EXPECT_FALSE(hud->cameraFocus());
    hud->key('c');
    EXPECT_FALSE(hud->cameraFocus());  // no figure yet
    lab->spawnHumanoid();
    Humanoid& newest = lab->spawnHumanoid();
    // No step runs between this read and the focus, so the coordinates can be compared exactly.
    const dReal* torso = dBodyGetPosition(newest.getTorso().getBody());
    const auto focus = hud->cameraFocus();
    ASSERT_TRUE(focus);
    EXPECT_EQ((*focus)[0], torso[0]);
    EXPECT_EQ((*focus)[1], torso[1]);
    EXPECT_EQ((*focus)[2], torso[2]);
    hud->key('c');
    EXPECT_FALSE(hud->following());
    EXPECT_FALSE(hud->cameraFocus());
}

// Twenty frames 0.1 s apart make 2.0 s and 10 frames a second; nothing steps, so simulated time
// and step rate stay at zero.
TEST_F(HudLabTest, QuitReportsTheLastReadingAndTheFrames) {
    for (int i = 0; i < 20; ++i) {
        seconds += 0.1;
        hud->draw(renderer);
    }
    EXPECT_EQ(hud->key('q'), KeyResult::Quit);
    EXPECT_EQ(report.str(), "figures 0  time 0.0 s  steps/s 0  fps 10.0\n20 frames in 2.0 s\n");
}

// The bench steps any interval it measures, however long, so a pause that
// leaked into the clock would show as one giant step.
TEST(HudBench, ResumingDoesNotSimulateThePause) {
    std::ostringstream out, report;
    std::int64_t ticks = 0;  // a counter of 60 a second
    auto bench = std::make_unique<BenchScene>(StepClock(
        kBenchClock, TimeSources{&out, [] { return std::int64_t{0}; },
                                 HighResCounter{[] { return std::optional<std::int64_t>(60); },
                                                [&ticks] { return ticks; }}}));
    BenchScene* scene = bench.get();
    HudScene hud(std::move(bench), hudSubjectFor(*scene), report, [] { return 0.0; });
    scene->spawnHumanoid();
    ++ticks;
    ASSERT_TRUE(hud.stepByClock());
    hud.key('p');
    // At 60 counts a second this is 10 s. Were it stepped on resuming, simulated time would end
    // near 602/60 s instead of 2/60 s.
    ticks += 600;  // ten seconds held
    EXPECT_FALSE(hud.stepByClock());
    hud.key('p');
    ++ticks;
    ASSERT_TRUE(hud.stepByClock());
    EXPECT_EQ(scene->world().stepCount(), 2);
    // The timer's readings are single precision, so the sum is compared with a tolerance.
    EXPECT_NEAR(scene->world().simulatedSeconds(), 2.0 / 60.0, 1e-6);
}

TEST(HudBench, CountsOnlyFiguresAndFollowsTheDrivenOne) {
    std::ostringstream report;
    auto bench = std::make_unique<BenchScene>(std::nullopt);
    BenchScene* scene = bench.get();
    HudScene hud(std::move(bench), hudSubjectFor(*scene), report, [] { return 0.0; });
    scene->spawnHumanoid();
    scene->spawnBox();
    Humanoid& newest = scene->spawnHumanoid();
    // Finding the text at position 0 makes this a prefix check, and the space after the 2 keeps a
    // count such as 20 from matching. The box spawned between the figures must not raise the
    // count.
    EXPECT_EQ(hud.overlay().rfind("figures 2 ", 0), 0u) << hud.overlay();
    hud.key('c');
    const auto focus = hud.cameraFocus();
    ASSERT_TRUE(focus);
    EXPECT_EQ((*focus)[1], dBodyGetPosition(newest.getTorso().getBody())[1]);
}

}  // namespace
}  // namespace gaitlab

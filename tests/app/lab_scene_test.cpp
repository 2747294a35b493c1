/*
 * Checks the lab's scene without a window or a real clock. The fixture hands the scene a clock
 * whose milliseconds are the test's own counter, so a test moves time by adding to that counter
 * and then calls stepByClock. What the scene did is read from the engine's bodies, its object
 * lists and the captured stream.
 */
#include "app/lab/lab_scene.h"

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cstdint>
#include <sstream>

#include "scene/static_box.h"

namespace gaitlab {
namespace {

TEST(LabKeys, OnlyLowerCaseHAndQAreCommands) {
    for (int key = 0; key < 256; ++key) {
        SCOPED_TRACE(key);
        const LabCommand expected = key == 'h'   ? LabCommand::SpawnHumanoid
                                    : key == 'q' ? LabCommand::Quit
                                                 : LabCommand::None;
        EXPECT_EQ(labCommandForKey(static_cast<unsigned char>(key)), expected);
    }
}

class LabSceneTest : public ::testing::Test {
  protected:
    // The scene is built from members of the fixture, so out and now must stay declared before it:
    // members are built in that order and destroyed in reverse, and the clock refers to both.
    LabSceneTest() : scene(StepClock(kLabClock, time())) {}
    TimeSources time() {
        return TimeSources{&out, [this] { return now; }, HighResCounter{}};
    }

    std::ostringstream out;
    std::int64_t now = 0;
    LabScene scene;
};

TEST_F(LabSceneTest, AnnouncesTheTimerOnceOnTheGivenStream) {
    EXPECT_EQ(out.str(), "Initializing Timer - CLOCKS_PER_SEC = 1000\n\n");
}

TEST_F(LabSceneTest, SlabIsTheOnlyObjectAndLiesUnderTheOrigin) {
    ASSERT_EQ(scene.objects().size(), 1u);
    const auto* slab = dynamic_cast<const StaticBox*>(scene.objects().front().get());
    ASSERT_NE(slab, nullptr);
    EXPECT_EQ(slab->getLengthX(), 30.0f);
    EXPECT_EQ(slab->getLengthY(), 1.0f);
    EXPECT_EQ(slab->getLengthZ(), 30.0f);
    const Vec3d p = scene.objects().front()->getPosition();
    EXPECT_EQ(p.x, 0.0);
    // The centre is at -3 and the slab is 1 thick, so its top lies at -2.5.
    EXPECT_EQ(p.y, -3.0);
    EXPECT_EQ(p.z, 0.0);
    EXPECT_EQ(dSpaceGetNumGeoms(scene.world().getSpace()), 1);
}

TEST_F(LabSceneTest, IdleStepsOnlyIntervalsUnderATenthOfASecond) {
    // A box far above the slab shows each step as the speed gravity gives it.
    dBodyID body = dBodyCreate(scene.world().getWorld());
    dBodySetPosition(body, 0, 100, 0);
    now += 16;
    EXPECT_TRUE(scene.stepByClock());
    // Gravity of 39.24 over a 16 ms step gives a speed of about -0.628.
    EXPECT_NEAR(dBodyGetLinearVel(body)[1], -39.24 * 0.016, 1e-5);
    EXPECT_FALSE(scene.stepByClock());  // same millisecond
    // Exactly 100 ms is already too long, as the limit itself is excluded; the unchanged speed
    // shows that no step was taken.
    now += 100;
    EXPECT_FALSE(scene.stepByClock());
    EXPECT_NEAR(dBodyGetLinearVel(body)[1], -39.24 * 0.016, 1e-5);
}

TEST_F(LabSceneTest, TeardownLeavesNothing) {
    // Objects holding engine handles must all go before the world does.
    scene.spawnHumanoid();
    scene.teardown();
    EXPECT_TRUE(scene.objects().empty());
    EXPECT_TRUE(scene.getHumanoids().empty());
    EXPECT_TRUE(scene.getNetworks().empty());
}

}  // namespace
}  // namespace gaitlab

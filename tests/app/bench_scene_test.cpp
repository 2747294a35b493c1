#include "app/bench/bench_scene.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <sstream>

#include "brain/random_source.h"
#include "support/reference_random.h"

namespace gaitlab {
namespace {

using reference::ReferenceRandom;

// A counter that advances one 60th of a second per reading, so every idle
// cycle steps the world by that much.
TimeSources sixtyHertz(std::ostream& out) {
    auto ticks = std::make_shared<std::int64_t>(0);
    return TimeSources{&out, [] { return std::int64_t{0}; },
                       HighResCounter{[] { return std::optional<std::int64_t>(60); },
                                      [ticks] { return (*ticks)++; }}};
}

class BenchSceneTest : public ::testing::Test {
  protected:
    BenchSceneTest() : scene(StepClock(kBenchClock, sixtyHertz(out))) {}

    void cycles(int n) {
        for (int i = 0; i < n; ++i) scene.stepByClock();
    }

    static double magnitude(const dReal* v) {
        return std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]);
    }

    std::ostringstream out;
    BenchScene scene;
};

TEST(BenchCommands, OnlyLowerCaseSpaceBFQAreCommands) {
    for (int key = 0; key < 256; ++key) {
        BenchCommand expected = BenchCommand::None;
        if (key == ' ') expected = BenchCommand::SpawnHumanoid;
        if (key == 'b') expected = BenchCommand::SpawnBox;
        if (key == 'f') expected = BenchCommand::Kick;
        if (key == 'q') expected = BenchCommand::Quit;
        EXPECT_EQ(benchCommandForKey(static_cast<unsigned char>(key)), expected) << "key " << key;
    }
}

TEST_F(BenchSceneTest, StartsSilentWithTheSlabAloneAndNothingToKick) {
    EXPECT_EQ(out.str(), "");
    ASSERT_EQ(scene.objects().size(), 1u);
    EXPECT_EQ(scene.getCurrentObject(), nullptr);
    EXPECT_FALSE(scene.kick());
    cycles(3);
    EXPECT_EQ(scene.objects().size(), 1u);
}

TEST_F(BenchSceneTest, BoxStartsAtTheOriginWithItsBottomOnTheSlab) {
    BoxBody& box = scene.spawnBox();
    EXPECT_EQ(scene.getCurrentObject(), &box);
    const Vec3d p = box.getPosition();
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 0.0);
    EXPECT_EQ(p.z, 0.0);
    EXPECT_FLOAT_EQ(box.getLengthX(), 2.0f);
    EXPECT_FLOAT_EQ(box.getLengthY(), 5.0f);
    EXPECT_FLOAT_EQ(box.getLengthZ(), 3.0f);
    EXPECT_DOUBLE_EQ(p.y - box.getLengthY() / 2.0, -2.5);  // the slab's top face

    // It stays put on the slab: nothing to fall through, nothing to fall to.
    cycles(120);
    EXPECT_NEAR(box.getPosition().y, 0.0, 0.05);
}

TEST_F(BenchSceneTest, RawEngineIgnoresAForceOnARestingBody) {
    // Why the kick wakes its target: ODE neither applies nor clears a force
    // added to an auto-disabled body.
    BoxBody& box = scene.spawnBox();
    cycles(60);
    ASSERT_FALSE(dBodyIsEnabled(box.getBody()));
    const double resting = box.getPosition().y;
    dBodyAddForce(box.getBody(), 0, 14715, 0);
    cycles(5);
    EXPECT_FALSE(dBodyIsEnabled(box.getBody()));
    EXPECT_EQ(box.getPosition().y, resting);
}

TEST_F(BenchSceneTest, KickLiftsARestingBox) {
    BoxBody& box = scene.spawnBox();
    cycles(60);
    ASSERT_FALSE(dBodyIsEnabled(box.getBody()));

    ASSERT_TRUE(scene.kick());
    cycles(1);
    // 14715 on unit mass for one 60th of a second against gravity -29.43.
    const double expectedSpeed = (14715.0 - 29.43) / 60.0;
    EXPECT_NEAR(dBodyGetLinearVel(box.getBody())[1], expectedSpeed, 1.0);
    cycles(10);
    EXPECT_GT(box.getPosition().y, 5.0);
}

TEST_F(BenchSceneTest, KickLiftsTheNewestHumanoidsTorso) {
    Humanoid& figure = scene.spawnHumanoid();
    const double before = figure.getPosition().y;
    ASSERT_TRUE(scene.kick());
    cycles(1);
    // The joints share the push with the other nine segments.
    EXPECT_GT(dBodyGetLinearVel(figure.getBody())[1], 14715.0 / 60.0 / 10.0);
    cycles(5);
    EXPECT_GT(figure.getPosition().y, before + 1.0);
}

TEST_F(BenchSceneTest, HumanoidOwnsAFiveLayerSineNetworkAndDrawsOnlyItsWeights) {
    ReferenceRandom reference;
    const int a = reference.next();
    const int b = reference.next();

    Humanoid& figure = scene.spawnHumanoid();
    const NeuralNet* net = figure.getNetwork();
    ASSERT_NE(net, nullptr);
    EXPECT_EQ(net->getActivation(), Activation::Sine);
    EXPECT_EQ(net->getInputCount(), 9);
    EXPECT_EQ(net->getOutputCount(), 8);
    ASSERT_EQ(net->getHiddenLayerCount(), 5);
    for (int k = 0; k < 5; ++k) EXPECT_EQ(net->getShape().hiddenSizes[k], 10);
    EXPECT_EQ(net->getOffspring(), nullptr);

    // Continuous weights, not tenths: the first is (a - b) / 32767 as it is.
    EXPECT_EQ(net->getNeuron(1, 0)->getWeights()[0], static_cast<float>((a - b) / 32767.0));

    // No placement or push draws and no offspring: exactly two per weight.
    const int weights = 9 * 10 + 4 * 10 * 10 + 10 * 8;
    for (int i = 2; i < 2 * weights; ++i) reference.next();
    EXPECT_EQ(scene.random().getState(), reference.getState());
}

TEST_F(BenchSceneTest, HumanoidStandsOnTheFixedSpot) {
    Humanoid& first = scene.spawnHumanoid();
    const Vec3d p = first.getPosition();
    EXPECT_EQ(p.x, 0.0);
    EXPECT_EQ(p.y, 3.5);
    EXPECT_EQ(p.z, 0.0);
    // No push: nothing waits in the torso's force accumulator.
    EXPECT_EQ(magnitude(dBodyGetForce(first.getBody())), 0.0);
}

TEST_F(BenchSceneTest, OnlyTheNewestHumanoidIsDriven) {
    Humanoid& older = scene.spawnHumanoid();
    Humanoid& newer = scene.spawnHumanoid();
    EXPECT_EQ(scene.getCurrentObject(), &newer);
    EXPECT_EQ(scene.getDrivenHumanoid(), &newer);

    // The idle cycle steps (clearing every accumulator of a moving body), then
    // drives; whatever torque waits afterwards was added by this cycle.
    cycles(2);
    double olderTorque = 0, newerTorque = 0;
    for (SceneObject* s : older.segments()) olderTorque += magnitude(dBodyGetTorque(s->getBody()));
    for (SceneObject* s : newer.segments()) newerTorque += magnitude(dBodyGetTorque(s->getBody()));
    EXPECT_EQ(olderTorque, 0.0);
    EXPECT_GT(newerTorque, 0.0);
}

TEST_F(BenchSceneTest, ABoxBecomesCurrentWhileTheLatestHumanoidStaysDriven) {
    Humanoid& figure = scene.spawnHumanoid();
    BoxBody& box = scene.spawnBox();
    EXPECT_EQ(scene.getCurrentObject(), &box);
    EXPECT_EQ(scene.getDrivenHumanoid(), &figure);
    ASSERT_EQ(scene.objects().size(), 3u);  // slab, figure, box in creation order
    EXPECT_EQ(scene.objects()[1].get(), &figure);
    EXPECT_EQ(scene.objects()[2].get(), &box);

    ASSERT_TRUE(scene.kick());
    EXPECT_GT(dBodyGetForce(box.getBody())[1], 14000.0);
    EXPECT_EQ(dBodyGetForce(figure.getBody())[1], 0.0);
}

}  // namespace
}  // namespace gaitlab

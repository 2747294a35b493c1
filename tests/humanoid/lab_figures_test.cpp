#include <gtest/gtest.h>
#include <ode/ode.h>

#include <optional>

#include "app/lab/lab_scene.h"
#include "brain/random_source.h"
#include "humanoid_fixture.h"

namespace gaitlab {
namespace {

using testing::FormulaDraws;

TEST(LabFigures, FirstFigureOfARunDrawsSpotAndPushThenItsNetworksWeights) {
    // A run's start: the programs never seed the generator.
    LabScene scene(std::nullopt);
    EXPECT_EQ(scene.random().getState(), 1u) << "setting up the scene must draw nothing";

    FormulaDraws draws{1};
    const int x = draws.next() % 20 - 10;
    const int z = draws.next() % 20 - 10;
    const int fz = draws.next() % 2000 - 1000;
    const int fx = draws.next() % 2000 - 1000;
    const int a = draws.next();
    const int b = draws.next();
    // Lab weights are whole tenths, truncated toward zero.
    const float firstWeight = static_cast<float>(static_cast<int>((a - b) / 32767.0 * 10) / 10.0);

    Humanoid& figure = scene.spawnHumanoid();
    const dReal* at = dBodyGetPosition(figure.getTorso().getBody());
    EXPECT_EQ(at[0], x);
    EXPECT_EQ(at[1], 10.0);
    EXPECT_EQ(at[2], z);
    const dReal* push = dBodyGetForce(figure.getTorso().getBody());
    EXPECT_EQ(push[0], fx);
    EXPECT_EQ(push[1], 0.0);
    EXPECT_EQ(push[2], fz);

    ASSERT_EQ(scene.getNetworks().size(), 1u);
    const NeuralNet* net = scene.getNetworks().front().get();
    EXPECT_EQ(figure.getNetwork(), net);
    EXPECT_EQ(net->getShape(), (NetworkShape{9, {5}, 8}));
    EXPECT_EQ(net->getNeuron(1, 0)->getWeights()[0], firstWeight);
}

TEST(LabFigures, TeardownDestroysFiguresBeforeTheirBorrowedNetworks) {
    LabScene scene(std::nullopt);
    for (int i = 0; i < 3; ++i) scene.spawnHumanoid();
    for (int i = 0; i < 5; ++i) scene.stepFixed(1.0 / 60);
    // Run under the address sanitizer, a network freed twice or used after
    // it was freed stops the test here or in the destructor's second teardown.
    scene.teardown();
    EXPECT_TRUE(scene.getHumanoids().empty());
    EXPECT_TRUE(scene.getNetworks().empty());
    EXPECT_TRUE(scene.objects().empty());
}

}  // namespace
}  // namespace gaitlab

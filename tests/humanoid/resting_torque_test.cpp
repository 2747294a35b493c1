#include <gtest/gtest.h>
#include <ode/ode.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <memory>

#include "brain/random_source.h"
#include "humanoid_fixture.h"

namespace gaitlab {
namespace {

using testing::expectAccumulated;
using testing::expectedHingeTorques;
using testing::expectedSegmentTorques;
using testing::HumanoidWorld;
using testing::kScale;
using testing::Program;
using testing::ProgramCase;

class EngineResting : public HumanoidWorld {
  protected:
    dBodyID boxOnSlab() {
        dBodyID body = dBodyCreate(world());
        dGeomSetBody(dCreateBox(space(), 1, 1, 1), body);
        dBodySetPosition(body, 0, kSlabTop + 0.5, 0);
        return body;
    }
};

// Documents the engine behaviour the humanoid works around: a disabled body
// neither applies nor clears its torque accumulator, and adding torque does
// not wake it, so the torque of every cycle piles up.
TEST_F(EngineResting, TorqueAddedToADisabledBodyPilesUpWhileAnEnabledOneConsumesIt) {
    dBodyID resting = boxOnSlab();
    for (int i = 0; i < 600 && dBodyIsEnabled(resting); ++i) step(1);
    ASSERT_FALSE(dBodyIsEnabled(resting));

    for (int cycle = 0; cycle < 10; ++cycle) {
        dBodyAddTorque(resting, 100, 0, 0);
        step(1);
    }
    EXPECT_FALSE(dBodyIsEnabled(resting));
    EXPECT_EQ(dBodyGetTorque(resting)[0], 1000.0);

    dBodyID moving = dBodyCreate(world());
    dBodySetPosition(moving, 50, 50, 50);
    dBodyAddTorque(moving, 100, 0, 0);
    step(1);
    EXPECT_EQ(dBodyGetTorque(moving)[0], 0.0);
    EXPECT_GT(dBodyGetAngularVel(moving)[0], 0.0);
}

class Resting : public HumanoidWorld, public ::testing::WithParamInterface<ProgramCase> {
  protected:
    Resting() : HumanoidWorld(*GetParam().world) {
        figure = build(GetParam().program);
        // Without the push the lab figure drops straight onto the slab.
        dBodySetForce(figure->getTorso().getBody(), 0, 0, 0);
        if (GetParam().program == Program::Lab) {
            network = std::make_unique<NeuralNet>(labProgram().network, random);
        }
    }

    bool allResting() const {
        for (const SceneObject* segment : testing::namedSegments(*figure)) {
            if (dBodyIsEnabled(segment->getBody())) return false;
        }
        return true;
    }

    // Steps without control until every segment is disabled. In the lab
    // world the stiff contacts between the overlapping thighs keep a limp
    // figure jittering above the rest threshold, so there it is disabled by
    // hand after a while, as the engine would once it came to rest.
    void bringToRest() {
        for (int i = 0; i < 600 && !allResting(); ++i) step(1);
        if (GetParam().program == Program::Lab) {
            for (const SceneObject* segment : testing::namedSegments(*figure))
                dBodyDisable(segment->getBody());
        }
        step(1);
    }

    std::unique_ptr<NeuralNet> network;
    std::unique_ptr<Humanoid> figure;
};

TEST_P(Resting, DrivenRestingFigureHoldsAtMostOneCyclesTorque) {
    bringToRest();
    ASSERT_TRUE(allResting());
    if (network) figure->setNetwork(network.get());

    // At rest the pose does not change, so every cycle asks for the same torques.
    const std::array<double, 8> hinges = expectedHingeTorques(*figure, GetParam().gains);
    for (double t : hinges) ASSERT_GT(std::fabs(t), 1.0);
    const std::array<testing::Torque, 10> oneCycle = expectedSegmentTorques(*figure, hinges);

    for (int cycle = 0; cycle < 100; ++cycle) {
        figure->controlStep();
        step(1);
    }
    for (const SceneObject* segment : testing::namedSegments(*figure)) {
        EXPECT_FALSE(dBodyIsEnabled(segment->getBody()));
    }
    expectAccumulated(*figure, oneCycle, 1);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, Resting,
                         ::testing::Values(testing::kLabCase, testing::kBenchCase),
                         testing::caseName);

}  // namespace
}  // namespace gaitlab

#include <gtest/gtest.h>
#include <ode/ode.h>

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
using testing::hingesByBodies;
using testing::HumanoidWorld;
using testing::kScale;
using testing::Program;
using testing::ProgramCase;

struct TorqueRow {
    const char* what;
    std::array<float, 8> outputs;
    std::array<float, 8> lab;
    std::array<float, 8> bench;
};

// Output order: right/left shoulder, right/left elbow, right/left hip, right/left knee.
const TorqueRow kTorqueRows[] = {
    {"one half everywhere",
     {0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f, 0.5f},
     {500, 500, 500, 500, 2500, 2500, 1000, 1000},
     {500, 500, 500, 500, 500, 500, 500, 500}},
    {"a different value per channel, signs kept",
     {0.125f, -0.25f, 0.375f, -0.5f, 0.625f, -0.75f, 0.875f, -1.0f},
     {125, -250, 375, -500, 3125, -3750, 1750, -2000},
     {125, -250, 375, -500, 625, -750, 875, -1000}},
};

class Channels : public HumanoidWorld {};

TEST_F(Channels, OutputsBecomeHingeTorquesWithEachProgramsGains) {
    const std::unique_ptr<Humanoid> builtLab = build(Program::Lab);
    const std::unique_ptr<Humanoid> builtBench = build(Program::Bench);
    const Humanoid& lab = *builtLab;
    const Humanoid& bench = *builtBench;
    for (const TorqueRow& row : kTorqueRows) {
        SCOPED_TRACE(row.what);
        const std::vector<float> outputs(row.outputs.begin(), row.outputs.end());
        EXPECT_EQ(lab.torquesFor(outputs), std::vector<float>(row.lab.begin(), row.lab.end()));
        EXPECT_EQ(bench.torquesFor(outputs),
                  std::vector<float>(row.bench.begin(), row.bench.end()));
    }
}

// Figures in a world without gravity, so that only their own torques move them.
class Driven : public HumanoidWorld, public ::testing::WithParamInterface<ProgramCase> {
  protected:
    Driven() : HumanoidWorld(*GetParam().world) {
        withoutGravity();
        random.setState(7);
        figure = build(GetParam().program);
        if (GetParam().program == Program::Lab) {
            // Sine neurons with continuous weights: no output channel is 0.
            network = std::make_unique<NeuralNet>(testing::kSineNet958, random);
            figure->setNetwork(network.get());
        }
        // The lab figure's push is not part of what is checked here.
        dBodySetForce(figure->getTorso().getBody(), 0, 0, 0);
    }

    std::unique_ptr<NeuralNet> network;  // outlives the figure, which only borrows it
    std::unique_ptr<Humanoid> figure;
};

TEST_P(Driven, ControlStepTurnsBody1PlusAxisAndBody2MinusAxis) {
    // A few driven steps bend the joints, so the angle inputs are not all 0.
    for (int i = 0; i < 3; ++i) {
        figure->controlStep();
        step(1);
    }
    const std::array<dJointID, 8> hinges = hingesByBodies(*figure);
    int bent = 0;
    for (dJointID hinge : hinges) bent += std::fabs(dJointGetHingeAngle(hinge)) > 1e-3;
    ASSERT_GE(bent, 4);
    // The step consumed everything that was added before it.
    expectAccumulated(*figure, {}, 0);

    const std::array<double, 8> torques = expectedHingeTorques(*figure, GetParam().gains);
    for (double t : torques) ASSERT_GT(std::fabs(t), 1.0);
    figure->controlStep();
    expectAccumulated(*figure, expectedSegmentTorques(*figure, torques), 1);
}

TEST_P(Driven, TorqueOfASkippedStepAddsToTheNextCycles) {
    const std::array<double, 8> torques = expectedHingeTorques(*figure, GetParam().gains);
    figure->controlStep();
    // The world step is dropped; the figure is still enabled and in the same pose.
    figure->controlStep();
    expectAccumulated(*figure, expectedSegmentTorques(*figure, torques), 2);
}

INSTANTIATE_TEST_SUITE_P(BothPrograms, Driven,
                         ::testing::Values(testing::kLabCase, testing::kBenchCase),
                         testing::caseName);

class LabControl : public HumanoidWorld {};

TEST_F(LabControl, WithoutANetworkNothingIsReadOrApplied) {
    std::unique_ptr<Humanoid> built = build(Program::Lab);
    Humanoid& figure = *built;
    const std::uint32_t state = random.getState();
    figure.controlStep();
    for (const SceneObject* segment : testing::namedSegments(figure)) {
        const dReal* t = dBodyGetTorque(segment->getBody());
        EXPECT_EQ(t[0] * t[0] + t[1] * t[1] + t[2] * t[2], 0.0);
    }
    EXPECT_EQ(random.getState(), state);
}

TEST_F(LabControl, DestroyingAFigureLeavesItsNetworkAndTakesItsGeoms) {
    auto figure = build(Program::Lab);
    NeuralNet network(labProgram().network, random);
    EXPECT_EQ(figure->setNetwork(&network), figure.get());
    figure->controlStep();

    const std::array<float, 9> inputs{1.0f, 0.5f, -0.5f, 0.25f, 0, 0, 1, -1, 0.75f};
    std::array<float, 8> before{}, after{};
    network.evaluate(inputs.data(), before.data());

    figure.reset();
    EXPECT_EQ(dSpaceGetNumGeoms(space()), 1);  // the slab alone
    network.evaluate(inputs.data(), after.data());
    EXPECT_EQ(before, after);
}

// A figure that reads balance rather than posture, built still and upright
// in a world without gravity, then moved by hand.
class BalanceSenses : public HumanoidWorld {
  protected:
    BalanceSenses() {
        withoutGravity();
        const auto body =
            std::make_shared<const BodyDefinition>(withSenseSet(*labProgram().body, "balance"));
        figure =
            std::make_unique<Humanoid>(sim, body, Placement{{0, 5, 0}, {0, 0, 0}}, network.get());
    }

    std::unique_ptr<NeuralNet> network = std::make_unique<NeuralNet>(testing::kSineNet958, random);
    std::unique_ptr<Humanoid> figure;
};

TEST_F(BalanceSenses, TheClockTurnsOncePerCycleOfControlSteps) {
    const int period = figure->definition().senses[0].steps;
    ASSERT_EQ(period, 60);
    for (int n = 0; n <= 2 * period; ++n) {
        const std::vector<float> inputs = figure->senseInputs();
        const double phase = 2 * M_PI * (n % period) / period;
        EXPECT_FLOAT_EQ(inputs[0] + 2.0f, static_cast<float>(std::sin(phase) + 2.0)) << n;
        EXPECT_FLOAT_EQ(inputs[1] + 2.0f, static_cast<float>(std::cos(phase) + 2.0)) << n;
        figure->controlStep();  // the clock ticks with the control steps, not the world's
    }
}

TEST_F(BalanceSenses, TiltSpeedAndFeetReadWithTheirSigns) {
    const std::vector<float> still = figure->senseInputs();
    for (int i = 2; i < 9; ++i) EXPECT_NEAR(still[i], 0.0f, 1e-6f) << "input " << i;

    // Leaning forward (towards +z) by 0.3 rad turns the torso about +x.
    const dBodyID torso = figure->getTorso().getBody();
    dMatrix3 lean;
    dRFromAxisAndAngle(lean, 1, 0, 0, 0.3);
    dBodySetRotation(torso, lean);
    dBodySetAngularVel(torso, 2.0, 0, -1.0);  // tilting forward and to the left
    dBodySetLinearVel(torso, -1.0, 0, 3.0);   // walking forward, drifting right
    // The right foot half a unit up.
    const dReal* shin = dBodyGetPosition(figure->segment("r_shin").getBody());
    dBodySetPosition(figure->segment("r_shin").getBody(), shin[0], shin[1] + 0.5, shin[2]);

    const std::vector<float> moved = figure->senseInputs();
    EXPECT_NEAR(moved[2], std::sin(0.3), 1e-6) << "forward tilt";
    EXPECT_NEAR(moved[3], 0.0, 1e-6) << "sideways tilt";
    EXPECT_NEAR(moved[4], 1.0, 1e-6) << "forward tilting";
    EXPECT_NEAR(moved[5], -0.5, 1e-6) << "sideways tilting";
    EXPECT_NEAR(moved[6], 1.5, 1e-6) << "forward speed";
    EXPECT_NEAR(moved[7], -0.5, 1e-6) << "sideways speed";
    EXPECT_NEAR(moved[8], 0.5, 1e-5) << "right sole over the left";

    // Leaning to the left (+x) shows in the sideways tilt alone.
    dRFromAxisAndAngle(lean, 0, 0, -1, 0.2);
    dBodySetRotation(torso, lean);
    const std::vector<float> sideways = figure->senseInputs();
    EXPECT_NEAR(sideways[2], 0.0, 1e-6);
    EXPECT_NEAR(sideways[3], std::sin(0.2), 1e-6);
}

}  // namespace
}  // namespace gaitlab

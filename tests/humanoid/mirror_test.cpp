// A mirrored body: every other half of its gait the network reads and drives
// the figure's mirror image, right for left, sideways values reversed.
#include <gtest/gtest.h>
#include <ode/ode.h>

#include <cmath>
#include <memory>
#include <nlohmann/json.hpp>
#include <vector>

#include "humanoid/body_file.h"
#include "humanoid/body_library.h"
#include "humanoid/humanoid.h"
#include "support/world_fixture.h"

namespace gaitlab {
namespace {

class MirroredWalker : public testing::WorldFixture {
  protected:
    explicit MirroredWalker(std::shared_ptr<const BodyDefinition> b = builtInBody("walker"))
        : body(std::move(b)) {
        const Placement placement{{0, kGroundHeight + body->originAboveGround(), 0}, {0, 0, 0}};
        figure = std::make_unique<Humanoid>(sim, body, placement, nullptr);
    }

    // A network whose outputs are these constants: identity neurons and one
    // hidden neuron reading the constant input.
    void driveWith(const std::vector<float>& outputs) {
        std::vector<float> weights(body->inputCount(), 0.0f);
        weights.back() = 1.0f;  // the bias, the walker's last input
        weights.insert(weights.end(), outputs.begin(), outputs.end());
        RandomSource unused;
        figure->setNetwork(std::make_unique<NeuralNet>(
            NetDefinition{{body->inputCount(), {1}, body->outputCount()},
                          Activation::Identity,
                          WeightRule::Continuous,
                          false},
            weights, unused));
    }

    // The motor speed asked of a hip's sideways axis.
    double hipSidewaysSpeed(const char* hip) const {
        return dJointGetUniversalParam(figure->joint(hip), dParamVel2);
    }

    std::shared_ptr<const BodyDefinition> body;
    std::unique_ptr<Humanoid> figure;
};

TEST_F(MirroredWalker, TheOtherHalfDrivesTheImageOfEachChannel) {
    ASSERT_TRUE(body->mirror);
    const int steps = body->mirror->steps;
    std::vector<float> outputs(body->outputCount(), 0.0f);
    outputs[1] = 0.5f;  // the right hip turning its leg about z: half its range of 0.4
    driveWith(outputs);
    for (int step = 0; step < 2 * steps; ++step) {
        figure->controlStep();  // no world step: every angle stays 0
        const bool image = step >= steps;
        SCOPED_TRACE(step);
        // Gain 20 towards 0.2 on the right, or the mirror image, -0.2 on the left.
        EXPECT_NEAR(hipSidewaysSpeed("r_hip"), image ? 0.0 : 4.0, 1e-9);
        EXPECT_NEAR(hipSidewaysSpeed("l_hip"), image ? -4.0 : 0.0, 1e-9);
    }
    figure->controlStep();  // back to the body as it is
    EXPECT_NEAR(hipSidewaysSpeed("r_hip"), 4.0, 1e-9);
}

TEST_F(MirroredWalker, TheImageReadsSidewaysValuesReversedAndTheClockFromItsStart) {
    driveWith(std::vector<float>(body->outputCount(), 0.0f));
    for (SceneObject* segment : figure->segments()) dBodySetLinearVel(segment->getBody(), 1, 0, 2);
    // Inputs: the clock's sin and cos, then the tilt's two, the tilt rate's
    // two, and the centre of mass's velocity along z and x (over 2).
    const std::vector<float> as = figure->senseInputs();
    EXPECT_EQ(as[0], 0.0f);
    EXPECT_EQ(as[1], 1.0f);
    EXPECT_FLOAT_EQ(as[6], 1.0f);
    EXPECT_FLOAT_EQ(as[7], 0.5f);
    for (int step = 0; step < body->mirror->steps; ++step) figure->controlStep();
    const std::vector<float> image = figure->senseInputs();
    EXPECT_EQ(image[0], 0.0f);
    EXPECT_EQ(image[1], 1.0f);
    EXPECT_FLOAT_EQ(image[6], 1.0f);
    EXPECT_FLOAT_EQ(image[7], -0.5f);
}

// The steering walker asked for a heading to its left reads, in the
// mirror's half, a heading as far to its right, and the same speed.
class MirroredSteerer : public MirroredWalker {
  protected:
    MirroredSteerer() : MirroredWalker(builtInBody("walker-steer")) {}
};

TEST_F(MirroredSteerer, TheImageIsAskedForTheMirroredHeading) {
    driveWith(std::vector<float>(body->outputCount(), 0.0f));
    figure->setCommand(Command{.speed = 3, .turnRate = 0.2, .heading = 0.4});
    // The command sense is the last but the constant: heading off, speed over 2.
    const int at = body->inputCount() - 3;
    const std::vector<float> as = figure->senseInputs();
    EXPECT_NEAR(as[at], 0.4, 1e-6);
    EXPECT_FLOAT_EQ(as[at + 1], 1.5f);
    for (int step = 0; step < body->mirror->steps; ++step) figure->controlStep();
    const std::vector<float> image = figure->senseInputs();
    EXPECT_NEAR(image[at], -0.4, 1e-6);
    EXPECT_FLOAT_EQ(image[at + 1], 1.5f);
}

// The walker with halves that end at a landing from 10 control steps on.
std::shared_ptr<const BodyDefinition> landingWalker() {
    nlohmann::json j = nlohmann::json::parse(builtInBody("walker")->canonical);
    j["mirror"]["landing"] = 10;
    return std::make_shared<const BodyDefinition>(parseBody(j.dump(), "landing.json"));
}

class LandingWalker : public MirroredWalker {
  protected:
    LandingWalker() : MirroredWalker(landingWalker()) {}

    // Lifts the right foot clear of the ground, or puts it back.
    void liftFoot(double by) {
        dBodyID foot = figure->segment("r_foot").getBody();
        const dReal* p = dBodyGetPosition(foot);
        dBodySetPosition(foot, p[0], p[1] + by, p[2]);
    }
    void steps(int count) {
        for (int k = 0; k < count; ++k) figure->controlStep();
    }
    bool imageDrives() const {
        const double right = hipSidewaysSpeed("r_hip"), left = hipSidewaysSpeed("l_hip");
        EXPECT_NEAR(std::fabs(right + left), 4.0, 1e-9);  // one side or the other, never both
        return left != 0;
    }
};

TEST_F(LandingWalker, AFootTouchingDownEndsTheHalfFromItsLandingStepsOnAndRestartsTheClock) {
    ASSERT_EQ(body->mirror->landingAfter, 10);
    std::vector<float> outputs(body->outputCount(), 0.0f);
    outputs[1] = 0.5f;  // the right hip about z, as above
    driveWith(outputs);
    // Down again after 3 steps: too soon to end the half.
    liftFoot(0.5);
    steps(3);
    liftFoot(-0.5);
    steps(1);
    EXPECT_FALSE(imageDrives());
    // Down again at step 12: the image drives from that step on.
    liftFoot(0.5);
    steps(8);
    EXPECT_FALSE(imageDrives());
    liftFoot(-0.5);
    steps(1);
    EXPECT_TRUE(imageDrives());
    // Its clock counts from the landing: one step in.
    const std::vector<float> image = figure->senseInputs();
    EXPECT_EQ(image[0], static_cast<float>(std::sin(2 * M_PI / 60)));
    // With no landing, the image's half lasts the mirror's 30 steps.
    steps(29);
    EXPECT_TRUE(imageDrives());
    steps(1);
    EXPECT_FALSE(imageDrives());
}

// Four legs pair front with front and hind with hind: in the image the right
// front foot's contact reads as the left front's and the right front hip's
// output drives the left front hip, the hind legs untouched.
class MirroredHound : public MirroredWalker {
  protected:
    MirroredHound() : MirroredWalker(builtInBody("hound")) {}
};

TEST_F(MirroredHound, TheImageSwapsEachLegForItsPairAcrossTheBody) {
    std::vector<float> outputs(body->outputCount(), 0.0f);
    outputs[1] = 0.5f;  // the right front hip about z
    driveWith(outputs);
    dBodyID foot = figure->segment("r_front_foot").getBody();
    const dReal* p = dBodyGetPosition(foot);
    dBodySetPosition(foot, p[0], p[1] + 0.5, p[2]);
    // After the clock, tilt, tilt rate, centre of mass's velocity and stance
    // offset (two each): the contacts of the right and left front feet, then
    // of the right and left hind feet.
    const auto contacts = [this] {
        const std::vector<float> in = figure->senseInputs();
        return std::vector<float>(in.begin() + 10, in.begin() + 14);
    };
    figure->controlStep();
    EXPECT_EQ(contacts(), (std::vector<float>{0, 1, 1, 1}));
    EXPECT_NEAR(hipSidewaysSpeed("r_front_hip"), 4.0, 1e-9);
    EXPECT_NEAR(hipSidewaysSpeed("l_front_hip"), 0.0, 1e-9);
    for (int step = 1; step <= body->mirror->steps; ++step) figure->controlStep();
    EXPECT_EQ(contacts(), (std::vector<float>{1, 0, 1, 1}));
    EXPECT_NEAR(hipSidewaysSpeed("r_front_hip"), 0.0, 1e-9);
    EXPECT_NEAR(hipSidewaysSpeed("l_front_hip"), -4.0, 1e-9);
    for (const char* hind : {"r_hind_hip", "l_hind_hip"}) {
        EXPECT_NEAR(hipSidewaysSpeed(hind), 0.0, 1e-9) << hind;
    }
}

}  // namespace
}  // namespace gaitlab

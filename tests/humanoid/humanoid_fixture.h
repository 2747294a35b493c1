#pragma once

#include <gtest/gtest.h>
#include <ode/ode.h>

#include <array>
#include <cstdint>
#include <memory>

#include "brain/neuralnet.h"
#include "humanoid/humanoid.h"
#include "support/reference_random.h"
#include "support/world_fixture.h"

namespace gaitlab::testing {

inline constexpr float kScale = 1.3f;
// The lab's shape with sine neurons and continuous weights, so that no
// output channel is 0.
inline const NetDefinition kSineNet958{
    {9, {5}, 8}, Activation::Sine, WeightRule::Continuous, false};

using FormulaDraws = reference::ReferenceRandom;

// Torque gains per output channel (right/left shoulder, elbow, hip, knee).
inline constexpr std::array<double, 8> kLabGains{1, 1, 1, 1, 5, 5, 2, 2};
inline constexpr std::array<double, 8> kBenchGains{1, 1, 1, 1, 1, 1, 1, 1};

// Both programs' figures, so that one test body covers each.
enum class Program { Lab, Bench };

struct ProgramCase {
    const char* name;
    Program program;
    const WorldSettings* world;
    std::array<double, 8> gains;
};

inline const ProgramCase kLabCase{"Lab", Program::Lab, &labProgram().world, kLabGains};
inline const ProgramCase kBenchCase{"Bench", Program::Bench, &benchProgram().world, kBenchGains};

inline void PrintTo(const ProgramCase& c, std::ostream* os) { *os << c.name; }

inline std::string caseName(const ::testing::TestParamInfo<ProgramCase>& info) {
    return info.param.name;
}

// A world with the slab in which either program's figure can be built.
class HumanoidWorld : public WorldFixture {
  protected:
    HumanoidWorld() = default;
    explicit HumanoidWorld(const WorldSettings& settings) : WorldFixture(settings) {}

    // The program's figure as its scene builds one, drawing from `random`:
    // a lab figure's spot and push, limp until given a network; a bench
    // figure on its spot with a sine network of its own.
    std::unique_ptr<Humanoid> build(Program program) {
        const ProgramDefinition& def = program == Program::Lab ? labProgram() : benchProgram();
        auto figure = std::make_unique<Humanoid>(sim, def.body, placementFor(def, random), nullptr);
        if (program == Program::Bench) {
            figure->setNetwork(std::make_unique<NeuralNet>(def.network, random));
        }
        return figure;
    }

    RandomSource random;

    void withoutGravity() { dWorldSetGravity(world(), 0, 0, 0); }

    // Contact joints of a collision pass are left for inspection; dropped here.
    void TearDown() override { dJointGroupEmpty(sim.getContactGroup()); }
};

// The segments by their names in the body files, in creation order: torso,
// head, right/left upper arm, right/left forearm, right/left thigh,
// right/left shin.
inline std::array<const SceneObject*, 10> namedSegments(const Humanoid& h) {
    return {&h.segment("torso"),       &h.segment("head"),      &h.segment("r_upper_arm"),
            &h.segment("l_upper_arm"), &h.segment("r_forearm"), &h.segment("l_forearm"),
            &h.segment("r_thigh"),     &h.segment("l_thigh"),   &h.segment("r_shin"),
            &h.segment("l_shin")};
}

enum SegmentIndex {
    Torso,
    Head,
    RUpperArm,
    LUpperArm,
    RForearm,
    LForearm,
    RThigh,
    LThigh,
    RShin,
    LShin
};

// Body 1 and body 2 of each hinge, in output order: right/left shoulder,
// elbow, hip, knee.
inline constexpr int kHingeEnds[8][2] = {
    {Torso, RUpperArm}, {Torso, LUpperArm}, {RUpperArm, RForearm}, {LUpperArm, LForearm},
    {Torso, RThigh},    {Torso, LThigh},    {RThigh, RShin},       {LThigh, LShin}};

// The eight hinges in output order, found by the segments each one links, so
// that the order is checked rather than taken from the code under test.
inline std::array<dJointID, 8> hingesByBodies(const Humanoid& h) {
    const std::array<const SceneObject*, 10> segments = namedSegments(h);
    std::array<dJointID, 8> hinges{};
    for (int i = 0; i < 8; ++i) {
        hinges[i] = dConnectingJoint(segments[kHingeEnds[i][0]]->getBody(),
                                     segments[kHingeEnds[i][1]]->getBody());
    }
    return hinges;
}

// The hinge torques one control step of `h` must apply in its current pose:
// its network evaluated on inputs sensed here from the bodies and joints
// (head height over the right shin / 5, then the eight hinge angles), times
// 1000 and the program's gains.
inline std::array<double, 8> expectedHingeTorques(Humanoid& h, const std::array<double, 8>& gains) {
    const double headY = static_cast<float>(dBodyGetPosition(h.segment("head").getBody())[1]);
    const double shinY = static_cast<float>(dBodyGetPosition(h.segment("r_shin").getBody())[1]);
    std::array<float, 9> inputs{};
    inputs[0] = static_cast<float>((headY - shinY) / 5);
    const std::array<dJointID, 8> joints = hingesByBodies(h);
    for (int i = 0; i < 8; ++i) inputs[i + 1] = static_cast<float>(dJointGetHingeAngle(joints[i]));
    std::array<float, 8> outputs{};
    h.getNetwork()->evaluate(inputs.data(), outputs.data());
    std::array<double, 8> torques{};
    for (int i = 0; i < 8; ++i) torques[i] = static_cast<float>(outputs[i] * 1000.0 * gains[i]);
    return torques;
}

using Torque = std::array<double, 3>;

// What one control step must add to each segment, in namedSegments order,
// given the hinge torques in output order: +T along the hinge's
// current axis on its body 1 and -T on its body 2, body order as tabled.
inline std::array<Torque, 10> expectedSegmentTorques(const Humanoid& h,
                                                     const std::array<double, 8>& t) {
    const std::array<dJointID, 8> hinges = hingesByBodies(h);
    std::array<Torque, 10> expected{};  // the head gets nothing: the neck is never driven
    for (int i = 0; i < 8; ++i) {
        dVector3 axis;
        dJointGetHingeAxis(hinges[i], axis);
        for (int k = 0; k < 3; ++k) {
            expected[kHingeEnds[i][0]][k] += t[i] * axis[k];
            expected[kHingeEnds[i][1]][k] -= t[i] * axis[k];
        }
    }
    return expected;
}

// Checks every segment's torque accumulator against `cycles` times `oneCycle`.
inline void expectAccumulated(const Humanoid& h, const std::array<Torque, 10>& oneCycle,
                              int cycles) {
    const std::array<const SceneObject*, 10> segments = namedSegments(h);
    for (int i = 0; i < 10; ++i) {
        const dReal* t = dBodyGetTorque(segments[i]->getBody());
        for (int k = 0; k < 3; ++k) {
            EXPECT_NEAR(t[k], cycles * oneCycle[i][k], 1e-3) << "segment " << i << " axis " << k;
        }
    }
}

}  // namespace gaitlab::testing

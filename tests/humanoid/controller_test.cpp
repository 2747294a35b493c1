// The controller alone, on senses scripted here rather than read from a
// figure: which half of a mirrored gait the network drives, what it reads
// and drives in each, the gait clock, the filter on its outputs, and the
// network it holds.
#include "humanoid/controller.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "humanoid/body_file.h"

namespace gaitlab {
namespace {

// A torso on two legs, each other's mirror image, each hip driven by a
// torque. Its inputs: the clock's sin and cos, the right and the left hip's
// angle, the torso's speed forward and sideways, and the bias.
const char* const kPair = R"({
  "name": "pair",
  "world": {"gravity": -39.24, "erp": 0.5, "cfm": 1e-5, "solver": "quickStep", "iterations": 10,
            "autoDisable": false, "selfContacts": false,
            "contact": {"friction": 1, "bounce": 0, "bounceVelocity": 0, "frictionFromLoad": true}},
  "ground": -1.5,
  "segments": [
    {"name": "torso", "shape": "box", "size": [1, 1, 0.5], "centre": [0, 0, 0],
     "mass": {"total": 2}, "colour": [0.5, 0, 0, 1]},
    {"name": "r_leg", "shape": "box", "size": [0.3, 1, 0.3], "centre": [-0.3, -1, 0],
     "mass": {"total": 1}, "colour": [0.5, 0, 0, 1]},
    {"name": "l_leg", "shape": "box", "size": [0.3, 1, 0.3], "centre": [0.3, -1, 0],
     "mass": {"total": 1}, "colour": [0.5, 0, 0, 1]}
  ],
  "joints": [
    {"name": "r_hip", "kind": "hinge", "parent": "torso", "child": "r_leg",
     "anchor": {"on": "r_leg", "at": [0, 1, 0]}, "axes": [{"axis": [1, 0, 0], "torque": 10}]},
    {"name": "l_hip", "kind": "hinge", "parent": "torso", "child": "l_leg",
     "anchor": {"on": "l_leg", "at": [0, 1, 0]}, "axes": [{"axis": [1, 0, 0], "torque": 10}]}
  ],
  "channels": [{"joint": "r_hip", "control": "torque"}, {"joint": "l_hip", "control": "torque"}],
  "senses": [{"kind": "clock", "steps": 20},
             {"kind": "jointAngle", "joint": "r_hip"}, {"kind": "jointAngle", "joint": "l_hip"},
             {"kind": "velocity", "segment": "torso", "scale": 1},
             {"kind": "bias"}],
  "torso": "torso",
  "feet": ["r_leg", "l_leg"],
  "limits": {"anchorDrift": 0.5, "speed": 100},
  "mirror": {"steps": 4, "pairs": [["r_leg", "l_leg"], ["r_hip", "l_hip"]]}
})";

constexpr int kBias = 6;  // the last input

// The pair, its halves ending at a landing from `landing` steps in (0: never)
// and lasting `steps` at most.
BodyDefinition pair(int steps = 4, int landing = 0) {
    nlohmann::json j = nlohmann::json::parse(kPair);
    j["mirror"]["steps"] = steps;
    if (landing > 0) j["mirror"]["landing"] = landing;
    return parseBody(j.dump(), "pair.json");
}

// Senses that read what they are told, and remember each read's clock.
class ScriptedSenses final : public Senses {
  public:
    void readInto(float* out, long clock) const override {
        std::copy(values.begin(), values.end(), out);
        clocks.push_back(clock);
    }
    bool footDown(std::size_t foot) const override { return down[foot]; }

    std::vector<float> values{0.5f, 0.25f, 0.125f, -0.75f, 2.0f, -3.0f, 1.0f};
    std::array<bool, 2> down{true, true};  // built standing
    mutable std::vector<long> clocks;
};

// A network whose outputs are these constants: identity neurons, one hidden
// neuron reading the bias alone.
std::unique_ptr<NeuralNet> constantOutputs(const BodyDefinition& body, std::vector<float> outputs) {
    std::vector<float> weights(body.inputCount(), 0.0f);
    weights[kBias] = 1.0f;
    weights.insert(weights.end(), outputs.begin(), outputs.end());
    RandomSource unused;
    return std::make_unique<NeuralNet>(NetDefinition{{body.inputCount(), {1}, body.outputCount()},
                                                     Activation::Identity,
                                                     WeightRule::Continuous,
                                                     false},
                                       weights, unused);
}

std::vector<float> asVector(const float* outputs) { return {outputs[0], outputs[1]}; }

// What the network drives, right hip then left: 0.25 and -0.5 on the body
// as it is, and in its mirror image the left hip what the network asks of
// the right and the other way round.
const std::vector<float> kAsItIs{0.25f, -0.5f};
const std::vector<float> kImage{-0.5f, 0.25f};

TEST(Controller, TheImageDrivesEveryOtherHalfOfTheMirrorsSteps) {
    const BodyDefinition body = pair();
    Controller controller(body, constantOutputs(body, kAsItIs));
    ScriptedSenses senses;
    for (int n = 0; n < 12; ++n) {
        SCOPED_TRACE(n);
        const bool image = (n / 4) % 2 == 1;  // steps 4 to 7
        EXPECT_EQ(controller.imageDrives(), image);
        EXPECT_EQ(asVector(controller.step(senses)), image ? kImage : kAsItIs);
    }
}

TEST(Controller, TheImageReadsItsPartnersSensesSidewaysReversedAndTheClockHalfATurnLate) {
    const BodyDefinition body = pair();
    Controller controller(body, constantOutputs(body, kAsItIs));
    ScriptedSenses senses;
    EXPECT_EQ(controller.inputs(senses), senses.values);
    for (int n = 0; n < 5; ++n) controller.step(senses);
    // Five steps along: the image reads the left hip's angle for the right's
    // and the right's for the left, the sideways speed reversed, the rest
    // as they are; its clock is one step into its half.
    senses.clocks.clear();
    EXPECT_EQ(controller.inputs(senses),
              (std::vector<float>{0.5f, 0.25f, -0.75f, 0.125f, 2.0f, 3.0f, 1.0f}));
    EXPECT_EQ(senses.clocks, std::vector<long>{1});
    for (int n = 5; n < 8; ++n) controller.step(senses);
    // The body as it is again, its clock where it is.
    senses.clocks.clear();
    EXPECT_EQ(controller.inputs(senses), senses.values);
    EXPECT_EQ(senses.clocks, std::vector<long>{8});
}

TEST(Controller, AFootTouchingDownEndsTheHalfFromItsLandingStepsOnAndRestartsTheClock) {
    const BodyDefinition body = pair(6, 3);
    Controller controller(body, constantOutputs(body, kAsItIs));
    ScriptedSenses senses;
    struct Row {
        const char* what;
        bool rightDown;
        bool image;  // who drives this step
        long clock;  // what the clock reads in it
    };
    const Row rows[] = {
        {"built standing: no landing", true, false, 0},
        {"the right foot lifts", false, false, 1},
        {"", false, false, 2},
        {"down three steps in, the landing steps: the image's half begins", true, true, 0},
        {"lifts", false, true, 1},
        {"down two steps in: too soon", true, true, 2},
        {"lifts", false, true, 3},
        {"down four steps in: the body's own half begins", true, false, 0},
        {"no landing", true, false, 1},
        {"", true, false, 2},
        {"", true, false, 3},
        {"", true, false, 4},
        {"", true, false, 5},
        {"a half lasts the mirror's six steps at most", true, true, 0},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        senses.down[0] = row.rightDown;
        senses.clocks.clear();
        EXPECT_EQ(asVector(controller.step(senses)), row.image ? kImage : kAsItIs);
        EXPECT_EQ(senses.clocks, std::vector<long>{row.clock});
    }
}

TEST(Controller, WithoutANetworkNothingIsReadAndTheClockStands) {
    const BodyDefinition body = pair();
    Controller controller(body, nullptr);
    ScriptedSenses senses;
    for (int n = 0; n < 3; ++n) EXPECT_EQ(controller.step(senses), nullptr);
    EXPECT_TRUE(senses.clocks.empty());
    EXPECT_TRUE(controller.outputsFinite());

    const std::unique_ptr<NeuralNet> network = constantOutputs(body, kAsItIs);
    controller.setNetwork(network.get());
    EXPECT_EQ(asVector(controller.step(senses)), kAsItIs);
    EXPECT_EQ(senses.clocks, std::vector<long>{0});
}

TEST(Controller, TheFilterChangesTheNetworksOutputsBeforeTheMirrorTakesThem) {
    const BodyDefinition body = pair();
    Controller controller(body, constantOutputs(body, kAsItIs));
    int filtered = 0;
    controller.setOutputFilter([&filtered](float* outputs, int count) {
        EXPECT_EQ(count, 2);
        outputs[0] += 1.0f;
        ++filtered;
    });
    ScriptedSenses senses;
    for (int n = 0; n < 4; ++n) controller.step(senses);
    EXPECT_EQ(asVector(controller.step(senses)), (std::vector<float>{-0.5f, 1.25f}));
    EXPECT_EQ(filtered, 5);
}

TEST(Controller, AnOutputThatIsNoNumberIsNotFinite) {
    const BodyDefinition body = pair();
    Controller controller(body, constantOutputs(body, kAsItIs));
    ScriptedSenses senses;
    controller.step(senses);
    EXPECT_TRUE(controller.outputsFinite());
    senses.values[kBias] = std::numeric_limits<float>::quiet_NaN();
    controller.step(senses);
    EXPECT_FALSE(controller.outputsFinite());
    senses.values[kBias] = std::numeric_limits<float>::infinity();
    controller.step(senses);
    EXPECT_FALSE(controller.outputsFinite());
}

TEST(HeldNetwork, APointerBorrowsAndAUniquePointerHandsOver) {
    const BodyDefinition body = pair();
    std::unique_ptr<NeuralNet> lent = constantOutputs(body, kAsItIs);
    const HeldNetwork borrowed(lent.get());
    EXPECT_EQ(borrowed.get(), lent.get());
    EXPECT_FALSE(borrowed.owns());

    std::unique_ptr<NeuralNet> given = constantOutputs(body, kImage);
    NeuralNet* at = given.get();
    const HeldNetwork owned(std::move(given));
    EXPECT_EQ(owned.get(), at);
    EXPECT_TRUE(owned.owns());

    const HeldNetwork none;
    EXPECT_EQ(none.get(), nullptr);
    EXPECT_FALSE(none.owns());
}

TEST(HeldNetwork, AControllerGivenAnotherNetworkDropsTheOneItOwnedAndKeepsABorrowedOne) {
    const BodyDefinition body = pair();
    std::unique_ptr<NeuralNet> lent = constantOutputs(body, kImage);
    ScriptedSenses senses;
    {
        Controller controller(body, constantOutputs(body, kAsItIs));
        EXPECT_EQ(asVector(controller.step(senses)), kAsItIs);
        // The owned network goes here; under the sanitizers a leak or a
        // double free shows.
        controller.setNetwork(lent.get());
        EXPECT_EQ(controller.network(), lent.get());
        EXPECT_EQ(asVector(controller.step(senses)), kImage);
    }
    // The borrowed one outlives its controller unharmed.
    std::array<float, 2> outputs{};
    lent->evaluate(senses.values.data(), outputs.data());
    EXPECT_EQ(outputs[0], -0.5f);
}

}  // namespace
}  // namespace gaitlab

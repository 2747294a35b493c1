#include "brain/neuron.h"

#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <limits>
#include <ostream>
#include <vector>

namespace gaitlab {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A neuron fed by input neurons with the given outputs and weights.
struct Unit {
    std::deque<Neuron> sources;  // a deque never moves its elements
    std::vector<Neuron*> sourcePointers;
    Neuron neuron;

    Unit(NetVariant variant, int activation, const std::vector<float>& outputs,
         const std::vector<float>& weights)
        : sources(makeSources(variant, outputs)),
          sourcePointers(pointersTo(sources)),
          neuron(variant, static_cast<int>(weights.size()), sourcePointers.data(), weights.data(),
                 activation) {}

    float fired() {
        neuron.fire();
        return neuron.getOutput();
    }

    static std::deque<Neuron> makeSources(NetVariant variant, const std::vector<float>& outputs) {
        std::deque<Neuron> result;
        for (float output : outputs) {
            result.emplace_back(variant, 0, nullptr, nullptr, 0);
            result.back().setOutput(output);
        }
        return result;
    }
    static std::vector<Neuron*> pointersTo(std::deque<Neuron>& neurons) {
        std::vector<Neuron*> result;
        for (Neuron& neuron : neurons) {
            result.push_back(&neuron);
        }
        return result;
    }
};

struct ActivationCase {
    const char* name;
    NetVariant variant;
    int code;
    float sum;
    float expected;
};

// Failure messages name the row rather than dumping its bytes.
void PrintTo(const ActivationCase& row, std::ostream* out) { *out << row.name; }

class ActivationTable : public ::testing::TestWithParam<ActivationCase> {};

// One input of weight 1 makes the weighted sum exactly the given value.
TEST_P(ActivationTable, MapsTheSumAsTheVariantDefines) {
    const ActivationCase& c = GetParam();
    Unit unit(c.variant, c.code, {c.sum}, {1.0f});
    const float output = unit.fired();
    ASSERT_FALSE(std::isnan(output));
    EXPECT_FLOAT_EQ(output, c.expected);
}

// Expected values by hand: tanh(s / 2) for the bipolar sigmoid, sin(s), and
// 1 / (1 + e^-s) for the logistic.
INSTANTIATE_TEST_SUITE_P(
    BothVariants, ActivationTable,
    ::testing::Values(
        ActivationCase{"LabBipolarSigmoidOfZero", NetVariant::Lab, 0, 0.0f, 0.0f},
        ActivationCase{"LabBipolarSigmoidOfOne", NetVariant::Lab, 0, 1.0f, 0.46211715726f},
        ActivationCase{"LabBipolarSigmoidOfMinusTwo", NetVariant::Lab, 0, -2.0f, -0.76159415596f},
        ActivationCase{"LabBipolarSigmoidSaturatesHigh", NetVariant::Lab, 0, 100.0f, 1.0f},
        ActivationCase{"LabBipolarSigmoidSaturatesLow", NetVariant::Lab, 0, -100.0f, -1.0f},
        // exp overflows to infinity here; the result must still be -1, not NaN
        ActivationCase{"LabBipolarSigmoidOfHugeNegative", NetVariant::Lab, 0, -1e30f, -1.0f},
        ActivationCase{"LabSineOfZero", NetVariant::Lab, 1, 0.0f, 0.0f},
        ActivationCase{"LabSineOfOneRadian", NetVariant::Lab, 1, 1.0f, 0.8414709848f},
        ActivationCase{"LabSignOfZeroIsPlusOne", NetVariant::Lab, 2, 0.0f, 1.0f},
        ActivationCase{"LabSignOfTinyNegative", NetVariant::Lab, 2, -1e-30f, -1.0f},
        ActivationCase{"LabSignOfPositive", NetVariant::Lab, 2, 0.25f, 1.0f},
        ActivationCase{"LabSignOfNaNIsPlusOne", NetVariant::Lab, 2, kNaN, 1.0f},
        ActivationCase{"LabCodeThreeIsIdentity", NetVariant::Lab, 3, -0.75f, -0.75f},
        ActivationCase{"LabNegativeCodeIsIdentity", NetVariant::Lab, -1, 2.5f, 2.5f},
        ActivationCase{"BenchSineOfZero", NetVariant::Bench, 0, 0.0f, 0.0f},
        ActivationCase{"BenchSineOfOneRadian", NetVariant::Bench, 0, 1.0f, 0.8414709848f},
        ActivationCase{"BenchSineOfMinusThreeRadians", NetVariant::Bench, 0, -3.0f,
                       -0.14112000806f},
        ActivationCase{"BenchLogisticOfZero", NetVariant::Bench, 1, 0.0f, 0.5f},
        ActivationCase{"BenchLogisticOfMinusOne", NetVariant::Bench, 1, -1.0f, 0.26894142137f},
        ActivationCase{"BenchLogisticSaturatesHigh", NetVariant::Bench, 1, 100.0f, 1.0f},
        ActivationCase{"BenchStepOfZeroIsOne", NetVariant::Bench, 2, 0.0f, 1.0f},
        ActivationCase{"BenchStepOfTinyNegative", NetVariant::Bench, 2, -1e-30f, 0.0f},
        ActivationCase{"BenchStepOfNaNIsOne", NetVariant::Bench, 2, kNaN, 1.0f},
        ActivationCase{"BenchCodeThreeIsIdentity", NetVariant::Bench, 3, -0.75f, -0.75f},
        ActivationCase{"BenchNegativeCodeIsIdentity", NetVariant::Bench, -1, 2.5f, 2.5f}),
    [](const ::testing::TestParamInfo<ActivationCase>& info) { return info.param.name; });

TEST(Neuron, InputNeuronStartsAtZeroAndKeepsItsOutputThroughFiring) {
    Neuron input(NetVariant::Lab, 0, nullptr, nullptr, 0);
    EXPECT_EQ(input.getOutput(), 0.0f);
    EXPECT_EQ(input.getWeights(), nullptr);
    input.setOutput(0.7f);
    for (int i = 0; i < 3; ++i) {
        input.fire();
    }
    EXPECT_EQ(input.getOutput(), 0.7f);
}

TEST(Neuron, WithAllInputsAtZeroEachFunctionGivesItsValueAtZero) {
    const struct {
        NetVariant variant;
        int code;
        float expected;
    } cases[] = {
        {NetVariant::Lab, 0, 0.0f},    // bipolar sigmoid
        {NetVariant::Lab, 1, 0.0f},    // sine
        {NetVariant::Lab, 2, 1.0f},    // sign
        {NetVariant::Bench, 0, 0.0f},  // sine
        {NetVariant::Bench, 1, 0.5f},  // logistic
        {NetVariant::Bench, 2, 1.0f},  // step
    };
    for (const auto& c : cases) {
        Unit unit(c.variant, c.code, {0.0f, 0.0f, 0.0f}, {0.4f, -0.9f, 1.0f});
        EXPECT_EQ(unit.fired(), c.expected) << "code " << c.code;
    }
}

TEST(Neuron, IdentityCodeGivesThePlainWeightedSum) {
    Unit unit(NetVariant::Lab, 3, {0.5f, -2.0f}, {0.2f, 0.1f});
    EXPECT_FLOAT_EQ(unit.fired(), -0.1f);
}

// In float, 1 + 1e8 rounds back to 1e8, so summing in input order gives 0;
// a double accumulator or the reverse order would give 1.
TEST(Neuron, SumsInInputOrderRoundingEveryPartialSumToFloat) {
    Unit unit(NetVariant::Bench, 3, {1.0f, 1e8f, -1e8f}, {1.0f, 1.0f, 1.0f});
    EXPECT_EQ(unit.fired(), 0.0f);
}

TEST(Neuron, KeepsItsOwnCopiesOfInputsAndWeights) {
    Neuron a(NetVariant::Lab, 0, nullptr, nullptr, 0);
    Neuron b(NetVariant::Lab, 0, nullptr, nullptr, 0);
    a.setOutput(1.0f);
    b.setOutput(10.0f);
    std::vector<Neuron*> inputs{&a, &b};
    std::vector<float> weights{0.5f, 0.25f};
    Neuron neuron(NetVariant::Lab, 2, inputs.data(), weights.data(), 3);
    inputs = {&b, &b};
    weights = {9.0f, 9.0f};
    EXPECT_EQ(neuron.getInput(0), &a);
    EXPECT_EQ(neuron.getWeights()[1], 0.25f);
    neuron.fire();
    EXPECT_EQ(neuron.getOutput(), 3.0f);
}

TEST(Neuron, RefiringReadsTheInputsCurrentOutputs) {
    Unit unit(NetVariant::Lab, 3, {1.0f}, {2.0f});
    EXPECT_EQ(unit.fired(), 2.0f);
    unit.sources[0].setOutput(-3.0f);
    EXPECT_EQ(unit.fired(), -6.0f);
}

}  // namespace
}  // namespace gaitlab

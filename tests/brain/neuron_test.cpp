#include "brain/neuron.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <ostream>
#include <vector>

#include "net_rows.h"

namespace gaitlab {
namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// A neuron fed by a layer of input neurons with the given outputs, reading
// weights that the unit keeps alive for it.
struct Unit {
    std::vector<Neuron> sources;  // filled once, so the neuron's pointer stays valid
    std::vector<float> weights;
    Neuron neuron;

    Unit(Activation activation, const std::vector<float>& outputs,
         const std::vector<float>& weightValues)
        : sources(makeSources(outputs)),
          weights(weightValues),
          neuron(activation, static_cast<int>(weights.size()), sources.data(), weights.data()) {}

    float fired() {
        neuron.fire();
        return neuron.getOutput();
    }

    static std::vector<Neuron> makeSources(const std::vector<float>& outputs) {
        std::vector<Neuron> result;
        result.reserve(outputs.size());
        for (float output : outputs) {
            result.emplace_back(Activation::Identity, 0, nullptr, nullptr);
            result.back().setOutput(output);
        }
        return result;
    }
};

struct ActivationCase {
    const char* name;
    Activation activation;
    float sum;
    float expected;
};

// Failure messages name the row rather than dumping its bytes.
void PrintTo(const ActivationCase& row, std::ostream* out) { *out << row.name; }

class ActivationTable : public ::testing::TestWithParam<ActivationCase> {};

// One input of weight 1 makes the weighted sum exactly the given value.
TEST_P(ActivationTable, MapsTheSumAsTheActivationDefines) {
    const ActivationCase& c = GetParam();
    Unit unit(c.activation, {c.sum}, {1.0f});
    const float output = unit.fired();
    ASSERT_FALSE(std::isnan(output));
    EXPECT_FLOAT_EQ(output, c.expected);
}

// Expected values by hand: tanh(s / 2) for the bipolar sigmoid, sin(s), and
// 1 / (1 + e^-s) for the logistic.
INSTANTIATE_TEST_SUITE_P(
    EveryActivation, ActivationTable,
    ::testing::Values(
        ActivationCase{"BipolarSigmoidOfZero", Activation::BipolarSigmoid, 0.0f, 0.0f},
        ActivationCase{"BipolarSigmoidOfOne", Activation::BipolarSigmoid, 1.0f, 0.46211715726f},
        ActivationCase{"BipolarSigmoidOfMinusTwo", Activation::BipolarSigmoid, -2.0f,
                       -0.76159415596f},
        ActivationCase{"BipolarSigmoidSaturatesHigh", Activation::BipolarSigmoid, 100.0f, 1.0f},
        ActivationCase{"BipolarSigmoidSaturatesLow", Activation::BipolarSigmoid, -100.0f, -1.0f},
        // exp overflows to infinity here; the result must still be -1, not NaN
        ActivationCase{"BipolarSigmoidOfHugeNegative", Activation::BipolarSigmoid, -1e30f, -1.0f},
        ActivationCase{"SineOfZero", Activation::Sine, 0.0f, 0.0f},
        ActivationCase{"SineOfOneRadian", Activation::Sine, 1.0f, 0.8414709848f},
        ActivationCase{"SineOfMinusThreeRadians", Activation::Sine, -3.0f, -0.14112000806f},
        ActivationCase{"SignOfZeroIsPlusOne", Activation::Sign, 0.0f, 1.0f},
        ActivationCase{"SignOfTinyNegative", Activation::Sign, -1e-30f, -1.0f},
        ActivationCase{"SignOfPositive", Activation::Sign, 0.25f, 1.0f},
        ActivationCase{"SignOfNaNIsPlusOne", Activation::Sign, kNaN, 1.0f},
        ActivationCase{"LogisticOfZero", Activation::Logistic, 0.0f, 0.5f},
        ActivationCase{"LogisticOfMinusOne", Activation::Logistic, -1.0f, 0.26894142137f},
        ActivationCase{"LogisticSaturatesHigh", Activation::Logistic, 100.0f, 1.0f},
        ActivationCase{"StepOfZeroIsOne", Activation::Step, 0.0f, 1.0f},
        ActivationCase{"StepOfTinyNegative", Activation::Step, -1e-30f, 0.0f},
        ActivationCase{"StepOfNaNIsOne", Activation::Step, kNaN, 1.0f},
        ActivationCase{"IdentityOfNegative", Activation::Identity, -0.75f, -0.75f},
        ActivationCase{"IdentityOfPositive", Activation::Identity, 2.5f, 2.5f}),
    [](const ::testing::TestParamInfo<ActivationCase>& info) { return info.param.name; });

TEST(Neuron, InputNeuronStartsAtZeroAndKeepsItsOutputThroughFiring) {
    Neuron input(Activation::BipolarSigmoid, 0, nullptr, nullptr);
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
        Activation activation;
        float expected;
    } cases[] = {
        {Activation::BipolarSigmoid, 0.0f}, {Activation::Sine, 0.0f}, {Activation::Sign, 1.0f},
        {Activation::Logistic, 0.5f},       {Activation::Step, 1.0f}, {Activation::Identity, 0.0f},
    };
    for (const auto& c : cases) {
        Unit unit(c.activation, {0.0f, 0.0f, 0.0f}, {0.4f, -0.9f, 1.0f});
        EXPECT_EQ(unit.neuron.getActivation(), c.activation);
        EXPECT_EQ(unit.fired(), c.expected) << ::testing::PrintToString(c.activation);
    }
}

TEST(Neuron, IdentityGivesThePlainWeightedSum) {
    Unit unit(Activation::Identity, {0.5f, -2.0f}, {0.2f, 0.1f});
    EXPECT_FLOAT_EQ(unit.fired(), -0.1f);
}

// In float, 1 + 1e8 rounds back to 1e8, so summing in input order gives 0;
// a double accumulator or the reverse order would give 1.
TEST(Neuron, SumsInInputOrderRoundingEveryPartialSumToFloat) {
    Unit unit(Activation::Identity, {1.0f, 1e8f, -1e8f}, {1.0f, 1.0f, 1.0f});
    EXPECT_EQ(unit.fired(), 0.0f);
}

// The network owns the layer and the weights; the neuron only points into them.
TEST(Neuron, ReadsAConsecutiveLayerThroughBorrowedWeights) {
    Neuron layer[] = {Neuron(Activation::BipolarSigmoid, 0, nullptr, nullptr),
                      Neuron(Activation::BipolarSigmoid, 0, nullptr, nullptr)};
    layer[0].setOutput(1.0f);
    layer[1].setOutput(10.0f);
    float weights[] = {0.5f, 0.25f};
    Neuron neuron(Activation::Identity, 2, layer, weights);
    EXPECT_EQ(neuron.getInputCount(), 2);
    EXPECT_EQ(neuron.getInput(0), &layer[0]);
    EXPECT_EQ(neuron.getInput(1), &layer[1]);
    EXPECT_EQ(neuron.getWeights(), weights);
    EXPECT_EQ(neuron.getWeights()[1], 0.25f);
    neuron.fire();
    EXPECT_EQ(neuron.getOutput(), 3.0f);
    weights[1] = -0.5f;
    neuron.fire();
    EXPECT_EQ(neuron.getOutput(), -4.5f);
}

TEST(Neuron, RefiringReadsTheInputsCurrentOutputs) {
    Unit unit(Activation::Identity, {1.0f}, {2.0f});
    EXPECT_EQ(unit.fired(), 2.0f);
    unit.sources[0].setOutput(-3.0f);
    EXPECT_EQ(unit.fired(), -6.0f);
}

}  // namespace
}  // namespace gaitlab

#include "brain/neuralnet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "brain/random_source.h"
#include "network_text.h"
#include "support/reference_random.h"

namespace gaitlab {
namespace {

using reference::ReferenceRandom;

const int kLabSpec[] = {1, 5};
const int kBenchSpec[] = {5, 10, 10, 10, 10, 10};

// The parent weights a fresh generator gives, layer by layer in the order
// they are drawn; weights[k - 1][j][i] belongs to neuron j of layer k.
using LayeredWeights = std::vector<std::vector<std::vector<float>>>;

LayeredWeights referenceWeights(ReferenceRandom& random, const NetworkShape& shape,
                                NetVariant variant) {
    LayeredWeights weights;
    for (int k = 1; k <= shape.hiddenLayerCount() + 1; ++k) {
        weights.emplace_back();
        for (int j = 0; j < shape.neuronCount(k); ++j) {
            weights.back().emplace_back();
            for (int i = 0; i < shape.neuronCount(k - 1); ++i) {
                weights.back().back().push_back(variant == NetVariant::Lab
                                                    ? reference::labWeight(random)
                                                    : reference::benchWeight(random));
            }
        }
    }
    return weights;
}

LayeredWeights referenceMutation(const LayeredWeights& source, ReferenceRandom& random) {
    LayeredWeights result = source;
    for (auto& layer : result) {
        for (auto& neuron : layer) {
            for (float& weight : neuron) {
                weight = reference::mutated(weight, random);
            }
        }
    }
    return result;
}

void expectNetworkWeights(const NeuralNet& net, const LayeredWeights& expected) {
    for (int k = 1; k <= net.getHiddenLayerCount() + 1; ++k) {
        for (int j = 0; j < net.getLayerSize(k); ++j) {
            const Neuron* neuron = net.getNeuron(k, j);
            ASSERT_EQ(neuron->getInputCount(), static_cast<int>(expected[k - 1][j].size()));
            for (int i = 0; i < neuron->getInputCount(); ++i) {
                EXPECT_EQ(neuron->getWeights()[i], expected[k - 1][j][i])
                    << "layer " << k << " neuron " << j << " weight " << i;
            }
        }
    }
}

void expectGenomeWeights(const Genome& genome, const LayeredWeights& expected) {
    for (int layer = 0; layer <= genome.getHiddenLayerCount(); ++layer) {
        ASSERT_EQ(genome.getNeuronCount(layer), static_cast<int>(expected[layer].size()));
        for (int j = 0; j < genome.getNeuronCount(layer); ++j) {
            ASSERT_EQ(genome.getWeightCount(layer), static_cast<int>(expected[layer][j].size()));
            for (int i = 0; i < genome.getWeightCount(layer); ++i) {
                EXPECT_EQ(genome.getWeights(layer, j)[i], expected[layer][j][i])
                    << "genome layer " << layer << " neuron " << j << " weight " << i;
            }
        }
    }
}

TEST(RandomNetwork, LabDrawsTenthsInLayerOrderThenItsOffspring) {
    resetRandom();
    NeuralNet net(NetVariant::Lab, 9, kLabSpec, 8, 0);

    ReferenceRandom random;
    const NetworkShape shape{9, {5}, 8};
    const LayeredWeights weights = referenceWeights(random, shape, NetVariant::Lab);
    expectNetworkWeights(net, weights);
    ASSERT_NE(net.getOffspring(), nullptr);
    expectGenomeWeights(*net.getOffspring(), referenceMutation(weights, random));
    EXPECT_EQ(randomState(), random.getState());
    EXPECT_EQ(net.getFitness(), 0.0f);
}

TEST(RandomNetwork, BenchDrawsContinuousWeightsAndNothingElse) {
    resetRandom();
    NeuralNet net(NetVariant::Bench, 9, kBenchSpec, 8, 0);

    ReferenceRandom random;
    expectNetworkWeights(
        net, referenceWeights(random, NetworkShape{9, {10, 10, 10, 10, 10}, 8}, NetVariant::Bench));
    EXPECT_EQ(net.getOffspring(), nullptr);
    EXPECT_EQ(randomState(), random.getState());
}

TEST(RandomNetwork, EveryNeuronReadsTheWholePreviousLayerInOrder) {
    const struct {
        NetVariant variant;
        std::vector<int> spec;
        int outputCount;
        std::vector<int> weightsPerLayer;  // hidden layers 1..H, then the output layer
    } cases[] = {
        {NetVariant::Lab, {1, 5}, 8, {9, 5}},
        {NetVariant::Bench, {5, 10, 10, 10, 10, 10}, 8, {9, 10, 10, 10, 10, 10}},
        {NetVariant::Lab, {2, 6, 3}, 4, {9, 6, 3}},
        {NetVariant::Bench, {2, 6, 3}, 4, {9, 6, 3}},
    };
    for (const auto& c : cases) {
        NeuralNet net(c.variant, 9, c.spec.data(), c.outputCount, 0);
        const int hiddenLayerCount = c.spec[0];
        ASSERT_EQ(net.getHiddenLayerCount(), hiddenLayerCount);
        for (int k = 0; k <= hiddenLayerCount + 1; ++k) {
            const int expectedSize = k == 0 ? 9 : k <= hiddenLayerCount ? c.spec[k] : c.outputCount;
            ASSERT_EQ(net.getLayerSize(k), expectedSize);
            for (int j = 0; j < expectedSize; ++j) {
                const Neuron* neuron = net.getNeuron(k, j);
                EXPECT_EQ(neuron->getActivation(), 0);
                EXPECT_EQ(neuron->getVariant(), c.variant);
                ASSERT_EQ(neuron->getInputCount(), k == 0 ? 0 : c.weightsPerLayer[k - 1]);
                for (int i = 0; i < neuron->getInputCount(); ++i) {
                    EXPECT_EQ(neuron->getInput(i), net.getNeuron(k - 1, i));
                }
            }
        }
    }
}

// Sigmoid and sine both map 0 to 0 and there are no biases.
TEST(Evaluate, ZeroInputsGiveZeroOutputsInBothVariants) {
    for (NetVariant variant : {NetVariant::Lab, NetVariant::Bench}) {
        NeuralNet net(variant, 9, variant == NetVariant::Lab ? kLabSpec : kBenchSpec, 8, 0);
        const std::vector<float> inputs(9, 0.0f);
        std::vector<float> outputs(8, 0.5f);
        net.evaluate(inputs.data(), outputs.data());
        EXPECT_EQ(outputs, std::vector<float>(8, 0.0f));
    }
}

TEST(Evaluate, SameInputsGiveIdenticalOutputsWhateverCameBetween) {
    for (NetVariant variant : {NetVariant::Lab, NetVariant::Bench}) {
        NeuralNet net(variant, 9, variant == NetVariant::Lab ? kLabSpec : kBenchSpec, 8, 0);
        const std::vector<float> inputs{0.3f, -1.2f, 0.8f, 2.0f, -0.5f, 0.1f, 0.9f, -2.5f, 1.5f};
        const std::vector<float> other{5.0f, 5.0f, -5.0f, 5.0f, -5.0f, 5.0f, 5.0f, -5.0f, 5.0f};
        std::vector<float> first(8), between(8), second(8);
        net.evaluate(inputs.data(), first.data());
        net.evaluate(other.data(), between.data());
        net.evaluate(inputs.data(), second.data());
        EXPECT_EQ(first, second);
        EXPECT_NE(first, between);
    }
}

// Reads exactly inputCount values and writes exactly outputCount; the
// guards past the ends must survive (and ASan watches the vectors' ends).
TEST(Evaluate, TouchesOnlyTheGivenCounts) {
    NeuralNet net(NetVariant::Lab, 9, kLabSpec, 8, 0);
    std::vector<float> outputs(9, 123.0f);
    const std::vector<float> inputs(9, 0.5f);
    net.evaluate(inputs.data(), outputs.data());
    EXPECT_EQ(outputs[8], 123.0f);
}

// 2 inputs, hidden neurons (0.5, -1) and (0.25, 0.25), output (2, 1).
const char kTinyNet[] = "0\n2\n1 2 \n1\n0.5\n-1\n0.25\n0.25\n2\n1\n";
const NetworkShape kTinyShape{2, {2}, 1};

TEST(Evaluate, MatchesAHandComputedForwardPass) {
    const float inputs[] = {1.0f, 2.0f};
    const struct {
        int activation;
        float expected;
    } cases[] = {
        {3, -2.25f},              // identity: hidden -1.5 and 0.75, output 2 * -1.5 + 0.75
        {0, -0.42679417240709f},  // tanh(x / 2) at every neuron
    };
    for (const auto& c : cases) {
        const auto net = reference::netFromText(kTinyNet, kTinyShape, c.activation);
        float output = 0.0f;
        net->evaluate(inputs, &output);
        EXPECT_NEAR(output, c.expected, 1e-6) << "activation " << c.activation;
    }
}

// The bench forward pass recomputed in double from the reference weights.
TEST(Evaluate, BenchNetworkMatchesAnIndependentForwardPass) {
    resetRandom(42);
    NeuralNet net(NetVariant::Bench, 9, kBenchSpec, 8, 0);
    ReferenceRandom random(42);
    const LayeredWeights weights =
        referenceWeights(random, NetworkShape{9, {10, 10, 10, 10, 10}, 8}, NetVariant::Bench);

    const std::vector<float> inputs{0.3f, -1.2f, 0.8f, 2.0f, -0.5f, 0.1f, 0.9f, -2.5f, 1.5f};
    std::vector<double> layer(inputs.begin(), inputs.end());
    for (const auto& neurons : weights) {
        std::vector<double> next;
        for (const auto& neuronWeights : neurons) {
            double sum = 0.0;
            for (std::size_t i = 0; i < layer.size(); ++i) {
                sum += neuronWeights[i] * layer[i];
            }
            next.push_back(std::sin(sum));
        }
        layer = next;
    }
    std::vector<float> outputs(8);
    net.evaluate(inputs.data(), outputs.data());
    for (int i = 0; i < 8; ++i) {
        EXPECT_NEAR(outputs[i], layer[i], 1e-5) << "output " << i;
    }
}

TEST(GenomeNetwork, ReproducesTheGenomeAndMutatesItsOwnOffspringAfresh) {
    resetRandom();
    NeuralNet parent(NetVariant::Lab, 9, kLabSpec, 8, 0);
    const Genome& genome = *parent.getOffspring();
    parent.setFitness(4.0f);

    const std::uint32_t before = randomState();
    NeuralNet child(&genome, 0);
    EXPECT_EQ(child.getFitness(), 0.0f);
    EXPECT_EQ(child.getShape(), parent.getShape());
    EXPECT_NE(randomState(), before);  // the child's own offspring drew

    LayeredWeights genomeWeights;
    for (int layer = 0; layer <= genome.getHiddenLayerCount(); ++layer) {
        genomeWeights.emplace_back();
        for (int j = 0; j < genome.getNeuronCount(layer); ++j) {
            const float* w = genome.getWeights(layer, j);
            genomeWeights.back().emplace_back(w, w + genome.getWeightCount(layer));
        }
    }
    expectNetworkWeights(child, genomeWeights);

    ReferenceRandom random(before);
    expectGenomeWeights(*child.getOffspring(), referenceMutation(genomeWeights, random));
}

TEST(NeuralNet, PrintsTheFirstOutputWeightInTheStreamDefaultFormat) {
    const struct {
        const char* weight;
        const char* printed;
    } cases[] = {
        {"-0.3", "-0.3\n"},
        {"1", "1\n"},
        {"0.123456789", "0.123457\n"},
        {"0.00000001", "1e-08\n"},
        {"1234567", "1.23457e+06\n"},
    };
    for (const auto& c : cases) {
        // One input, one hidden neuron of weight 0.5, one output neuron.
        const auto net = reference::netFromText(
            std::string("0\n1\n1 1 \n1\n0.5\n") + c.weight + "\n", NetworkShape{1, {1}, 1}, 0);
        ::testing::internal::CaptureStdout();
        net->printFirstOutputWeight();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
    }
}

TEST(NeuralNet, FitnessIsWhatTheOwnerLastSet) {
    NeuralNet net(NetVariant::Lab, 9, kLabSpec, 8, 0);
    EXPECT_EQ(net.getFitness(), 0.0f);
    net.setFitness(-2.5f);
    EXPECT_EQ(net.getFitness(), -2.5f);
}

}  // namespace
}  // namespace gaitlab

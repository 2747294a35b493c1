/*
 * Builds networks from seeded generators, from text, from flat weight vectors and from another
 * network's genome, then checks their weights, structure, outputs and use of random numbers. The
 * random tests replay construction with a ReferenceRandom started in the same state:
 * referenceWeights produces the parent weights, referenceMutation continues on the same generator
 * for the offspring, and the expect helpers compare the results float by float. The replay works
 * only if both sides draw in the same order, so parent weights come before offspring mutations.
 * Comparing the two generator states afterwards also catches a surplus or missing draw that no
 * weight would reveal.
 */
#include "brain/neuralnet.h"

#include <gtest/gtest.h>

#include <cmath>
#include <stdexcept>
#include <string>
#include <vector>

#include "brain/random_source.h"
#include "net_rows.h"
#include "network_text.h"
#include "support/reference_random.h"

namespace gaitlab {
namespace {

using reference::kBenchNet;
using reference::kLabNet;
using reference::ReferenceRandom;

// The parent weights a fresh generator gives, layer by layer in the order
// they are drawn; weights[k - 1][j][i] belongs to neuron j of layer k.
using LayeredWeights = std::vector<std::vector<std::vector<float>>>;

// Layer k has one weight per neuron of layer k - 1, and k runs one past the hidden layers to take
// in the output layer. For 9 inputs, 5 hidden neurons and 8 outputs that gives 5 rows of 9 and
// then 8 rows of 5, 85 weights in all. The caller's generator is left just after the last draw,
// ready for referenceMutation.
LayeredWeights referenceWeights(ReferenceRandom& random, const NetworkShape& shape,
                                WeightRule rule) {
    LayeredWeights weights;
    for (int k = 1; k <= shape.hiddenLayerCount() + 1; ++k) {
        weights.emplace_back();
        for (int j = 0; j < shape.neuronCount(k); ++j) {
            weights.back().emplace_back();
            for (int i = 0; i < shape.neuronCount(k - 1); ++i) {
                // The nesting of the loops fixes the draw order: swapping the neuron and input
                // loops would give the same shape but put the draws on different weights.
                weights.back().back().push_back(rule == WeightRule::Tenths
                                                    ? reference::labWeight(random)
                                                    : reference::benchWeight(random));
            }
        }
    }
    return weights;
}

// Works on a copy, so the caller can still check the parent weights after the offspring is
// computed. The walk is layer, neuron, input, the same order as in referenceWeights, because each
// mutation takes its randomness from wherever the previous one left the generator.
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

// The input layer has no weights, so layer k of the network is compared with expected[k - 1].
// Values are compared exactly, with no tolerance, so the reference has to round to float just as
// the network does.
void expectNetworkWeights(const NeuralNet& net, const LayeredWeights& expected) {
    for (int k = 1; k <= net.getHiddenLayerCount() + 1; ++k) {
        for (int j = 0; j < net.getLayerSize(k); ++j) {
            const Neuron* neuron = net.getNeuron(k, j);
            // The count is asserted before the values because the loop below indexes both sides by
            // it. A failed ASSERT leaves only this helper; the calling test carries on.
            ASSERT_EQ(neuron->getInputCount(), static_cast<int>(expected[k - 1][j].size()));
            for (int i = 0; i < neuron->getInputCount(); ++i) {
                EXPECT_EQ(neuron->getWeights()[i], expected[k - 1][j][i])
                    << "layer " << k << " neuron " << j << " weight " << i;
            }
        }
    }
}

// A genome numbers its layers from 0 at the weights into the first hidden layer, one lower than
// the network does. The index therefore matches expected directly, and the last one, equal to the
// hidden layer count, holds the weights into the output layer.
void expectGenomeWeights(const Genome& genome, const LayeredWeights& expected) {
    for (int layer = 0; layer <= genome.getShape().hiddenLayerCount(); ++layer) {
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
    RandomSource generator;
    NeuralNet net(kLabNet, generator);

    // Both generators are default constructed and so start in the same state.
    ReferenceRandom random;
    const NetworkShape shape{9, {5}, 8};
    const LayeredWeights weights = referenceWeights(random, shape, WeightRule::Tenths);
    expectNetworkWeights(net, weights);
    // Asserted rather than expected, since the next line dereferences the pointer.
    ASSERT_NE(net.getOffspring(), nullptr);
    // The same random object goes on from the end of the parent weights, which pins down that the
    // network draws its whole parent before it mutates the offspring.
    expectGenomeWeights(*net.getOffspring(), referenceMutation(weights, random));
    EXPECT_EQ(generator.getState(), random.getState());
    EXPECT_EQ(net.getFitness(), 0.0f);
}

TEST(RandomNetwork, BenchDrawsContinuousWeightsAndNothingElse) {
    RandomSource generator;
    NeuralNet net(kBenchNet, generator);

    ReferenceRandom random;
    expectNetworkWeights(net, referenceWeights(random, NetworkShape{9, {10, 10, 10, 10, 10}, 8},
                                               WeightRule::Continuous));
    // With no offspring to mutate, the generator must stop exactly where the 570 parent weights
    // end.
    EXPECT_EQ(net.getOffspring(), nullptr);
    EXPECT_EQ(generator.getState(), random.getState());
}

// In spec the first entry is the number of hidden layers and the rest are their sizes, so spec[k]
// is directly the size of hidden layer k. The two uneven shapes, 9-6-3-4, would expose a layer
// size or input count taken from the wrong neighbour, which the equal bench layers could hide.
TEST(RandomNetwork, EveryNeuronReadsTheWholePreviousLayerInOrder) {
    const struct {
        NetDefinition definition;
        std::vector<int> spec;
        int outputCount;
        std::vector<int> weightsPerLayer;  // hidden layers 1..H, then the output layer
    } cases[] = {
        {kLabNet, {1, 5}, 8, {9, 5}},
        {kBenchNet, {5, 10, 10, 10, 10, 10}, 8, {9, 10, 10, 10, 10, 10}},
        {reference::labNet({9, {6, 3}, 4}), {2, 6, 3}, 4, {9, 6, 3}},
        {reference::benchNet({9, {6, 3}, 4}), {2, 6, 3}, 4, {9, 6, 3}},
    };
    for (const auto& c : cases) {
        RandomSource generator;
        NeuralNet net(c.definition, generator);
        const int hiddenLayerCount = c.spec[0];
        ASSERT_EQ(net.getHiddenLayerCount(), hiddenLayerCount);
        EXPECT_EQ(net.getShape(), c.definition.shape);
        EXPECT_EQ(net.getActivation(), c.definition.activation);
        for (int k = 0; k <= hiddenLayerCount + 1; ++k) {
            // Layer 0 is 9 wide in each case; the layer after the last hidden one is the output
            // layer. For spec {2, 6, 3} the sizes are 9, 6, 3 and 4 for k from 0 to 3.
            const int expectedSize = k == 0 ? 9 : k <= hiddenLayerCount ? c.spec[k] : c.outputCount;
            ASSERT_EQ(net.getLayerSize(k), expectedSize);
            for (int j = 0; j < expectedSize; ++j) {
                const Neuron* neuron = net.getNeuron(k, j);
                EXPECT_EQ(neuron->getActivation(), c.definition.activation);
                ASSERT_EQ(neuron->getInputCount(), k == 0 ? 0 : c.weightsPerLayer[k - 1]);
                for (int i = 0; i < neuron->getInputCount(); ++i) {
                    // Compares addresses: input i must be the very neuron i of the layer before,
                    // not one that merely holds an equal value.
                    EXPECT_EQ(neuron->getInput(i), net.getNeuron(k - 1, i));
                }
            }
        }
    }
}

// Sigmoid and sine both map 0 to 0 and there are no biases.
TEST(Evaluate, ZeroInputsGiveZeroOutputsInBothPrograms) {
    for (const NetDefinition* definition : {&kLabNet, &kBenchNet}) {
        RandomSource generator;
        NeuralNet net(*definition, generator);
        const std::vector<float> inputs(9, 0.0f);
        // Filled with 0.5 so that an evaluate that wrote nothing would fail the comparison with
        // zeros.
        std::vector<float> outputs(8, 0.5f);
        net.evaluate(inputs.data(), outputs.data());
        EXPECT_EQ(outputs, std::vector<float>(8, 0.0f));
    }
}

TEST(Evaluate, SameInputsGiveIdenticalOutputsWhateverCameBetween) {
    // The middle evaluation overwrites the neurons' outputs with unrelated values. If anything of
    // it leaked into the next pass, second would differ from first.
    for (const NetDefinition* definition : {&kLabNet, &kBenchNet}) {
        RandomSource generator;
        NeuralNet net(*definition, generator);
        const std::vector<float> inputs{0.3f, -1.2f, 0.8f, 2.0f, -0.5f, 0.1f, 0.9f, -2.5f, 1.5f};
        const std::vector<float> other{5.0f, 5.0f, -5.0f, 5.0f, -5.0f, 5.0f, 5.0f, -5.0f, 5.0f};
        std::vector<float> first(8), between(8), second(8);
        net.evaluate(inputs.data(), first.data());
        net.evaluate(other.data(), between.data());
        net.evaluate(inputs.data(), second.data());
        EXPECT_EQ(first, second);
        // Guards against a pass that ignores its inputs, which would satisfy the equality above
        // trivially.
        EXPECT_NE(first, between);
    }
}

// Reads exactly inputCount values and writes exactly outputCount; the
// guards past the ends must survive (and ASan watches the vectors' ends).
TEST(Evaluate, TouchesOnlyTheGivenCounts) {
    RandomSource generator;
    NeuralNet net(kLabNet, generator);
    // One element longer than the 8 outputs, so index 8 is the guard.
    std::vector<float> outputs(9, 123.0f);
    const std::vector<float> inputs(9, 0.5f);
    net.evaluate(inputs.data(), outputs.data());
    EXPECT_EQ(outputs[8], 123.0f);
}

// 2 inputs, hidden neurons (0.5, -1) and (0.25, 0.25), output (2, 1).
const char kTinyNet[] = "0\n2\n1 2 \n1\n0.5\n-1\n0.25\n0.25\n2\n1\n";
// Needs 2 * 2 weights into the hidden layer and 2 * 1 into the output, 6 in total.
const NetworkShape kTinyShape{2, {2}, 1};

TEST(Evaluate, MatchesAHandComputedForwardPass) {
    const float inputs[] = {1.0f, 2.0f};
    const struct {
        Activation activation;
        float expected;
    } cases[] = {
        // hidden -1.5 and 0.75, output 2 * -1.5 + 0.75
        {Activation::Identity, -2.25f},
        // tanh(x / 2) at every neuron
        {Activation::BipolarSigmoid, -0.42679417240709f},
    };
    // For the sigmoid row the hidden outputs are tanh(-0.75) = -0.635149 and tanh(0.375) =
    // 0.358357. The output sum is 2 * -0.635149 + 0.358357 = -0.911941, and tanh of half of that
    // is about -0.426794.
    for (const auto& c : cases) {
        const auto net =
            reference::netFromText(kTinyNet, reference::labNet(kTinyShape, c.activation));
        float output = 0.0f;
        net->evaluate(inputs, &output);
        EXPECT_NEAR(output, c.expected, 1e-6) << ::testing::PrintToString(c.activation);
    }
}

// The bench forward pass recomputed in double from the reference weights.
TEST(Evaluate, BenchNetworkMatchesAnIndependentForwardPass) {
    // The reference below must use the same seed, as its weights stand in for the ones the network
    // drew.
    RandomSource generator(42);
    NeuralNet net(kBenchNet, generator);
    ReferenceRandom random(42);
    const LayeredWeights weights =
        referenceWeights(random, NetworkShape{9, {10, 10, 10, 10, 10}, 8}, WeightRule::Continuous);

    const std::vector<float> inputs{0.3f, -1.2f, 0.8f, 2.0f, -0.5f, 0.1f, 0.9f, -2.5f, 1.5f};
    std::vector<double> layer(inputs.begin(), inputs.end());
    for (const auto& neurons : weights) {
        std::vector<double> next;
        for (const auto& neuronWeights : neurons) {
            double sum = 0.0;
            for (std::size_t i = 0; i < layer.size(); ++i) {
                sum += neuronWeights[i] * layer[i];
            }
            // The sine is applied in the output layer too, since the loop treats it like the
            // hidden ones.
            next.push_back(std::sin(sum));
        }
        layer = next;
    }
    std::vector<float> outputs(8);
    net.evaluate(inputs.data(), outputs.data());
    for (int i = 0; i < 8; ++i) {
        // A tolerance is needed because the neurons round their sums to float while this pass
        // keeps doubles through six layers.
        EXPECT_NEAR(outputs[i], layer[i], 1e-5) << "output " << i;
    }
}

TEST(GenomeNetwork, ReproducesTheGenomeAndMutatesItsOwnOffspringAfresh) {
    RandomSource generator;
    NeuralNet parent(kLabNet, generator);
    const Genome& genome = *parent.getOffspring();
    // Set to a nonzero value so that the child's zero fitness below shows that it is not
    // inherited.
    parent.setFitness(4.0f);

    // Taken after the parent's draws and before the child's, so it marks where the child's own
    // mutation begins.
    const std::uint32_t before = generator.getState();
    NeuralNet child(kLabNet, genome, generator);
    EXPECT_EQ(child.getFitness(), 0.0f);
    EXPECT_EQ(child.getShape(), parent.getShape());
    EXPECT_NE(generator.getState(), before);  // the child's own offspring drew

    // Copies the genome into the layered form that both expect helpers and referenceMutation take.
    LayeredWeights genomeWeights;
    for (int layer = 0; layer <= genome.getShape().hiddenLayerCount(); ++layer) {
        genomeWeights.emplace_back();
        for (int j = 0; j < genome.getNeuronCount(layer); ++j) {
            const float* w = genome.getWeights(layer, j);
            genomeWeights.back().emplace_back(w, w + genome.getWeightCount(layer));
        }
    }
    expectNetworkWeights(child, genomeWeights);

    // Starting a reference from the saved state resumes the sequence there. The child's weights
    // come from the genome without a draw, so the first number already belongs to its offspring's
    // mutation.
    ReferenceRandom random(before);
    expectGenomeWeights(*child.getOffspring(), referenceMutation(genomeWeights, random));
}

// The default stream format keeps six significant digits, drops trailing zeros and switches to an
// exponent for very small or large values: 1234567 becomes 1.23457e+06.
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
        const auto net =
            reference::netFromText(std::string("0\n1\n1 1 \n1\n0.5\n") + c.weight + "\n",
                                   reference::labNet(NetworkShape{1, {1}, 1}));
        ::testing::internal::CaptureStdout();
        net->printFirstOutputWeight();
        EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.printed);
    }
}

// Zero is the starting value, and a negative fitness is kept as given, without clamping.
TEST(NeuralNet, FitnessIsWhatTheOwnerLastSet) {
    RandomSource generator;
    NeuralNet net(kLabNet, generator);
    EXPECT_EQ(net.getFitness(), 0.0f);
    net.setFitness(-2.5f);
    EXPECT_EQ(net.getFitness(), -2.5f);
}

// Every neuron's weights are its own slice of the network's one array.
TEST(NeuralNet, GetWeightsHoldsEveryNeuronsWeightsInFileOrder) {
    for (const NetDefinition* definition : {&kLabNet, &kBenchNet}) {
        RandomSource generator;
        const NeuralNet net(*definition, generator);
        const std::vector<float>& weights = net.getWeights();
        ASSERT_EQ(static_cast<long long>(weights.size()), definition->shape.weightCount());
        EXPECT_EQ(weights, reference::allWeights(net));
        for (int k = 1; k <= net.getHiddenLayerCount() + 1; ++k) {
            for (int j = 0; j < net.getLayerSize(k); ++j) {
                // Compares pointers, not values: a neuron with its own equal copy of the weights
                // would fail here.
                EXPECT_EQ(net.getNeuron(k, j)->getWeights(),
                          weights.data() + definition->shape.weightOffset(k, j))
                    << "layer " << k << " neuron " << j;
            }
        }
    }
}

// By hand: 9 per neuron in layer 1, then 10 per neuron for the rest.
TEST(NetworkShape, WeightOffsetsOfTheBenchShape) {
    // Layer 2 starts after 10 * 9 = 90 weights, so its neuron 3 is at 90 + 3 * 10 = 120. Layer 6
    // starts at 90 + 4 * 100 = 490, and its neuron 7 is at 560.
    const NetworkShape shape{9, {10, 10, 10, 10, 10}, 8};
    const struct {
        int layer, neuron;
        long long offset;
    } cases[] = {
        {1, 0, 0},   {1, 1, 9},   {1, 9, 81},  {2, 0, 90},  {2, 3, 120},
        {3, 0, 190}, {4, 9, 380}, {5, 0, 390}, {6, 0, 490}, {6, 7, 560},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(shape.weightOffset(c.layer, c.neuron), c.offset)
            << "layer " << c.layer << " neuron " << c.neuron;
    }
    // The last neuron starts at 560 and reads 10 weights, which ends the array at 570.
    EXPECT_EQ(shape.weightCount(), 570);
}

// The tiny network of the hand-computed forward pass, given as weights.
const std::vector<float> kTinyWeights{0.5f, -1.0f, 0.25f, 0.25f, 2.0f, 1.0f};

TEST(WeightsNetwork, TakesTheGivenWeightsInFileOrder) {
    RandomSource generator;
    NeuralNet net(reference::benchNet(kTinyShape), kTinyWeights, generator);
    EXPECT_EQ(net.getWeights(), kTinyWeights);
    EXPECT_EQ(reference::allWeights(net), kTinyWeights);
    EXPECT_EQ(reference::savedText(net),
              "0.000000\n2\n1 2 \n1\n0.500000\n-1.000000\n0.250000\n0.250000\n2.000000\n"
              "1.000000\n");
    EXPECT_EQ(net.getOffspring(), nullptr);
    // Must come before the next network is built: a lab definition has an offspring, and making it
    // draws from this same generator.
    EXPECT_EQ(generator.getState(), 1u);  // nothing to draw without an offspring

    NeuralNet identity(reference::labNet(kTinyShape, Activation::Identity), kTinyWeights,
                       generator);
    const float inputs[] = {1.0f, 2.0f};
    float output = 0.0f;
    identity.evaluate(inputs, &output);
    // Exact equality holds because the inputs, weights and partial sums here are all representable
    // in float.
    EXPECT_EQ(output, -2.25f);
}

// The offspring's flat weights must follow the order of the given vector, one mutation after
// another, with the generator used for nothing else.
TEST(WeightsNetwork, LabDefinitionMutatesTheGivenWeightsIntoItsOffspring) {
    RandomSource generator(5);
    const NeuralNet net(reference::labNet(kTinyShape), kTinyWeights, generator);
    ASSERT_NE(net.getOffspring(), nullptr);
    ReferenceRandom random(5);
    std::vector<float> expected;
    for (float weight : kTinyWeights) {
        expected.push_back(reference::mutated(weight, random));
    }
    EXPECT_EQ(net.getOffspring()->allWeights(), expected);
    EXPECT_EQ(generator.getState(), random.getState());
}

// 569 and 571 lie on either side of the bench count of 570. The 85 weights would fit the lab shape
// (9 * 5 + 5 * 8) but not the tiny one, which takes 6, so the count has to be checked against the
// definition passed in. The final line shows that the exact count is accepted.
TEST(WeightsNetwork, RefusesAWrongWeightCount) {
    RandomSource generator;
    EXPECT_THROW(NeuralNet(kBenchNet, std::vector<float>(569, 0.1f), generator),
                 std::invalid_argument);
    EXPECT_THROW(NeuralNet(kBenchNet, std::vector<float>(571, 0.1f), generator),
                 std::invalid_argument);
    EXPECT_THROW(NeuralNet(kLabNet, std::vector<float>(), generator), std::invalid_argument);
    EXPECT_THROW(NeuralNet(reference::labNet(kTinyShape), std::vector<float>(85, 0.1f), generator),
                 std::invalid_argument);
    EXPECT_NO_THROW(NeuralNet(kBenchNet, std::vector<float>(570, 0.1f), generator));
}

// The first source is moved on both directly and by building a network, while the second must stay
// at its initial state 1 and still give the first number of a fresh reference.
TEST(RandomSource, DrawingFromOneSourceLeavesAnotherWhereItWas) {
    RandomSource first;
    RandomSource second;
    for (int i = 0; i < 3; ++i) {
        first.next();
    }
    const NeuralNet net(kLabNet, first);
    EXPECT_EQ(second.getState(), 1u);
    ReferenceRandom random;
    EXPECT_EQ(second.next(), random.next());
    EXPECT_EQ(second.getState(), random.getState());
    EXPECT_NE(first.getState(), second.getState());
}

TEST(RandomSource, SymmetricIsTwoDrawsAndSetStateReplaysThem) {
    RandomSource generator(99);
    ReferenceRandom random(99);
    // Drawn in two statements because C++ does not fix which operand of a subtraction is evaluated
    // first, and the sign of a - b depends on it.
    const int a = random.next();
    const int b = random.next();
    EXPECT_EQ(generator.symmetric(), (a - b) / 32767.0);
    EXPECT_EQ(generator.getState(), random.getState());
    // Setting the state to the seed puts the generator back to where the constructor left it, so
    // the same two numbers come again.
    generator.setState(99);
    EXPECT_EQ(generator.next(), a);
    EXPECT_EQ(generator.next(), b);
}

}  // namespace
}  // namespace gaitlab

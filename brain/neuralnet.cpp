/*
 * Builds layered networks, evaluates them and crosses two of them into child genomes. Each public
 * constructor first obtains a complete weight vector, from random draws, a genome, a file or the
 * caller, and then delegates to the private constructor, which lays out the neurons and points
 * them into that vector. Because the weights are ready before that constructor's body runs, random
 * weights take their draws before the offspring genome takes its own, and both share one
 * RandomSource. Evaluation and breeding then work on the finished arrays.
 */
#include "brain/neuralnet.h"

#include <iostream>
#include <stdexcept>

#include "brain/network_file.h"

namespace gaitlab {

namespace {

// Tenths: 10 (a - b) / 32767 is an integer only for a - b in {0, +-32767} and
// otherwise at least 1/32767 away from one, so truncating it in double
// precision cannot land on the wrong tenth.
float randomWeight(WeightRule rule, RandomSource& random) {
    // Both rules use up the same two draws, so the choice of rule does not shift the sequence for
    // later draws.
    const double v = random.symmetric();
    if (rule == WeightRule::Continuous) {
        return static_cast<float>(v);
    }
    // The cast truncates toward zero: a - b = 20000 gives 6.10 and so 0.6, -20000 gives -0.6, and
    // differences up to 3276 either way give 0. Only a difference of 32767 reaches 1.0 or -1.0.
    const int tenths = static_cast<int>(v * 10.0);
    return static_cast<float>(tenths / 10.0);
}

std::vector<float> randomWeights(const NetDefinition& definition, RandomSource& random) {
    std::vector<float> weights(static_cast<std::size_t>(definition.shape.weightCount()));
    for (float& weight : weights) {
        weight = randomWeight(definition.weightRule, random);
    }
    return weights;
}

// The whole file is read and checked before the first neuron exists; the
// counts it holds are only ever compared with the definition's, never used to
// size anything.
std::vector<float> fileWeights(const NetDefinition& definition, std::FILE* stream) {
    return readNetworkFile(stream, definition.shape).weights;
}

std::vector<float> checkedWeights(const NetworkShape& shape, std::vector<float> weights) {
    // Checked before any neuron exists, because the private constructor walks the vector by the
    // shape alone and does not look at its size.
    if (static_cast<long long>(weights.size()) != shape.weightCount()) {
        throw std::invalid_argument("a network of this shape takes " +
                                    std::to_string(shape.weightCount()) + " weights, not " +
                                    std::to_string(weights.size()));
    }
    return weights;
}

}  // namespace

NeuralNet::NeuralNet(const NetDefinition& definition, RandomSource& random)
    : NeuralNet(definition, definition.shape, randomWeights(definition, random), random) {}

NeuralNet::NeuralNet(const NetDefinition& definition, const Genome& genome, RandomSource& random)
    : NeuralNet(definition, genome.getShape(), genome.allWeights(), random) {}

NeuralNet::NeuralNet(const NetDefinition& definition, std::FILE* stream, RandomSource& random)
    : NeuralNet(definition, definition.shape, fileWeights(definition, stream), random) {}

NeuralNet::NeuralNet(const NetDefinition& definition, std::vector<float> weights,
                     RandomSource& random)
    : NeuralNet(definition, definition.shape, checkedWeights(definition.shape, std::move(weights)),
                random) {}

NeuralNet::NeuralNet(const NetDefinition& def, const NetworkShape& shape,
                     std::vector<float> allWeights, RandomSource& random)
    : definition(def), weights(std::move(allWeights)) {
    // A genome may bring a shape other than the definition's, so the stored copy takes the one
    // being built; the getters answer from it.
    definition.shape = shape;
    const int layerCount = shape.hiddenLayerCount() + 2;
    // resize zeroes the entries, which makes layerStart[0] the 0 the sums start from. Inputs 4,
    // hidden 16 and 8, outputs 2 give 0, 4, 20, 28, 30.
    layerStart.resize(layerCount + 1);
    for (int k = 0; k < layerCount; ++k) {
        layerStart[k + 1] = layerStart[k] + shape.neuronCount(k);
    }
    // Reserved up front: every neuron points into this array at the layer
    // before its own, so it must never reallocate.
    neurons.reserve(layerStart[layerCount]);
    for (int j = 0; j < shape.inputCount; ++j) {
        neurons.emplace_back(def.activation, 0, nullptr, nullptr);
    }
    // Runs through the weights in file order, each neuron taking as many as the layer before it
    // has neurons. The neurons keep these pointers, so the vector must not be resized afterwards.
    const float* next = weights.data();
    for (int k = 1; k < layerCount; ++k) {
        const int inputs = shape.neuronCount(k - 1);
        const Neuron* inputLayer = &neurons[layerStart[k - 1]];
        for (int j = 0; j < shape.neuronCount(k); ++j) {
            neurons.emplace_back(def.activation, inputs, inputLayer, next);
            next += inputs;
        }
    }
    if (definition.buildsOffspring) {
        std::vector<const float*> neuronWeights;
        // Starts after the input layer, whose neurons have null weight pointers.
        for (int n = shape.inputCount; n < layerStart[layerCount]; ++n) {
            neuronWeights.push_back(neurons[n].getWeights());
        }
        offspring = std::make_unique<Genome>(shape, neuronWeights, random);
    }
}

void NeuralNet::evaluate(const float* inputs, float* outputs) {
    const int inputCount = getInputCount();
    for (int i = 0; i < inputCount; ++i) {
        neurons[i].setOutput(inputs[i]);
    }
    const int total = static_cast<int>(neurons.size());
    // Index order is layer order, so the outputs a neuron reads have been updated in this call by
    // the time it fires. Those outputs live in the neurons, so two evaluations of one network must
    // not overlap.
    for (int n = inputCount; n < total; ++n) {
        neurons[n].fire();
    }
    const int firstOutput = total - getOutputCount();
    for (int i = 0; i < getOutputCount(); ++i) {
        outputs[i] = neurons[firstOutput + i].getOutput();
    }
}

void NeuralNet::printFirstOutputWeight() const {
    std::cout << getNeuron(getHiddenLayerCount() + 1, 0)->getWeights()[0] << std::endl;
}

BredChildren breed(const NeuralNet& parentA, const NeuralNet& parentB, RandomSource& random) {
    // Clusters around 0.5; one fraction serves every layer.
    const float x = static_cast<float>((random.symmetric() + 1.0) / 2.0);
    // Indexes both parents below, which is why parent B must have the same shape.
    const NetworkShape& shape = parentA.getShape();
    std::vector<const float*> neuronsA;
    std::vector<const float*> neuronsB;
    for (int k = 1; k <= shape.hiddenLayerCount() + 1; ++k) {
        const int n = shape.neuronCount(k);
        for (int j = 0; j < n; ++j) {
            // With x = 0.5 and n = 5, 2.5 > j holds for j = 0, 1 and 2, so child A takes three
            // neurons from parent A and two from parent B. x = 0 takes none from A, x = 1 all of
            // them.
            const bool childAFromA = static_cast<double>(x) * n > j;
            neuronsA.push_back((childAFromA ? parentA : parentB).getNeuron(k, j)->getWeights());
            neuronsB.push_back((childAFromA ? parentB : parentA).getNeuron(k, j)->getWeights());
        }
    }
    BredChildren children;
    // Both children draw from the same source, so exchanging these two statements would change the
    // mutations each one gets.
    children.childA = std::make_unique<Genome>(shape, neuronsA, random);
    children.childB = std::make_unique<Genome>(shape, neuronsB, random);
    return children;
}

}  // namespace gaitlab

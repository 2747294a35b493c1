#include "brain/neuralnet.h"

#include <algorithm>
#include <iostream>
#include <vector>

#include "brain/network_file.h"
#include "brain/random_source.h"

namespace gaitlab {

namespace {

// Two draws, a first. Tenths: 10 (a - b) / 32767 is an integer only for
// a - b in {0, +-32767} and otherwise at least 1/32767 away from one, so
// truncating it in double precision cannot land on the wrong tenth.
float randomWeight(WeightRule rule) {
    const int a = nextRandom();
    const int b = nextRandom();
    const double v = (a - b) / static_cast<double>(kRandomMax);
    if (rule == WeightRule::Continuous) {
        return static_cast<float>(v);
    }
    const int tenths = static_cast<int>(v * 10.0);
    return static_cast<float>(tenths / 10.0);
}

}  // namespace

NeuralNet::NeuralNet(NetVariant variant, const NetworkShape& shape, int activation)
    : activation(activation),
      hiddenLayerCount(shape.hiddenLayerCount()),
      hiddenSizes(new int[shape.hiddenLayerCount()]),
      inputCount(shape.inputCount),
      outputCount(shape.outputCount),
      layers(new Neuron**[shape.hiddenLayerCount() + 2]()),
      variant(variant) {
    std::copy(shape.hiddenSizes.begin(), shape.hiddenSizes.end(), hiddenSizes.get());
}

NeuralNet::NeuralNet(NetVariant variant, int inputCount, const int* hiddenSpec, int outputCount,
                     int activation)
    : NeuralNet(variant, NetworkShape::fromSpec(inputCount, hiddenSpec, outputCount), activation) {
    const WeightRule rule = variantTraits(variant).weightRule;
    buildLayers([rule](int, int, float* weights, int count) {
        for (int i = 0; i < count; ++i) {
            weights[i] = randomWeight(rule);
        }
    });
    buildOffspring();
}

NeuralNet::NeuralNet(const Genome* genome, int activation)
    : NeuralNet(NetVariant::Lab, genome->getShape(), activation) {
    buildLayers([genome](int layer, int neuron, float* weights, int count) {
        const float* source = genome->getWeights(layer - 1, neuron);
        std::copy(source, source + count, weights);
    });
    buildOffspring();
}

NeuralNet::NeuralNet(int inputCount, const int* hiddenSpec, int outputCount, std::FILE* stream,
                     int activation)
    : NeuralNet(NetVariant::Lab, NetworkShape::fromSpec(inputCount, hiddenSpec, outputCount),
                activation) {
    // The whole file is read and checked before the first neuron exists; the
    // counts it holds are only ever compared with the caller's, never used to
    // size anything.
    NetworkFileContents file;
    const NetworkFileStatus status = readNetworkFile(stream, getShape(), &file);
    if (status != NetworkFileStatus::Ok) {
        quitOnNetworkFileError(status);
    }
    const float* next = file.weights.data();
    buildLayers([&next](int, int, float* weights, int count) {
        std::copy(next, next + count, weights);
        next += count;
    });
    buildOffspring();
}

void NeuralNet::buildLayers(const WeightSource& source) {
    layers[0] = new Neuron*[inputCount]();
    for (int j = 0; j < inputCount; ++j) {
        layers[0][j] = new Neuron(variant, 0, nullptr, nullptr, activation);
    }
    for (int k = 1; k <= hiddenLayerCount + 1; ++k) {
        const int size = getLayerSize(k);
        const int inputsPerNeuron = getLayerSize(k - 1);
        layers[k] = new Neuron*[size]();
        std::vector<float> weights(inputsPerNeuron);
        for (int j = 0; j < size; ++j) {
            source(k, j, weights.data(), inputsPerNeuron);
            layers[k][j] =
                new Neuron(variant, inputsPerNeuron, layers[k - 1], weights.data(), activation);
        }
    }
}

void NeuralNet::buildOffspring() {
    if (variantTraits(variant).buildsOffspring) {
        offspring.reset(
            new Genome(inputCount, outputCount, hiddenLayerCount, hiddenSizes.get(), layers.get()));
    }
}

NeuralNet::~NeuralNet() {
    // Layer by layer from the input side, each layer's neurons before its
    // array; then the table, the sizes and the offspring. A layer array is
    // null when construction stopped early.
    for (int k = 0; k < hiddenLayerCount + 2; ++k) {
        if (layers[k] != nullptr) {
            for (int j = 0; j < getLayerSize(k); ++j) {
                delete layers[k][j];
            }
            delete[] layers[k];
        }
    }
    layers.reset();
    hiddenSizes.reset();
    offspring.reset();
}

void NeuralNet::evaluate(const float* inputs, float* outputs) {
    for (int i = 0; i < inputCount; ++i) {
        layers[0][i]->setOutput(inputs[i]);
    }
    for (int k = 1; k <= hiddenLayerCount; ++k) {
        Neuron* const* layer = layers[k];
        for (int j = 0; j < hiddenSizes[k - 1]; ++j) {
            layer[j]->fire();
        }
    }
    Neuron* const* outputLayer = layers[hiddenLayerCount + 1];
    for (int i = 0; i < outputCount; ++i) {
        outputLayer[i]->fire();
        outputs[i] = outputLayer[i]->getOutput();
    }
}

void NeuralNet::printFirstOutputWeight() const {
    std::cout << layers[hiddenLayerCount + 1][0]->getWeights()[0] << std::endl;
}

NetworkShape NeuralNet::getShape() const {
    return NetworkShape{inputCount,
                        std::vector<int>(hiddenSizes.get(), hiddenSizes.get() + hiddenLayerCount),
                        outputCount};
}

int NeuralNet::getLayerSize(int layer) const {
    if (layer == 0) {
        return inputCount;
    }
    return layer <= hiddenLayerCount ? hiddenSizes[layer - 1] : outputCount;
}

}  // namespace gaitlab

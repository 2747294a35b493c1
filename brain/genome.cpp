#include <algorithm>

#include "brain/neuralnet.h"
#include "brain/random_source.h"

namespace gaitlab {

float mutatedWeight(float source) {
    const int a = nextRandom();
    const int b = nextRandom();
    const float p = static_cast<float>(((a - b) / static_cast<double>(kRandomMax) + 1.0) / 2.0);
    if (p > 0.25f) {
        return source;
    }
    const int c = nextRandom();
    const int d = nextRandom();
    const float q = static_cast<float>((c - d) / static_cast<double>(kRandomMax));
    // A tie (c == d) steps down.
    if (q > 0.0f) {
        const float up = static_cast<float>(source + 0.1);
        return up > 1.0f ? 1.0f : up;
    }
    const float down = static_cast<float>(source - 0.1);
    return down < -1.0f ? -1.0f : down;
}

Genome::Genome(int inputCount, int outputCount, int hiddenLayerCount, const int* hiddenSizes,
               const Neuron* const* const* layers)
    : inputCount(inputCount),
      outputCount(outputCount),
      hiddenLayerCount(hiddenLayerCount),
      hiddenSizes(new int[hiddenLayerCount]),
      weights(new std::unique_ptr<std::unique_ptr<float[]>[]>[hiddenLayerCount + 1]) {
    std::copy(hiddenSizes, hiddenSizes + hiddenLayerCount, this->hiddenSizes.get());
    for (int layer = 0; layer <= hiddenLayerCount; ++layer) {
        const int neuronCount = getNeuronCount(layer);
        const int weightCount = getWeightCount(layer);
        weights[layer].reset(new std::unique_ptr<float[]>[neuronCount]);
        for (int j = 0; j < neuronCount; ++j) {
            const float* source = layers[layer + 1][j]->getWeights();
            weights[layer][j].reset(new float[weightCount]);
            for (int i = 0; i < weightCount; ++i) {
                weights[layer][j][i] = mutatedWeight(source[i]);
            }
        }
    }
}

NetworkShape Genome::getShape() const {
    return NetworkShape{inputCount,
                        std::vector<int>(hiddenSizes.get(), hiddenSizes.get() + hiddenLayerCount),
                        outputCount};
}

int Genome::getNeuronCount(int layer) const {
    return layer < hiddenLayerCount ? hiddenSizes[layer] : outputCount;
}

int Genome::getWeightCount(int layer) const {
    return layer == 0 ? inputCount : hiddenSizes[layer - 1];
}

}  // namespace gaitlab

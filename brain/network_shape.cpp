/*
 * Does the index arithmetic that maps layers and neurons to positions in one flat weight array,
 * and bounds shapes that come from outside. weightCount and weightOffset both build on neuronCount
 * and weightsPerNeuron, so totals and offsets follow the same layout.
 */
#include "brain/network_shape.h"

namespace gaitlab {

NetworkShape NetworkShape::fromSpec(int inputCount, const int* hiddenSpec, int outputCount) {
    // {2, 16, 8} gives hidden sizes 16 and 8; the table must hold hiddenSpec[0] entries after its
    // first.
    return NetworkShape{
        inputCount, std::vector<int>(hiddenSpec + 1, hiddenSpec + 1 + hiddenSpec[0]), outputCount};
}

std::vector<int> NetworkShape::hiddenSpec() const {
    std::vector<int> spec{hiddenLayerCount()};
    spec.insert(spec.end(), hiddenSizes.begin(), hiddenSizes.end());
    return spec;
}

int NetworkShape::neuronCount(int layer) const {
    if (layer == 0) {
        return inputCount;
    }
    return layer <= hiddenLayerCount() ? hiddenSizes[layer - 1] : outputCount;
}

int NetworkShape::weightsPerNeuron(int layer) const {
    return layer == 0 ? 0 : neuronCount(layer - 1);
}

long long NetworkShape::weightCount() const {
    long long count = 0;
    for (int layer = 1; layer <= hiddenLayerCount() + 1; ++layer) {
        // Widened before multiplying, so the product is not formed in int. Inputs 4, hidden 16 and
        // 8, outputs 2 give 64 + 128 + 16 = 208.
        count += static_cast<long long>(neuronCount(layer)) * weightsPerNeuron(layer);
    }
    return count;
}

long long NetworkShape::weightOffset(int layer, int neuron) const {
    long long offset = 0;
    for (int k = 1; k < layer; ++k) {
        offset += static_cast<long long>(neuronCount(k)) * weightsPerNeuron(k);
    }
    // In that shape, neuron 3 of layer 2 starts at 64 + 3 * 16 = 112.
    return offset + static_cast<long long>(neuron) * weightsPerNeuron(layer);
}

bool NetworkShape::operator==(const NetworkShape& other) const {
    return inputCount == other.inputCount && hiddenSizes == other.hiddenSizes &&
           outputCount == other.outputCount;
}

bool isPlausibleShape(const NetworkShape& shape) {
    const auto countOk = [](int count) { return count >= 1 && count <= kMaxLayerSize; };
    if (!countOk(shape.inputCount) || !countOk(shape.outputCount) || shape.hiddenSizes.empty() ||
        shape.hiddenLayerCount() > kMaxHiddenLayers) {
        return false;
    }
    for (int size : shape.hiddenSizes) {
        if (!countOk(size)) {
            return false;
        }
    }
    // Needed besides the size checks: 4096 inputs into 4096 hidden neurons already use up
    // kMaxWeights, before any output weights.
    return shape.weightCount() <= kMaxWeights;
}

}  // namespace gaitlab

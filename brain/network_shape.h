#pragma once

#include <vector>

namespace gaitlab {

// The shape of a layered network: input count, hidden layer sizes from the
// input side, output count.
struct NetworkShape {
    int inputCount = 0;
    std::vector<int> hiddenSizes;
    int outputCount = 0;

    // From the programs' hidden-layer table {H, size1, ..., sizeH}.
    static NetworkShape fromSpec(int inputCount, const int* hiddenSpec, int outputCount);
    std::vector<int> hiddenSpec() const;

    int hiddenLayerCount() const { return static_cast<int>(hiddenSizes.size()); }
    // Layers 1..H are the hidden layers, H + 1 the output layer.
    int neuronCount(int layer) const;
    int weightsPerNeuron(int layer) const;
    long long weightCount() const;
    // Where neuron `neuron` of layer `layer` (1..H + 1) starts in the weights
    // laid out in file order: layer by layer, neuron by neuron.
    long long weightOffset(int layer, int neuron) const;

    bool operator==(const NetworkShape& other) const;
    bool operator!=(const NetworkShape& other) const { return !(*this == other); }
};

// Bounds on counts that come from outside the program (a file header, a
// command line): far beyond any network the programs build, and small enough
// that the weights of a plausible shape fit in memory.
inline constexpr int kMaxHiddenLayers = 64;
inline constexpr int kMaxLayerSize = 4096;
inline constexpr long long kMaxWeights = 1LL << 24;

// Every count at least 1 and within the bounds above.
bool isPlausibleShape(const NetworkShape& shape);

}  // namespace gaitlab

#pragma once

#include <vector>

#include "brain/network_shape.h"
#include "brain/random_source.h"

namespace gaitlab {

// A network's shape and weights without neurons: a network's mutated
// offspring, or a child made by breed. Layer L is hidden layer L + 1 for
// L < H and the output layer for L = H; weights(L, j)[i] is the weight that
// neuron j of that layer gives to input i. The weights lie in one array in
// the network file's order.
class Genome {
  public:
    // Copies, with mutation, the weights of every hidden and output neuron:
    // `neuronWeights` holds one pointer per neuron, layer by layer, each to
    // that layer's weights-per-neuron count of weights, which the caller
    // keeps. Draws two values per weight, in layer, neuron and input order,
    // and two more for each weight it mutates.
    Genome(const NetworkShape& shape, const std::vector<const float*>& neuronWeights,
           RandomSource& random);

    Genome(const Genome&) = delete;
    Genome& operator=(const Genome&) = delete;

    const NetworkShape& getShape() const { return shape; }
    int getNeuronCount(int layer) const { return shape.neuronCount(layer + 1); }
    int getWeightCount(int layer) const { return shape.weightsPerNeuron(layer + 1); }
    const float* getWeights(int layer, int neuron) const {
        return weights.data() + shape.weightOffset(layer + 1, neuron);
    }
    const std::vector<float>& allWeights() const { return weights; }

  private:
    NetworkShape shape;
    std::vector<float> weights;
};

// One weight as a Genome copies it: unchanged unless the two draws a, b map
// to ((a - b) / 32767 + 1) / 2 <= 0.25 (about one weight in eight); then two
// more draws c, d step it 0.1 up (c > d) or down, clamped to [-1, 1].
float mutatedWeight(float source, RandomSource& random);

}  // namespace gaitlab

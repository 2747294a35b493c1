#pragma once

#include <cstdio>
#include <memory>
#include <vector>

#include "brain/genome.h"
#include "brain/net_definition.h"
#include "brain/neuron.h"
#include "brain/random_source.h"

namespace gaitlab {

// A strictly layered feed-forward network of Neurons. Layer 0 is the input
// layer, layers 1..H the hidden layers, H + 1 the output layer; every neuron
// reads every neuron of the layer before it. Weights never change once built.
// Neurons and weights each lie in one contiguous array owned by the network,
// layer by layer, so the network is neither copied nor moved.
class NeuralNet {
  public:
    // Random weights, two draws each, by the definition's weight rule; then,
    // when the definition asks for one, the offspring genome with its own draws.
    NeuralNet(const NetDefinition& definition, RandomSource& random);

    // The genome's shape and weights, with the definition's activation; the
    // genome stays with the caller.
    NeuralNet(const NetDefinition& definition, const Genome& genome, RandomSource& random);

    // Reads a network file from the stream's current position. The file must
    // have exactly the definition's shape; otherwise, or when a weight is
    // missing or not a number, throws NetworkFileError before any neuron is
    // built (the programs exit with its message and status 1). Loaded
    // networks start at fitness 0.
    NeuralNet(const NetDefinition& definition, std::FILE* stream, RandomSource& random);

    // Given weights in file order; throws std::invalid_argument when their
    // count is not the definition's shape's.
    NeuralNet(const NetDefinition& definition, std::vector<float> weights, RandomSource& random);

    NeuralNet(const NeuralNet&) = delete;
    NeuralNet& operator=(const NeuralNet&) = delete;

    // Reads inputCount values, writes outputCount values; allocates nothing.
    void evaluate(const float* inputs, float* outputs);

    // Writes the network file at the stream's current position; the caller
    // opens and closes the stream.
    void save(std::FILE* stream) const;

    void setFitness(float value) { fitness = value; }
    float getFitness() const { return fitness; }

    // The network keeps it; null when the definition builds none.
    const Genome* getOffspring() const { return offspring.get(); }

    // Weight 0 of output neuron 0, in std::cout's default format, then a
    // newline and a flush.
    void printFirstOutputWeight() const;

    const NetDefinition& getDefinition() const { return definition; }
    const NetworkShape& getShape() const { return definition.shape; }
    Activation getActivation() const { return definition.activation; }
    int getInputCount() const { return definition.shape.inputCount; }
    int getOutputCount() const { return definition.shape.outputCount; }
    int getHiddenLayerCount() const { return definition.shape.hiddenLayerCount(); }
    // Layer 0 is the input layer, 1..H the hidden layers, H + 1 the output layer.
    int getLayerSize(int layer) const { return definition.shape.neuronCount(layer); }
    const Neuron* getNeuron(int layer, int index) const {
        return &neurons[layerStart[layer] + index];
    }
    // Every weight in file order.
    const std::vector<float>& getWeights() const { return weights; }

  private:
    NeuralNet(const NetDefinition& definition, const NetworkShape& shape,
              std::vector<float> weights, RandomSource& random);

    NetDefinition definition;  // with the shape actually built
    std::vector<float> weights;
    std::vector<Neuron> neurons;
    std::vector<int> layerStart;  // first neuron of each layer, then the neuron count
    std::unique_ptr<Genome> offspring;
    float fitness = 0.0f;
};

// Two child genomes from two parents of the same shape (parent A's shape is
// used): a one-point crossover over the neurons of every layer at one random
// fraction x, child A taking the first ceil(x * n) neurons of each layer from
// parent A and the rest from parent B, child B the mirror image; then the
// Genome mutation of every copied weight, all of child A's draws first.
struct BredChildren {
    std::unique_ptr<Genome> childA;
    std::unique_ptr<Genome> childB;
};
BredChildren breed(const NeuralNet& parentA, const NeuralNet& parentB, RandomSource& random);

}  // namespace gaitlab

#pragma once

#include <cstdio>
#include <functional>
#include <memory>

#include "brain/net_variant.h"
#include "brain/network_shape.h"
#include "brain/neuron.h"

namespace gaitlab {

// A network's shape and weights without neurons: a network's mutated
// offspring, or a child made by breed. Layer L is hidden layer L + 1 for
// L < H and the output layer for L = H; weights(L, j)[i] is the weight that
// neuron j of that layer gives to input i.
class Genome {
  public:
    // Copies, with mutation, the weights of the neurons in entries 1..H + 1 of
    // a layer table laid out like NeuralNet's (entry 0 is not read). The
    // caller keeps the table and the neurons. Draws two values per weight, in
    // layer, neuron and input order, and two more for each weight it mutates.
    Genome(int inputCount, int outputCount, int hiddenLayerCount, const int* hiddenSizes,
           const Neuron* const* const* layers);

    Genome(const Genome&) = delete;
    Genome& operator=(const Genome&) = delete;

    int getInputCount() const { return inputCount; }
    int getOutputCount() const { return outputCount; }
    int getHiddenLayerCount() const { return hiddenLayerCount; }
    const int* getHiddenSizes() const { return hiddenSizes.get(); }
    NetworkShape getShape() const;

    int getNeuronCount(int layer) const;
    int getWeightCount(int layer) const;  // per neuron
    const float* getWeights(int layer, int neuron) const { return weights[layer][neuron].get(); }

  private:
    int inputCount;
    int outputCount;
    int hiddenLayerCount;
    std::unique_ptr<int[]> hiddenSizes;
    std::unique_ptr<std::unique_ptr<std::unique_ptr<float[]>[]>[]> weights;
};

// One weight as a Genome copies it: unchanged unless the two draws a, b map
// to ((a - b) / 32767 + 1) / 2 <= 0.25 (about one weight in eight); then two
// more draws c, d step it 0.1 up (c > d) or down, clamped to [-1, 1].
float mutatedWeight(float source);

// A strictly layered feed-forward network of Neurons. Layer 0 is the input
// layer, layers 1..H the hidden layers, H + 1 the output layer; every neuron
// reads every neuron of the layer before it. Weights never change once built.
class NeuralNet {
  public:
    // Random weights, two draws each, by the variant's weight rule; then, for
    // the lab variant, the offspring genome with its own draws.
    // hiddenSpec is {H, size1, ..., sizeH}; the caller keeps it.
    NeuralNet(NetVariant variant, int inputCount, const int* hiddenSpec, int outputCount,
              int activation);

    // Lab variant: the genome's shape and weights; the genome stays with the
    // caller.
    NeuralNet(const Genome* genome, int activation);

    // Lab variant: reads a network file from the stream's current position.
    // The file must have exactly the caller's shape; otherwise, or when a
    // weight is missing or not a number, prints one line on standard output
    // and ends the process with status 1. Loaded networks start at fitness 0.
    NeuralNet(int inputCount, const int* hiddenSpec, int outputCount, std::FILE* stream,
              int activation);

    ~NeuralNet();

    NeuralNet(const NeuralNet&) = delete;
    NeuralNet& operator=(const NeuralNet&) = delete;

    // Reads inputCount values, writes outputCount values; allocates nothing.
    void evaluate(const float* inputs, float* outputs);

    // Writes the network file at the stream's current position; the caller
    // opens and closes the stream.
    void save(std::FILE* stream) const;

    void setFitness(float value) { fitness = value; }
    float getFitness() const { return fitness; }

    // The network keeps it; null for the bench variant.
    const Genome* getOffspring() const { return offspring.get(); }

    // Weight 0 of output neuron 0, in std::cout's default format, then a
    // newline and a flush.
    void printFirstOutputWeight() const;

    NetVariant getVariant() const { return variant; }
    int getActivation() const { return activation; }
    int getInputCount() const { return inputCount; }
    int getOutputCount() const { return outputCount; }
    int getHiddenLayerCount() const { return hiddenLayerCount; }
    const int* getHiddenSizes() const { return hiddenSizes.get(); }
    NetworkShape getShape() const;

    // Layer 0 is the input layer, 1..H the hidden layers, H + 1 the output layer.
    int getLayerSize(int layer) const;
    const Neuron* const* getLayer(int layer) const { return layers[layer]; }
    const Neuron* getNeuron(int layer, int index) const { return layers[layer][index]; }
    // The H + 2 entry layer table in the layout Genome reads.
    const Neuron* const* const* getLayers() const { return layers.get(); }

  private:
    // Fills `weights` with the `count` weights of neuron `neuron` of layer `layer`.
    using WeightSource = std::function<void(int layer, int neuron, float* weights, int count)>;

    NeuralNet(NetVariant variant, const NetworkShape& shape, int activation);
    void buildLayers(const WeightSource& source);
    void buildOffspring();

    int activation;
    int hiddenLayerCount;
    std::unique_ptr<int[]> hiddenSizes;
    int inputCount;
    int outputCount;
    // layers[k][j] is neuron j of layer k. The neurons and both levels of
    // arrays belong to the network; ~NeuralNet releases them in layer order.
    std::unique_ptr<Neuron**[]> layers;
    std::unique_ptr<Genome> offspring;
    float fitness = 0.0f;
    NetVariant variant;
};

// Two child genomes from two parents of the same shape (parent A's shape is
// used): a one-point crossover over the neurons of every layer at one random
// fraction x, child A taking the first ceil(x * n) neurons of each layer from
// parent A and the rest from parent B, child B the mirror image; then the
// Genome mutation of every copied weight, all of child A's draws first. The
// caller owns both children.
void breed(const NeuralNet* parentA, const NeuralNet* parentB, Genome** childA, Genome** childB);

}  // namespace gaitlab

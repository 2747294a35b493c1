/*
 * Crosses two networks neuron by neuron, keeping each neuron whole. In each hidden and output
 * layer the first share of child A's neurons comes from parent A and the rest from parent B; child
 * B gets the opposite choice. The caller owns both new genomes.
 */
#include <vector>

#include "brain/neuralnet.h"
#include "brain/random_source.h"

namespace gaitlab {

void breed(const NeuralNet* parentA, const NeuralNet* parentB, Genome** childA, Genome** childB) {
    // Separate statements fix the order of the two draws, which operands of one expression would
    // not.
    const int a = nextRandom();
    const int b = nextRandom();
    // Clusters around 0.5; one fraction serves every layer.
    const float x = static_cast<float>(((a - b) / static_cast<double>(kRandomMax) + 1.0) / 2.0);

    // Sizes are read from parent A alone, so parent B must have the same layers.
    const int hiddenLayerCount = parentA->getHiddenLayerCount();
    const int layerCount = hiddenLayerCount + 2;
    // Two layer tables of borrowed neurons in the layout Genome reads.
    // Entry 0 is never read; it holds parent A's input layer for the layout's sake.
    std::vector<std::vector<const Neuron*>> neuronsA(layerCount);
    std::vector<std::vector<const Neuron*>> neuronsB(layerCount);
    std::vector<const Neuron* const*> tableA(layerCount);
    std::vector<const Neuron* const*> tableB(layerCount);
    for (int j = 0; j < parentA->getInputCount(); ++j) {
        neuronsA[0].push_back(parentA->getNeuron(0, j));
    }
    neuronsB[0] = neuronsA[0];
    for (int k = 1; k < layerCount; ++k) {
        const int n = parentA->getLayerSize(k);
        for (int j = 0; j < n; ++j) {
            // With n = 10 and x = 0.45, 4.5 > j holds for j = 0 to 4, so each child gets five
            // neurons from either parent.
            const bool childAFromA = static_cast<double>(x) * n > j;
            neuronsA[k].push_back((childAFromA ? parentA : parentB)->getNeuron(k, j));
            neuronsB[k].push_back((childAFromA ? parentB : parentA)->getNeuron(k, j));
        }
    }
    // Taken only once the rows are full, as push_back may move their storage.
    for (int k = 0; k < layerCount; ++k) {
        tableA[k] = neuronsA[k].data();
        tableB[k] = neuronsB[k].data();
    }

    *childA = new Genome(parentA->getInputCount(), parentA->getOutputCount(), hiddenLayerCount,
                         parentA->getHiddenSizes(), tableA.data());
    *childB = new Genome(parentA->getInputCount(), parentA->getOutputCount(), hiddenLayerCount,
                         parentA->getHiddenSizes(), tableB.data());
}

}  // namespace gaitlab

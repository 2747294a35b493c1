/*
 * Fills a genome by walking the neurons in order and appending a possibly mutated copy of each
 * weight. The number of draws varies with the mutations, so changing the walk's order changes
 * which draws every later weight gets.
 */
#include "brain/genome.h"

namespace gaitlab {

float mutatedWeight(float source, RandomSource& random) {
    const float p = static_cast<float>((random.symmetric() + 1.0) / 2.0);
    if (p > 0.25f) {
        return source;
    }
    const float q = static_cast<float>(random.symmetric());
    // A tie (c == d) steps down.
    if (q > 0.0f) {
        const float up = static_cast<float>(source + 0.1);
        // From 0.95 the step gives 1.05, held at 1.
        return up > 1.0f ? 1.0f : up;
    }
    const float down = static_cast<float>(source - 0.1);
    return down < -1.0f ? -1.0f : down;
}

Genome::Genome(const NetworkShape& shape, const std::vector<const float*>& neuronWeights,
               RandomSource& random)
    : shape(shape) {
    weights.reserve(static_cast<std::size_t>(shape.weightCount()));
    std::size_t neuron = 0;
    for (int layer = 1; layer <= shape.hiddenLayerCount() + 1; ++layer) {
        const int count = shape.weightsPerNeuron(layer);
        for (int j = 0; j < shape.neuronCount(layer); ++j, ++neuron) {
            // The index runs on across layers; at() throws when pointers run out.
            const float* source = neuronWeights.at(neuron);
            for (int i = 0; i < count; ++i) {
                weights.push_back(mutatedWeight(source[i], random));
            }
        }
    }
}

}  // namespace gaitlab

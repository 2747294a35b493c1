#pragma once

// Moving networks through real C streams: tmpfile() for the file format.

#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "brain/neuralnet.h"
#include "brain/random_source.h"
#include "net_rows.h"
#include "io/file_handle.h"

namespace gaitlab::reference {

using File = gaitlab::File;  // the tests name it reference::File

// A temporary stream holding `text`, positioned at its start.
inline File streamWith(const std::string& text) {
    File file(std::tmpfile());
    std::fwrite(text.data(), 1, text.size(), file.get());
    std::rewind(file.get());
    return file;
}

inline std::string restOf(std::FILE* file) {
    std::string text;
    for (int c = std::fgetc(file); c != EOF; c = std::fgetc(file)) {
        text.push_back(static_cast<char>(c));
    }
    return text;
}

inline std::string savedText(const NeuralNet& net) {
    File file(std::tmpfile());
    net.save(file.get());
    std::rewind(file.get());
    return restOf(file.get());
}

// Through the real reader; a bad text ends the test process. Whatever the
// definition draws comes from a generator of its own.
inline std::unique_ptr<NeuralNet> netFromText(const std::string& text,
                                              const NetDefinition& definition) {
    const File file = streamWith(text);
    RandomSource random;
    return std::make_unique<NeuralNet>(definition, file.get(), random);
}

// Every weight of the network, layer by layer, neuron by neuron, in input
// order, gathered through the neurons rather than getWeights.
inline std::vector<float> allWeights(const NeuralNet& net) {
    std::vector<float> weights;
    for (int k = 1; k <= net.getHiddenLayerCount() + 1; ++k) {
        for (int j = 0; j < net.getLayerSize(k); ++j) {
            const Neuron* neuron = net.getNeuron(k, j);
            weights.insert(weights.end(), neuron->getWeights(),
                           neuron->getWeights() + neuron->getInputCount());
        }
    }
    return weights;
}

}  // namespace gaitlab::reference

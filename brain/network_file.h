#pragma once

#include <cstdio>
#include <vector>

#include "brain/network_shape.h"

namespace gaitlab {

// The network text file: fitness ("%f"), input count, a line holding H and
// the H hidden sizes each followed by a blank, output count, then one "%f"
// weight per line, hidden layers first, neuron by neuron in input order.
// NeuralNet::save writes it and NeuralNet's file constructor reads it; the
// functions here are the reader's steps, which report instead of exiting.
//
// The reader is stricter than a scanf loop: a number is a whole blank-separated
// token, so a truncated file, a token that is not a number, a weight that is
// not finite or an int out of range is reported rather than read as garbage.

enum class NetworkFileStatus {
    Ok,
    ShapeMismatch,  // a header count differs from the expected one, or cannot be read
    BadWeight,      // a weight is missing, not a number, or not finite
};

struct NetworkFileContents {
    float fitness = 0.0f;  // as written; a network built from the file starts at 0 anyway
    NetworkShape shape;
    std::vector<float> weights;  // in file order
};

// Reads the header, comparing each count with `expected` as soon as it is
// read, the hidden sizes after the three counts. No count from the file sizes
// an allocation.
NetworkFileStatus readNetworkHeader(std::FILE* stream, const NetworkShape& expected,
                                    NetworkFileContents* contents);

// Reads the header with no expectation and puts the stream back where it
// was, for callers that take the file's own shape. A shape that is not
// plausible (isPlausibleShape) is a mismatch. Needs a seekable stream.
NetworkFileStatus peekNetworkHeader(std::FILE* stream, NetworkFileContents* contents);

// Reads contents->shape.weightCount() weights.
NetworkFileStatus readNetworkWeights(std::FILE* stream, NetworkFileContents* contents);

// Header and weights; the stream is left just after the last weight.
NetworkFileStatus readNetworkFile(std::FILE* stream, const NetworkShape& expected,
                                  NetworkFileContents* contents);

// The one-line message for a failed read.
const char* networkFileMessage(NetworkFileStatus status);

// The reader's only way out: the message and a newline on standard output, a
// flush, and exit status 1.
[[noreturn]] void quitOnNetworkFileError(NetworkFileStatus status);

}  // namespace gaitlab

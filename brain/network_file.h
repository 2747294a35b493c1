#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <vector>

#include "brain/network_shape.h"

namespace gaitlab {

// The network text file: fitness ("%f"), input count, a line holding H and
// the H hidden sizes each followed by a blank, output count, then one "%f"
// weight per line, hidden layers first, neuron by neuron in input order.
// NeuralNet::save writes it and NeuralNet's file constructor reads it
// through the reader below.
//
// The reader is stricter than a scanf loop: a number is a whole blank-separated
// token, so a truncated file, a token that is not a number, a weight that is
// not finite or an int out of range is reported rather than read as garbage.

// What is wrong with a network file.
enum class NetworkFileFault {
    ShapeMismatch,  // a header count differs from the expected one, or cannot be read
    BadWeight,      // a weight is missing, not a number, or not finite
};

// The reader's failure. what() is the fault's one-line message, which the
// programs print on standard output before exiting with status 1; path()
// names the file when the caller gave its name.
class NetworkFileError : public std::runtime_error {
  public:
    explicit NetworkFileError(NetworkFileFault fault, std::string path = "");
    NetworkFileFault fault() const { return kind; }
    const std::string& path() const { return file; }

  private:
    NetworkFileFault kind;
    std::string file;
};

struct NetworkFileContents {
    float fitness = 0.0f;  // as written; a network built from the file starts at 0 anyway
    NetworkShape shape;
    std::vector<float> weights;  // in file order
};

// Header and weights, the header's counts compared with `expected` as soon
// as each is read (the hidden sizes after the three counts); no count from
// the file sizes an allocation. The stream is left just after the last
// weight. Throws NetworkFileError naming `path`.
NetworkFileContents readNetworkFile(std::FILE* stream, const NetworkShape& expected,
                                    const std::string& path = "");

// The header alone, with no expectation, and the stream put back where it
// was, for callers that take the file's own shape (the weights are left
// empty). A shape that is not plausible (isPlausibleShape) is a mismatch.
// Needs a seekable stream. Throws NetworkFileError naming `path`.
NetworkFileContents peekNetworkHeader(std::FILE* stream, const std::string& path = "");

}  // namespace gaitlab

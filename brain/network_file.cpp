/*
 * Turns the network text file into a shape and weights, and writes a network out in the same form.
 * readToken feeds readInt and readFloat, which accept a token only when the conversion uses all of
 * it, and readHeader and readWeights turn a refusal into a NetworkFileError. The header has to be
 * read first, because it sets the shape that sizes the weight array. peekNetworkHeader reads the
 * same counts without an expectation and rewinds, so a full read can follow on the same stream.
 */
#include "brain/network_file.h"

#include <cctype>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "brain/neuralnet.h"

namespace gaitlab {

namespace {

// Far longer than anything "%f" prints for a float, which is at most 47
// characters (-FLT_MAX in fixed notation with six decimals).
constexpr int kMaxTokenLength = 63;

struct Token {
    char text[kMaxTokenLength + 1];
    int length = 0;
};

// The next blank-separated token; false at the end of the stream or when the
// token is too long to be a number. The blank after the token is pushed back,
// as a scanf conversion leaves it.
bool readToken(std::FILE* stream, Token* token) {
    // An int, so that EOF stays distinct from the byte values; fgetc returns bytes as unsigned
    // char values, which isspace requires.
    int c = std::fgetc(stream);
    while (c != EOF && std::isspace(c)) {
        c = std::fgetc(stream);
    }
    token->length = 0;
    while (c != EOF && !std::isspace(c)) {
        // Tested before the store, so a 64th character is refused and the last slot of text is
        // left for the terminator.
        if (token->length == kMaxTokenLength) {
            return false;
        }
        token->text[token->length++] = static_cast<char>(c);
        c = std::fgetc(stream);
    }
    token->text[token->length] = '\0';
    if (c != EOF) {
        std::ungetc(c, stream);
    }
    return token->length > 0;
}

// A NUL byte inside the token also stops the conversion short of its end.
bool readInt(std::FILE* stream, int* value) {
    Token token;
    if (!readToken(stream, &token)) {
        return false;
    }
    char* end = nullptr;
    // strtol sets errno only on failure, so a value left by an earlier call would otherwise look
    // like a range error here.
    errno = 0;
    const long parsed = std::strtol(token.text, &end, 10);
    // "12.5" stops at the point, short of the token's end, and is refused. 3000000000 is caught by
    // the INT_MAX test where long has 64 bits and by ERANGE where it has 32.
    if (end != token.text + token.length || errno == ERANGE || parsed < INT_MIN ||
        parsed > INT_MAX) {
        return false;
    }
    *value = static_cast<int>(parsed);
    return true;
}

// strtof rounds the decimal text straight to float, as the "%f" conversion does.
bool readFloat(std::FILE* stream, float* value) {
    Token token;
    if (!readToken(stream, &token)) {
        return false;
    }
    char* end = nullptr;
    const float parsed = std::strtof(token.text, &end);
    // A number too large for float still passes here, as an infinity; readWeights is what turns it
    // down for weights.
    if (end != token.text + token.length) {
        return false;
    }
    *value = parsed;
    return true;
}

const char* faultMessage(NetworkFileFault fault) {
    switch (fault) {
        case NetworkFileFault::ShapeMismatch:
            return "Error: Input neural net file has an unexpected number of neurons.  Quitting...";
        case NetworkFileFault::BadWeight:
            return "Error: Input neural net file has a missing or unreadable weight.  Quitting...";
    }
    // Reached only by a value that is not one of the enumerators, since each case above returns.
    return "Error: Input neural net file cannot be read.  Quitting...";
}

void readHeader(std::FILE* stream, const NetworkShape& expected, NetworkFileContents& contents,
                const std::string& path) {
    const auto mismatch = [&path] {
        return NetworkFileError(NetworkFileFault::ShapeMismatch, path);
    };
    int inputCount = 0;
    int hiddenLayerCount = 0;
    int outputCount = 0;
    // The || chain stops at the first failure, so hiddenLayerCount is compared only after it was
    // read, and the vector below is never sized by an unchecked number.
    if (!readFloat(stream, &contents.fitness) || !readInt(stream, &inputCount) ||
        inputCount != expected.inputCount || !readInt(stream, &hiddenLayerCount) ||
        hiddenLayerCount != expected.hiddenLayerCount()) {
        throw mismatch();
    }
    std::vector<int> hiddenSizes(hiddenLayerCount);  // the caller's own count by now
    for (int& size : hiddenSizes) {
        if (!readInt(stream, &size)) throw mismatch();
    }
    if (!readInt(stream, &outputCount) || outputCount != expected.outputCount ||
        hiddenSizes != expected.hiddenSizes) {
        throw mismatch();
    }
    contents.shape = expected;
}

void readWeights(std::FILE* stream, NetworkFileContents& contents, const std::string& path) {
    // The size comes from the shape readHeader stored, which is the expected one; text after the
    // last weight is not looked at.
    contents.weights.assign(contents.shape.weightCount(), 0.0f);
    for (float& weight : contents.weights) {
        // strtof also accepts words such as "inf" and "nan", so a token that parses can still be
        // no usable weight.
        if (!readFloat(stream, &weight) || !std::isfinite(weight)) {
            throw NetworkFileError(NetworkFileFault::BadWeight, path);
        }
    }
}

}  // namespace

NetworkFileError::NetworkFileError(NetworkFileFault fault, std::string path)
    : std::runtime_error(faultMessage(fault)), kind(fault), file(std::move(path)) {}

NetworkFileContents readNetworkFile(std::FILE* stream, const NetworkShape& expected,
                                    const std::string& path) {
    NetworkFileContents contents;
    readHeader(stream, expected, contents, path);
    readWeights(stream, contents, path);
    return contents;
}

NetworkFileContents peekNetworkHeader(std::FILE* stream, const std::string& path) {
    NetworkFileContents contents;
    std::fpos_t start;
    if (std::fgetpos(stream, &start) != 0) {
        throw NetworkFileError(NetworkFileFault::ShapeMismatch, path);
    }
    NetworkShape shape;
    int hiddenLayerCount = 0;
    bool readable = readFloat(stream, &contents.fitness) && readInt(stream, &shape.inputCount) &&
                    readInt(stream, &hiddenLayerCount) && hiddenLayerCount >= 1 &&
                    hiddenLayerCount <= kMaxHiddenLayers;
    if (readable) {
        shape.hiddenSizes.resize(hiddenLayerCount);
        for (int& size : shape.hiddenSizes) {
            // Once one size fails, the && skips the remaining reads.
            readable = readable && readInt(stream, &size);
        }
        readable = readable && readInt(stream, &shape.outputCount);
    }
    // Done before any fault is thrown, so the caller gets the stream back at its starting position
    // even when the header was unreadable.
    const bool rewound = std::fsetpos(stream, &start) == 0;
    if (!readable || !rewound || !isPlausibleShape(shape)) {
        throw NetworkFileError(NetworkFileFault::ShapeMismatch, path);
    }
    contents.shape = shape;
    return contents;
}

void NeuralNet::save(std::FILE* stream) const {
    const NetworkShape& shape = getShape();
    std::fprintf(stream, "%f\n", fitness);
    std::fprintf(stream, "%d\n", shape.inputCount);
    // With hidden sizes 16 and 8 this line of the file becomes "2 16 8 ", trailing blank included.
    std::fprintf(stream, "%d ", shape.hiddenLayerCount());
    for (int size : shape.hiddenSizes) {
        std::fprintf(stream, "%d ", size);
    }
    std::fprintf(stream, "\n");
    std::fprintf(stream, "%d\n", shape.outputCount);
    for (float weight : weights) {
        std::fprintf(stream, "%f\n", weight);
    }
}

}  // namespace gaitlab

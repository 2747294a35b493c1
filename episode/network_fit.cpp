/*
 * Compares the input and output counts in a network file's header with the expected shape and
 * throws when either differs. Matching counts and a NetworkFileError both return normally, so a
 * normal return does not vouch for the file.
 */
#include "episode/network_fit.h"

#include <stdexcept>

#include "brain/network_file.h"

namespace gaitlab {

void checkNetworkFitsBody(std::FILE* stream, const std::string& path, const NetworkShape& expected,
                          const BodyDefinition& body) {
    NetworkShape found;
    try {
        found = peekNetworkHeader(stream, path).shape;
    } catch (const NetworkFileError&) {
        return;  // the reader says what is wrong, in its own words
    }
    // Both counts must match: 24 inputs and 8 outputs against 24 and 12 still throws.
    if (found.inputCount == expected.inputCount && found.outputCount == expected.outputCount) {
        return;
    }
    throw std::invalid_argument(
        path + ": the network reads " + std::to_string(found.inputCount) + " inputs and drives " +
        std::to_string(found.outputCount) + " outputs; body '" + body.name + "' has " +
        std::to_string(expected.inputCount) + " and " + std::to_string(expected.outputCount));
}

}  // namespace gaitlab

#pragma once

#include <cstdio>
#include <string>

#include "brain/network_shape.h"
#include "humanoid/body_definition.h"

namespace gaitlab {

// Refuses a network file made for another body before its weights are read:
// throws std::invalid_argument ("PATH: the network reads 9 inputs and drives
// 8 outputs; body 'walker' has 24 and 12") when the header's input or output
// count is not the body's. A header that cannot be read, or hidden layers of
// another size, are left to the network reader, which has its own message
// and exit. Puts the stream back where it was.
void checkNetworkFitsBody(std::FILE* stream, const std::string& path, const NetworkShape& expected,
                          const BodyDefinition& body);

}  // namespace gaitlab

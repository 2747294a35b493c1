#pragma once

#include "brain/activation.h"
#include "brain/network_shape.h"

namespace gaitlab {

// Everything that makes one program's networks differ from another's.
struct NetDefinition {
    NetworkShape shape;
    Activation activation;
    WeightRule weightRule;
    // Every constructor ends by building a mutated offspring genome, with
    // draws of its own; networks without one carry no fitness history either.
    bool buildsOffspring;
};

}  // namespace gaitlab

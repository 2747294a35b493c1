#pragma once

// The two programs' network rows, restated so that the brain tests link
// nothing but the brain library; any other network a test needs is one of
// these rows with its shape (and perhaps its activation) swapped.

#include <ostream>

#include "brain/net_definition.h"

namespace gaitlab {

// Failure messages name the activation rather than dumping its bytes.
inline void PrintTo(Activation activation, std::ostream* out) {
    switch (activation) {
        case Activation::Identity:
            *out << "Identity";
            return;
        case Activation::BipolarSigmoid:
            *out << "BipolarSigmoid";
            return;
        case Activation::Sine:
            *out << "Sine";
            return;
        case Activation::Sign:
            *out << "Sign";
            return;
        case Activation::Logistic:
            *out << "Logistic";
            return;
        case Activation::Step:
            *out << "Step";
            return;
    }
    *out << "Activation(" << static_cast<int>(activation) << ")";
}

namespace reference {

inline const NetDefinition kLabNet{
    {9, {5}, 8}, Activation::BipolarSigmoid, WeightRule::Tenths, true};
inline const NetDefinition kBenchNet{
    {9, {10, 10, 10, 10, 10}, 8}, Activation::Sine, WeightRule::Continuous, false};

inline NetDefinition labNet(const NetworkShape& shape,
                            Activation activation = Activation::BipolarSigmoid) {
    NetDefinition definition = kLabNet;
    definition.shape = shape;
    definition.activation = activation;
    return definition;
}

inline NetDefinition benchNet(const NetworkShape& shape) {
    NetDefinition definition = kBenchNet;
    definition.shape = shape;
    return definition;
}

}  // namespace reference
}  // namespace gaitlab

#pragma once

namespace gaitlab {

// What every neuron of a network applies to its weighted sum. The lab's
// networks use the bipolar sigmoid, the bench's the sine.
enum class Activation { Identity, BipolarSigmoid, Sine, Sign, Logistic, Step };

// How a random weight is made from one symmetric draw (a - b) / 32767.
enum class WeightRule {
    Tenths,      // truncated to a multiple of 0.1
    Continuous,  // as it is
};

}  // namespace gaitlab

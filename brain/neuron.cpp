#include "brain/neuron.h"

#include <cmath>

namespace gaitlab {

namespace {

float (*functionFor(Activation activation))(float) {
    switch (activation) {
        case Activation::BipolarSigmoid:
            return &Neuron::bipolarSigmoid;
        case Activation::Sine:
            return &Neuron::sine;
        case Activation::Sign:
            return &Neuron::sign;
        case Activation::Logistic:
            return &Neuron::logistic;
        case Activation::Step:
            return &Neuron::step;
        case Activation::Identity:
            break;
    }
    return &Neuron::identity;
}

}  // namespace

Neuron::Neuron(Activation activation, int inputCount, const Neuron* inputs, const float* weights)
    : activation(activation),
      inputCount(inputCount),
      inputs(inputCount > 0 ? inputs : nullptr),
      weights(inputCount > 0 ? weights : nullptr),
      function(functionFor(activation)) {}

void Neuron::fire() {
    if (inputCount == 0) {
        return;
    }
    // Accumulated in input order, every partial sum rounded to float; the
    // build keeps the compiler from fusing the multiply and the add.
    float sum = 0.0f;
    for (int i = 0; i < inputCount; ++i) {
        sum = inputs[i].output * weights[i] + sum;
    }
    output = function(sum);
}

float Neuron::bipolarSigmoid(float sum) {
    // Once exp overflows to infinity t is exactly 0 and the result -1, so no
    // finite sum gives NaN.
    const float t = static_cast<float>(1.0 / (std::exp(static_cast<double>(-sum)) + 1.0));
    return t + t - 1.0f;
}

float Neuron::sine(float sum) { return static_cast<float>(std::sin(static_cast<double>(sum))); }

// Written as "less than zero" so that NaN falls on the non-negative side.
float Neuron::sign(float sum) { return sum < 0.0f ? -1.0f : 1.0f; }

float Neuron::logistic(float sum) {
    return static_cast<float>(1.0 / (std::exp(static_cast<double>(-sum)) + 1.0));
}

float Neuron::step(float sum) { return sum < 0.0f ? 0.0f : 1.0f; }

}  // namespace gaitlab

#include "brain/neuron.h"

#include <algorithm>
#include <cmath>

namespace gaitlab {

namespace {

float (*functionFor(ActivationKind kind))(float) {
    switch (kind) {
        case ActivationKind::BipolarSigmoid:
            return &Neuron::bipolarSigmoid;
        case ActivationKind::Sine:
            return &Neuron::sine;
        case ActivationKind::Sign:
            return &Neuron::sign;
        case ActivationKind::Logistic:
            return &Neuron::logistic;
        case ActivationKind::Step:
            return &Neuron::step;
        case ActivationKind::Identity:
            break;
    }
    return &Neuron::identity;
}

}  // namespace

Neuron::Neuron(NetVariant variant, int inputCount, Neuron* const* inputs, const float* weights,
               int activation)
    : activation(activation),
      inputCount(inputCount),
      variant(variant),
      function(functionFor(activationKind(variant, activation))) {
    if (inputCount > 0) {
        this->inputs.reset(new Neuron*[inputCount]);
        this->weights.reset(new float[inputCount]);
        std::copy(inputs, inputs + inputCount, this->inputs.get());
        std::copy(weights, weights + inputCount, this->weights.get());
    }
}

void Neuron::fire() {
    if (inputCount == 0) {
        return;
    }
    // Accumulated in input order, every partial sum rounded to float; the
    // build keeps the compiler from fusing the multiply and the add.
    float sum = 0.0f;
    for (int i = 0; i < inputCount; ++i) {
        sum = inputs[i]->getOutput() * weights[i] + sum;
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

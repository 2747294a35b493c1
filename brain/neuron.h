#pragma once

#include "brain/activation.h"

namespace gaitlab {

// One unit of a layered network: fires the activation of the plain weighted
// sum of the outputs of the neurons that feed it (no bias). A neuron without
// inputs is an input neuron whose output the network sets directly.
class Neuron {
  public:
    // `inputs` points at inputCount consecutive neurons (a whole layer) and
    // `weights` at inputCount weights; both belong to the network, which keeps
    // them in place for the neuron's life. With inputCount 0 both may be null.
    Neuron(Activation activation, int inputCount, const Neuron* inputs, const float* weights);

    float getOutput() const { return output; }
    void setOutput(float value) { output = value; }

    // inputCount weights in input order; null for an input neuron.
    const float* getWeights() const { return weights; }
    int getInputCount() const { return inputCount; }
    const Neuron* getInput(int index) const { return inputs + index; }
    Activation getActivation() const { return activation; }

    void fire();

    // Single precision in and out; the exponential and sine are taken in
    // double precision and the result rounded once.
    static float bipolarSigmoid(float sum);
    static float sine(float sum);
    static float sign(float sum);
    static float logistic(float sum);
    static float step(float sum);
    static float identity(float sum) { return sum; }

  private:
    using Function = float (*)(float);

    Activation activation;
    int inputCount;
    const Neuron* inputs;
    const float* weights;
    float output = 0.0f;
    Function function;  // resolved once from the activation
};

}  // namespace gaitlab

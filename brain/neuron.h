#pragma once

#include <memory>

#include "brain/net_variant.h"

namespace gaitlab {

// One unit of a layered network: fires the activation of the plain weighted
// sum of the outputs of the neurons that feed it (no bias). A neuron without
// inputs is an input neuron whose output the network sets directly.
class Neuron {
  public:
    // Copies inputCount input pointers and weights; the caller keeps its
    // arrays. With inputCount 0 both arrays are ignored and may be null. The
    // variant decides what the activation code means.
    Neuron(NetVariant variant, int inputCount, Neuron* const* inputs, const float* weights,
           int activation);

    Neuron(const Neuron&) = delete;
    Neuron& operator=(const Neuron&) = delete;

    float getOutput() const { return output; }
    void setOutput(float value) { output = value; }

    // inputCount weights in input order; null for an input neuron.
    const float* getWeights() const { return weights.get(); }
    int getInputCount() const { return inputCount; }
    const Neuron* getInput(int index) const { return inputs[index]; }
    int getActivation() const { return activation; }
    NetVariant getVariant() const { return variant; }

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

    int activation;
    int inputCount;
    std::unique_ptr<Neuron*[]> inputs;  // not owned: the network owns every neuron
    std::unique_ptr<float[]> weights;
    float output = 0.0f;
    NetVariant variant;
    Function function;  // resolved once from variant and activation
};

}  // namespace gaitlab

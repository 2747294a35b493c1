#include "humanoid/controller.h"

#include <cmath>

namespace gaitlab {

Controller::Controller(const BodyDefinition& body, HeldNetwork network)
    : body(body),
      held(std::move(network)),
      inputCount(body.inputCount()),
      outputCount(body.outputCount()) {
    if (body.mirror) mirror = mirrorMap(body, *body.mirror);
    signals.assign((inputCount + outputCount) * (mirror ? 2 : 1), 0.0f);
    // Built standing: a foot already down has not landed.
    footDown.assign(body.feet.size(), 1);
}

bool Controller::imageDrives() const {
    if (halvesEndAtLanding()) return imageHalf;
    return mirror && (controlSteps / body.mirror->steps) % 2 == 1;
}

void Controller::turnHalfAtLanding(const Senses& senses) {
    bool landed = false;
    for (std::size_t i = 0; i < footDown.size(); ++i) {
        const bool down = senses.footDown(i);
        landed = landed || (down && !footDown[i]);
        footDown[i] = down;
    }
    const long lasted = controlSteps - halfBegan;
    if (lasted >= body.mirror->steps || (landed && lasted >= body.mirror->landingAfter)) {
        imageHalf = !imageHalf;
        halfBegan = controlSteps;
    }
}

const float* Controller::networkInputs(const Senses& senses) {
    float* inputs = signals.data();
    // Halves that end at a landing: the clock reads how far into its half
    // the figure is, on either side.
    const long clock = halvesEndAtLanding() ? controlSteps - halfBegan : controlSteps;
    if (!imageDrives()) {
        senses.readInto(inputs, clock);
        return inputs;
    }
    // The image's clock runs half a turn of the mirror behind, so that a
    // symmetric gait shows the network the same inputs on either side.
    const long steps = body.mirror->steps;  // mirrored from the first `steps` on
    senses.readInto(inputs, halvesEndAtLanding() ? clock : controlSteps - steps);
    float* image = inputs + inputCount + outputCount;
    for (int i = 0; i < inputCount; ++i) {
        image[i] = mirror->inputSign[i] * inputs[mirror->inputFrom[i]];
    }
    return image;
}

const float* Controller::channelOutputs(const float* outputs) {
    if (!imageDrives()) return outputs;
    float* driven = signals.data() + 2 * inputCount + outputCount;
    for (int i = 0; i < outputCount; ++i) {
        driven[i] = mirror->outputSign[i] * outputs[mirror->outputFrom[i]];
    }
    return driven;
}

const float* Controller::step(const Senses& senses) {
    NeuralNet* network = held.get();
    if (!network) return nullptr;
    float* outputs = signals.data() + inputCount;
    if (halvesEndAtLanding()) turnHalfAtLanding(senses);
    network->evaluate(networkInputs(senses), outputs);
    if (outputFilter) outputFilter(outputs, outputCount);
    const float* driven = channelOutputs(outputs);
    ++controlSteps;
    return driven;
}

std::vector<float> Controller::inputs(const Senses& senses) {
    const float* read = networkInputs(senses);
    return std::vector<float>(read, read + inputCount);
}

bool Controller::outputsFinite() const {
    if (!held.get()) return true;
    const float* outputs = signals.data() + inputCount;
    for (int i = 0; i < outputCount; ++i) {
        if (!std::isfinite(outputs[i])) return false;
    }
    return true;
}

}  // namespace gaitlab

#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "brain/neuralnet.h"
#include "humanoid/body_definition.h"
#include "humanoid/mirror_map.h"
#include "humanoid/senses.h"

namespace gaitlab {

// The network a figure is driven by, and whether the figure owns it. A plain
// pointer borrows: a lab figure's network belongs to its scene's registry,
// an episode's to the episode. A unique_ptr hands the network over: a bench
// figure owns the one it is built with. Empty, the figure is limp.
class HeldNetwork {
  public:
    HeldNetwork() = default;
    // Both implicit, so that what a caller passes says which it is.
    //
    // Borrows `network` (null: none), which must outlive the holder's last use.
    HeldNetwork(NeuralNet* network) : net(network) {}
    // Owns `network`, which goes with the holder.
    HeldNetwork(std::unique_ptr<NeuralNet> network) : owned(std::move(network)), net(owned.get()) {}

    NeuralNet* get() const { return net; }
    bool owns() const { return owned != nullptr; }

  private:
    std::unique_ptr<NeuralNet> owned;
    NeuralNet* net = nullptr;
};

// What turns a figure's senses into the outputs that drive its channels:
// its network, evaluated once a control step; for a mirrored body, the
// halves of its gait in which the network reads and drives the body's
// mirror image instead; and a filter on the network's outputs.
class Controller {
  public:
    // Something that changes the network's outputs before they drive the
    // figure (an episode's output noise).
    using OutputFilter = std::function<void(float* outputs, int count)>;

    // `body` must outlive the controller.
    Controller(const BodyDefinition& body, HeldNetwork network);

    // The network must read the body's inputs and drive its outputs. A
    // network the controller owned goes with the one it held.
    void setNetwork(HeldNetwork network) { held = std::move(network); }
    NeuralNet* network() const { return held.get(); }
    void setOutputFilter(OutputFilter filter) { outputFilter = std::move(filter); }

    // One control step: ends a half of a mirrored gait that is due to end,
    // reads the senses, evaluates the network, filters its outputs and
    // advances the gait clock. Returns the outputs that drive the channels,
    // in channel order (in a mirrored half, the image of the network's), or
    // null without a network, when nothing is read and the clock stands.
    const float* step(const Senses& senses);
    // The network's inputs as the next step would read them now (in a
    // mirrored half, the image's).
    std::vector<float> inputs(const Senses& senses);
    // Whether the network's outputs of the last step were all finite; true
    // without a network.
    bool outputsFinite() const;
    // Whether the next step reads and drives the body's mirror image.
    bool imageDrives() const;

  private:
    bool halvesEndAtLanding() const { return mirror && body.mirror->landingAfter > 0; }
    // Turns to the other half once this one has lasted the mirror's steps,
    // or its landing steps and a foot has just touched down.
    void turnHalfAtLanding(const Senses& senses);
    const float* networkInputs(const Senses& senses);
    const float* channelOutputs(const float* outputs);

    const BodyDefinition& body;
    HeldNetwork held;
    int inputCount = 0;
    int outputCount = 0;
    std::optional<MirrorMap> mirror;
    OutputFilter outputFilter;
    // The network's inputs, then its outputs: one allocation per figure. A
    // mirrored body's inputs and outputs as its image reads and drives them
    // follow.
    std::vector<float> signals;
    long controlSteps = 0;  // the gait clock
    // A mirror whose halves end at a landing: the control step the current
    // half began at, whether the image drives it, and which feet touched the
    // ground at the last control step.
    long halfBegan = 0;
    bool imageHalf = false;
    std::vector<char> footDown;
};

}  // namespace gaitlab

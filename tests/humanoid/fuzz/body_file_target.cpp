#include <cmath>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

#include "episode/episode.h"
#include "humanoid/body_bounds.h"
#include "humanoid/body_file.h"
#include "humanoid/body_library.h"
#include "targets.h"

namespace gaitlab::fuzz {

namespace {

constexpr const char* kFile = "fuzz.json";

void fault(const std::string& what) { throw std::logic_error(what); }

// Weights in [-1, 1] that move every output, so that the episode drives
// every channel the body has.
std::vector<float> someWeights(const EpisodeSettings& settings) {
    std::vector<float> weights(episodeNetwork(settings).shape.weightCount());
    for (std::size_t i = 0; i < weights.size(); ++i) {
        weights[i] = static_cast<float>(std::sin(1.3 * static_cast<double>(i) + 0.4));
    }
    return weights;
}

}  // namespace

BodyFate readBodyFile(const std::string& text) {
    std::shared_ptr<const BodyDefinition> body;
    try {
        body = std::make_shared<const BodyDefinition>(parseBody(text, kFile));
    } catch (const BodyFileError& error) {
        const std::string message = error.what();
        if (message.rfind(std::string(kFile) + ": ", 0) != 0 ||
            message.find('\n') != std::string::npos) {
            fault("a refusal that is not one line naming the file: " + message);
        }
        return BodyFate::Refused;
    }
    // A run records the body's text and rebuilds the body from it on resume
    // and eval: it must read back as the same body.
    if (parseBody(body->canonical, "run.json").hash != body->hash) {
        fault("the recorded text reads back as another body");
    }
    // Whatever reads builds without the engine refusing any of it, senses
    // what the body says, and steps to an outcome however the engine fares:
    // driven by a network, or (half the bodies, by their hash) with every
    // joint locked, as a rigid episode moves every stop.
    EpisodeSettings settings;
    settings.body = BodyChoice{body->name, body, false};
    settings.seconds = 0.25;
    settings.rigid = body->hash % 2 == 1;
    Episode episode(settings, someWeights(settings), StartKey{1, 0, 0});
    if (static_cast<int>(episode.figure().senseInputs().size()) != body->inputCount()) {
        fault("a figure that senses other than its body says");
    }
    while (!episode.done()) episode.step();
    return BodyFate::Read;
}

int bodyFile(const std::uint8_t* data, std::size_t size) {
    // No file larger reaches the reader (loadBody's cap).
    if (size > kMaxBodyFileBytes) return 0;
    readBodyFile(std::string(reinterpret_cast<const char*>(data), size));
    return 0;
}

std::vector<std::string> bodyFileSeeds() {
    std::vector<std::string> seeds;
    for (const EmbeddedBody& body : embeddedBodies()) seeds.emplace_back(body.text);
    return seeds;
}

}  // namespace gaitlab::fuzz

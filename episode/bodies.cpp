/*
 * Prepares what an episode runs on: a body with its control mode and sense set applied, a network
 * to fit that body, and the settings of its world. The chosen definition is shared and not altered
 * here; an override is made on a copy.
 */
#include "episode/bodies.h"

#include <sstream>
#include <stdexcept>

#include "brain/network_shape.h"
#include "episode/episode.h"
#include "humanoid/body_library.h"

namespace gaitlab {

BodyChoice chooseBody(const std::string& nameOrPath) {
    return BodyChoice{nameOrPath, loadBody(nameOrPath), false};
}

std::shared_ptr<const BodyDefinition> drivenBody(const BodyChoice& body,
                                                 std::optional<ControlMode> control,
                                                 const std::string& senseSet) {
    const BodyDefinition& given = *body.definition;
    // An empty sense set means the body's own.
    bool same = senseSet.empty() || senseSet == given.senseSet;
    if (control) {
        // One channel under another mode is enough to need the copy.
        for (const ChannelDefinition& channel : given.channels) same &= channel.control == *control;
    }
    // Most episodes drive the body as it is: no copy.
    if (same) return body.definition;
    BodyDefinition driven = given;
    if (control) driven = withControl(std::move(driven), *control);
    if (!senseSet.empty() && senseSet != given.senseSet) {
        driven = withSenseSet(std::move(driven), senseSet);
    }
    return std::make_shared<const BodyDefinition>(std::move(driven));
}

NetDefinition evolvedNetworkFor(const BodyDefinition& body, NetKind net,
                                const std::vector<int>& hidden) {
    NetRow row = net == NetKind::Lab ? kLabNetRow : kBenchNetRow;
    row.buildsOffspring = false;
    if (!hidden.empty()) row.hidden = hidden;
    return networkFor(row, body);
}

std::vector<int> parseHiddenSizes(const std::string& text) {
    std::vector<int> sizes;
    std::stringstream stream(text);
    std::string item;
    while (std::getline(stream, item, ',')) {
        // std::stoi stops at the first character it cannot use, so `used` exposes leftovers: "16x"
        // gives 16 with 2 of 3 characters used, and is refused.
        std::size_t used = 0;
        int size = 0;
        try {
            size = std::stoi(item, &used);
        } catch (const std::exception&) {
            // An item without a number and one too large for an int both end here; 0 sends them to
            // the refusal below.
            used = 0;
        }
        if (used == 0 || used != item.size() || size < 1 || size > kMaxLayerSize) {
            throw std::invalid_argument("--hidden: '" + item + "' is not a layer size from 1 to " +
                                        std::to_string(kMaxLayerSize));
        }
        sizes.push_back(size);
    }
    // std::getline yields no item after a final comma, so "16," would pass as 16 without the look
    // at the last character. An empty text has no sizes, which ends the test before back() is
    // reached.
    if (sizes.empty() || text.back() == ',' || static_cast<int>(sizes.size()) > kMaxHiddenLayers) {
        throw std::invalid_argument("--hidden: expected 1 to " + std::to_string(kMaxHiddenLayers) +
                                    " layer sizes separated by commas, got '" + text + "'");
    }
    return sizes;
}

WorldSettings episodeWorld(const BodyDefinition& body) {
    WorldSettings world = withBodyPhysics(WorldSettings{}, body);
    world.autoDisable = false;
    return world;
}

}  // namespace gaitlab

/*
 * Answers small questions about a body definition and makes altered copies of one. The three
 * queries scan the definition's own lists, with no cache to keep in step when a list changes. The
 * three `with` functions take their subject by value, change that copy and return it, so a caller
 * who passes a copy keeps the original even when one throws.
 */
#include "humanoid/body_definition.h"

#include <stdexcept>

namespace gaitlab {

bool BodyDefinition::sensesCommands() const {
    for (const SenseDefinition& sense : senses) {
        if (sense.kind == SenseKind::Command) return true;
    }
    return false;
}

int BodyDefinition::inputCount() const {
    int count = 0;
    // The network's input width: a Clock and a Bias together give 2 + 1 = 3.
    for (const SenseDefinition& sense : senses) count += valueCount(sense.kind);
    return count;
}

int BodyDefinition::segmentIndex(const std::string& segmentName) const {
    for (std::size_t i = 0; i < segments.size(); ++i) {
        if (segments[i].name == segmentName) return static_cast<int>(i);
    }
    return -1;
}

WorldSettings withBodyPhysics(WorldSettings world, const BodyDefinition& body) {
    const WorldSettings& b = body.world;
    // Fields not listed here keep the caller's values, so a new physics field has to be added by
    // hand.
    world.gravity = b.gravity;
    world.erp = b.erp;
    world.cfm = b.cfm;
    world.solver = b.solver;
    world.iterations = b.iterations;
    world.autoDisable = b.autoDisable;
    world.contact = b.contact;
    world.selfContacts = b.selfContacts;
    return world;
}

BodyDefinition withControl(BodyDefinition body, ControlMode control) {
    for (ChannelDefinition& channel : body.channels) {
        const JointDefinition& joint = body.joints[channel.joint];
        if (control == ControlMode::Target && !joint.axes[channel.axis].target) {
            throw std::invalid_argument("body '" + body.name + "' cannot track targets: joint '" +
                                        joint.name + "' axis " + std::to_string(channel.axis) +
                                        " has no target settings");
        }
        // Setting `control` is enough, since the channel already carries the axis's gain, fudge
        // and range.
        channel.control = control;
    }
    return body;
}

BodyDefinition withSenseSet(BodyDefinition body, const std::string& set) {
    const auto found = body.senseSets.find(set);
    if (found == body.senseSets.end()) {
        std::string known;
        for (const auto& entry : body.senseSets) known += (known.empty() ? "" : ", ") + entry.first;
        throw std::invalid_argument(
            "body '" + body.name + "' has no sense set '" + set + "'" +
            (known.empty() ? std::string(" (it has none)") : " (it has " + known + ")"));
    }
    body.senses = found->second;
    body.senseSet = set;
    return body;
}

}  // namespace gaitlab

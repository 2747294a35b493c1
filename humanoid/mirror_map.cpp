#include "humanoid/mirror_map.h"

#include <map>
#include <tuple>
#include <utility>

namespace gaitlab {

namespace {

// The sense that reads in the mirror image what `s` reads, and the signs of
// its values there. Lengths and speeds across the plane (x) change sign;
// those along it do not.
struct Image {
    SenseDefinition sense;
    float sign[2] = {1, 1};
};

Image imageOf(const SenseDefinition& s, const MirrorDefinition& m) {
    Image image{s};
    SenseDefinition& t = image.sense;
    if (s.segment >= 0) t.segment = m.segmentPartner[s.segment];
    if (s.other >= 0) t.other = m.segmentPartner[s.other];
    switch (s.kind) {
        case SenseKind::Tilt:
        case SenseKind::TiltRate:
        case SenseKind::Velocity:
        case SenseKind::CentreOfMassVelocity:
        case SenseKind::StanceOffset:
            // Each gives its forward value, then its sideways one (a lean
            // or a turn about z is sideways as well).
            image.sign[1] = -1;
            break;
        case SenseKind::Command:
            // A turn to the left is one to the right in the mirror, and so
            // is a heading off to the left.
            image.sign[s.reads == CommandReading::SpeedAndTurn ? 1 : 0] = -1;
            break;
        case SenseKind::JointAngle:
            t.joint = m.jointPartner[s.joint];
            image.sign[0] = m.axisSign[s.joint][s.axis];
            break;
        default:
            break;
    }
    return image;
}

// What makes two senses the same sense: every field it reads by.
auto identity(const SenseDefinition& s) {
    return std::tuple(s.kind, s.segment, s.other, s.joint, s.axis, s.scale, s.steps, s.reads);
}
using SenseIdentity = decltype(identity(SenseDefinition{}));

std::string describe(const BodyDefinition& body, const SenseDefinition& s) {
    std::string text = std::string(kSenseKindNames.name(s.kind));
    if (s.segment >= 0) text += " of '" + body.segments[s.segment].name + "'";
    if (s.other >= 0) text += " over '" + body.segments[s.other].name + "'";
    if (s.joint >= 0) {
        text += " of '" + body.joints[s.joint].name + "' axis " + std::to_string(s.axis);
    }
    return text;
}

void mapSenses(const BodyDefinition& body, const MirrorDefinition& m,
               const std::vector<SenseDefinition>& senses, MirrorMap* map) {
    std::vector<int> first;  // each sense's first value
    int values = 0;
    // Each sense's first place in the list, found by what it is: a body of a
    // thousand senses is mapped in a thousand look-ups, not a million
    // comparisons.
    std::map<SenseIdentity, std::size_t> place;
    for (std::size_t i = 0; i < senses.size(); ++i) {
        first.push_back(values);
        values += valueCount(senses[i].kind);
        place.emplace(identity(senses[i]), i);
    }
    for (std::size_t i = 0; i < senses.size(); ++i) {
        const Image image = imageOf(senses[i], m);
        const auto found = place.find(identity(image.sense));
        if (found == place.end()) {
            throw MirrorMismatch(
                MirrorMismatch::In::Senses, i,
                "its mirror image (" + describe(body, image.sense) + ") is not among the senses");
        }
        if (!map) continue;
        const std::size_t j = found->second;
        for (int k = 0; k < valueCount(senses[i].kind); ++k) {
            map->inputFrom.push_back(first[j] + k);
            map->inputSign.push_back(image.sign[k]);
        }
    }
}

}  // namespace

MirrorMap mirrorMap(const BodyDefinition& body, const MirrorDefinition& m) {
    MirrorMap map;
    mapSenses(body, m, body.senses, &map);
    // The channel on each driven axis, by joint and axis.
    std::map<std::pair<int, int>, std::size_t> driving;
    for (std::size_t i = 0; i < body.channels.size(); ++i) {
        driving.emplace(std::pair(body.channels[i].joint, body.channels[i].axis), i);
    }
    for (std::size_t i = 0; i < body.channels.size(); ++i) {
        const ChannelDefinition& c = body.channels[i];
        const int partnerJoint = m.jointPartner[c.joint];
        const auto found = driving.find(std::pair(partnerJoint, c.axis));
        const std::string axis =
            "joint '" + body.joints[partnerJoint].name + "' axis " + std::to_string(c.axis);
        if (found == driving.end()) {
            throw MirrorMismatch(MirrorMismatch::In::Channels, i,
                                 "its mirror image (" + axis + ") is driven by no channel");
        }
        // The image's output is the sign times this one's, so the two must
        // turn an output into a torque or an angle alike, one reversed when
        // the sign is.
        const std::size_t j = found->second;
        const ChannelDefinition& p = body.channels[j];
        const float sign = m.axisSign[c.joint][c.axis];
        const std::array<double, 2> range =
            sign > 0 ? c.range : std::array<double, 2>{-c.range[1], -c.range[0]};
        if (p.control != c.control || p.torque != c.torque || p.gain != c.gain ||
            p.fudge != c.fudge || p.range != range) {
            throw MirrorMismatch(MirrorMismatch::In::Channels, i,
                                 "its mirror image (" + axis +
                                     ") is driven otherwise (control, torque, gain, fudge or a "
                                     "range that is not this one's mirror image)");
        }
        map.outputFrom.push_back(static_cast<int>(j));
        map.outputSign.push_back(sign);
    }
    return map;
}

void checkMirroredSenses(const BodyDefinition& body, const MirrorDefinition& mirror,
                         const std::vector<SenseDefinition>& senses) {
    mapSenses(body, mirror, senses, nullptr);
}

}  // namespace gaitlab

#include "humanoid/mirror_map.h"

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
        case SenseKind::JointAngle:
            t.joint = m.jointPartner[s.joint];
            image.sign[0] = m.axisSign[s.joint][s.axis];
            break;
        default:
            break;
    }
    return image;
}

bool same(const SenseDefinition& a, const SenseDefinition& b) {
    return a.kind == b.kind && a.segment == b.segment && a.other == b.other && a.joint == b.joint &&
           a.axis == b.axis && a.scale == b.scale && a.steps == b.steps;
}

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
    for (const SenseDefinition& s : senses) {
        first.push_back(values);
        values += valueCount(s.kind);
    }
    for (std::size_t i = 0; i < senses.size(); ++i) {
        const Image image = imageOf(senses[i], m);
        std::size_t j = 0;
        while (j < senses.size() && !same(senses[j], image.sense)) ++j;
        if (j == senses.size()) {
            throw MirrorMismatch(
                MirrorMismatch::In::Senses, i,
                "its mirror image (" + describe(body, image.sense) + ") is not among the senses");
        }
        if (!map) continue;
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
    for (std::size_t i = 0; i < body.channels.size(); ++i) {
        const ChannelDefinition& c = body.channels[i];
        const int partnerJoint = m.jointPartner[c.joint];
        std::size_t j = 0;
        while (j < body.channels.size() &&
               !(body.channels[j].joint == partnerJoint && body.channels[j].axis == c.axis)) {
            ++j;
        }
        const std::string axis =
            "joint '" + body.joints[partnerJoint].name + "' axis " + std::to_string(c.axis);
        if (j == body.channels.size()) {
            throw MirrorMismatch(MirrorMismatch::In::Channels, i,
                                 "its mirror image (" + axis + ") is driven by no channel");
        }
        // The image's output is the sign times this one's, so the two must
        // turn an output into a torque or an angle alike, one reversed when
        // the sign is.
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

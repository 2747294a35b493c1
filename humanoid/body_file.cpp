#include "humanoid/body_file.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <utility>

#include "humanoid/mirror_map.h"
#include "io/checksum.h"
#include "io/json_field.h"

namespace gaitlab {

namespace {

using nlohmann::json;

// A body's hash has always been taken from a tenth of FNV's offset basis
// (the basis a digit short), and run.json records every run's: kept, so that
// the hashes recorded still name their bodies.
constexpr std::uint64_t kBodyHashBasis = 1469598103934665603ULL;

constexpr double kAxisTolerance = 1e-6;
constexpr double kMirrorTolerance = 1e-6;
// A sole this close to the ground in the built pose stands on it.
constexpr double kGroundTolerance = 1e-3;

double dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

std::array<double, 3> unit(const std::array<double, 3>& a) {
    const double n = std::sqrt(dot(a, a));
    return {a[0] / n, a[1] / n, a[2] / n};
}

std::array<double, 3> cross(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// How far a segment reaches below its centre in the built pose.
double reachBelow(const SegmentDefinition& s) {
    if (s.shape == SegmentShape::Sphere) return s.size[0];
    const auto& q = s.orientation;
    // Row 1 of the rotation: how far each local axis reaches in y.
    const double r[3] = {2 * (q[1] * q[2] + q[0] * q[3]), 1 - 2 * (q[1] * q[1] + q[3] * q[3]),
                         2 * (q[2] * q[3] - q[0] * q[1])};
    double reach = 0;
    for (int k = 0; k < 3; ++k) reach += std::fabs(r[k]) * s.size[k] / 2.0;
    return reach;
}

// A point given in a segment's half sizes, from its centre in the figure's
// frame: the product in double of each coordinate and the single-precision
// half size, as the figures built before bodies were files added it.
std::array<double, 3> anchorOffset(const SegmentDefinition& s, const std::array<double, 3>& at) {
    std::array<double, 3> offset{};
    for (int k = 0; k < 3; ++k) {
        offset[k] = at[k] * (s.shape == SegmentShape::Sphere ? s.size[0] : s.size[k] / 2.0);
    }
    if (!s.turned) return offset;
    const auto& q = s.orientation;
    // The rotation matrix of a unit quaternion, row by row.
    const double r[3][3] = {{1 - 2 * (q[2] * q[2] + q[3] * q[3]), 2 * (q[1] * q[2] - q[0] * q[3]),
                             2 * (q[1] * q[3] + q[0] * q[2])},
                            {2 * (q[1] * q[2] + q[0] * q[3]), 1 - 2 * (q[1] * q[1] + q[3] * q[3]),
                             2 * (q[2] * q[3] - q[0] * q[1])},
                            {2 * (q[1] * q[3] - q[0] * q[2]), 2 * (q[2] * q[3] + q[0] * q[1]),
                             1 - 2 * (q[1] * q[1] + q[2] * q[2])}};
    std::array<double, 3> turned{};
    for (int i = 0; i < 3; ++i) {
        turned[i] = r[i][0] * offset[0] + r[i][1] * offset[1] + r[i][2] * offset[2];
    }
    return turned;
}

class Reader {
  public:
    explicit Reader(const std::string& file)
        : faults{file + ": ", [](const std::string& line) { throw BodyFileError(line); }} {}

    BodyDefinition read(const json& document) {
        const JsonField root(document, "", faults);
        root.only({"name", "world", "ground", "segments", "joints", "channels", "senses",
                   "senseSets", "torso", "feet", "limits", "skating", "mirror", "evolution"});
        body.name = root.at("name").text();
        if (body.name.empty()) root.at("name").fail("must not be empty");
        readWorld(root.at("world"));
        readSegments(root.at("segments"));
        readJoints(root.at("joints"));
        checkTree(root);
        readChannels(root.at("channels"));
        const JsonField torso = root.at("torso");
        body.torso = segmentNamed(torso);
        const JsonField feet = root.at("feet");
        for (std::size_t i = 0; i < feet.size(); ++i) {
            const int foot = segmentNamed(feet.at(i));
            if (body.segments[foot].shape != SegmentShape::Box) {
                feet.at(i).fail("a foot must be a box: its sole is the face at its local -y");
            }
            if (std::count(body.feet.begin(), body.feet.end(), foot)) {
                feet.at(i).fail("'" + body.segments[foot].name + "' is listed twice");
            }
            body.feet.push_back(foot);
        }
        readGround(root.at("ground"));
        if (root.has("senseSets")) {
            const JsonField sets = root.at("senseSets");
            if (!sets.json().is_object()) sets.fail("expected an object of named sense lists");
            for (const auto& item : sets.json().items()) {
                body.senseSets[item.key()] = readSenses(sets.at(item.key().c_str()));
            }
        }
        const JsonField senses = root.at("senses");
        if (senses.json().is_string()) {
            body.senseSet = senses.text();
            const auto found = body.senseSets.find(body.senseSet);
            if (found == body.senseSets.end()) {
                senses.fail("no sense set '" + body.senseSet + "' in senseSets");
            }
            body.senses = found->second;
        } else {
            body.senses = readSenses(senses);
        }
        if (root.has("skating")) body.skating = root.at("skating").choice(kSkatingNames);
        const JsonField limits = root.at("limits");
        limits.only({"anchorDrift", "speed"});
        body.limits.anchorDrift = limits.at("anchorDrift").positive();
        body.limits.speed = limits.at("speed").positive();
        if (root.has("mirror")) readMirror(root);
        if (root.has("evolution")) {
            const JsonField evolution = root.at("evolution");
            if (!evolution.json().is_object()) evolution.fail("expected an object");
            body.evolution = evolution.json().dump();
        }
        body.canonical = document.dump();
        return body;
    }

  private:
    void readWorld(const JsonField& w) {
        w.only({"gravity", "erp", "cfm", "solver", "iterations", "autoDisable", "contact",
                "selfContacts"});
        WorldSettings& world = body.world;
        world.gravity = w.at("gravity").single();
        world.erp = w.at("erp").single();
        if (world.erp < 0 || world.erp > 1) w.at("erp").fail("must be from 0 to 1");
        world.cfm = w.at("cfm").single();
        if (world.cfm < 0) w.at("cfm").fail("must not be negative");
        world.solver = w.at("solver").choice(kSolverNames);
        world.iterations = w.at("iterations").integer(1, 10000);
        world.autoDisable = w.at("autoDisable").truth();
        world.selfContacts = w.at("selfContacts").truth();
        const JsonField c = w.at("contact");
        c.only({"friction", "bounce", "bounceVelocity", "frictionFromLoad"});
        const JsonField friction = c.at("friction");
        if (friction.json().is_string()) {
            if (friction.text() != "infinite") friction.fail("expected a number or \"infinite\"");
            world.contact.friction = std::numeric_limits<double>::infinity();
        } else {
            world.contact.friction = friction.single();
            if (world.contact.friction < 0) friction.fail("must not be negative");
        }
        world.contact.bounce = c.at("bounce").single();
        if (world.contact.bounce < 0 || world.contact.bounce > 1) {
            c.at("bounce").fail("must be from 0 to 1");
        }
        world.contact.bounceVelocity = c.at("bounceVelocity").single();
        if (world.contact.bounceVelocity < 0) c.at("bounceVelocity").fail("must not be negative");
        world.contact.frictionFromLoad = c.at("frictionFromLoad").truth();
    }

    void readSegments(const JsonField& list) {
        const std::size_t n = list.size(1);
        for (std::size_t i = 0; i < n; ++i) {
            const JsonField s = list.at(i);
            s.only({"name", "shape", "size", "radius", "centre", "orientation", "mass", "colour"});
            SegmentDefinition seg;
            seg.name = s.at("name").text();
            if (seg.name.empty()) s.at("name").fail("must not be empty");
            if (segmentIndex(seg.name) >= 0)
                s.at("name").fail("'" + seg.name + "' names two segments");
            seg.shape = s.at("shape").choice(kSegmentShapeNames);
            if (seg.shape == SegmentShape::Box) {
                if (s.has("radius")) s.at("radius").fail("a box has a size, not a radius");
                const JsonField size = s.at("size");
                seg.size = size.singles<3>();
                for (std::size_t k = 0; k < 3; ++k) {
                    if (!(seg.size[k] > 0)) size.at(k).fail("must be greater than 0");
                }
            } else {
                if (s.has("size")) s.at("size").fail("a sphere has a radius, not a size");
                const JsonField radius = s.at("radius");
                const float r = radius.single();
                if (!(r > 0)) radius.fail("must be greater than 0");
                seg.size = {r, r, r};
            }
            seg.centre = s.at("centre").singles<3>();
            if (s.has("orientation")) {
                const JsonField o = s.at("orientation");
                auto q = o.numbers<4>();
                const double n2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
                if (!(n2 > 1e-12)) o.fail("a quaternion of zero length");
                const double norm = std::sqrt(n2);
                for (double& x : q) x /= norm;
                seg.orientation = q;
                seg.turned = q != std::array<double, 4>{1, 0, 0, 0};
            }
            readMass(s.at("mass"), seg);
            const JsonField colour = s.at("colour");
            seg.colour = colour.singles<4>();
            for (std::size_t k = 0; k < 4; ++k) {
                if (seg.colour[k] < 0 || seg.colour[k] > 1)
                    colour.at(k).fail("must be from 0 to 1");
            }
            body.segments.push_back(seg);
        }
    }

    static void readMass(const JsonField& m, SegmentDefinition& seg) {
        if (m.json().is_string()) {
            if (m.text() != "unit") m.fail("expected \"unit\", {\"density\": D} or {\"total\": M}");
            seg.massRule = MassRule::Unit;
            return;
        }
        if (!m.json().is_object() || m.json().size() != 1) {
            m.fail("expected \"unit\", {\"density\": D} or {\"total\": M}");
        }
        m.only({"density", "total"});
        if (m.has("density")) {
            seg.massRule = MassRule::Density;
            seg.mass = m.at("density").positive();
        } else {
            seg.massRule = MassRule::Total;
            seg.mass = m.at("total").positive();
        }
    }

    int segmentNamed(const JsonField& n) const {
        const std::string name = n.text();
        const int i = segmentIndex(name);
        if (i < 0) n.fail("no segment '" + name + "'");
        return i;
    }

    int segmentIndex(const std::string& name) const {
        for (std::size_t i = 0; i < body.segments.size(); ++i) {
            if (body.segments[i].name == name) return static_cast<int>(i);
        }
        return -1;
    }

    int jointNamed(const JsonField& n) const {
        const std::string name = n.text();
        for (std::size_t i = 0; i < body.joints.size(); ++i) {
            if (body.joints[i].name == name) return static_cast<int>(i);
        }
        n.fail("no joint '" + name + "'");
    }

    void readJoints(const JsonField& list) {
        const std::size_t n = list.size();
        for (std::size_t i = 0; i < n; ++i) {
            const JsonField j = list.at(i);
            JointDefinition joint;
            joint.kind = j.at("kind").choice(kJointKindNames);
            if (joint.kind == JointKind::Fixed) {
                j.only({"name", "kind", "parent", "child"});
            } else {
                j.only({"name", "kind", "parent", "child", "anchor", "axes"});
            }
            joint.name = j.at("name").text();
            if (joint.name.empty()) j.at("name").fail("must not be empty");
            for (const JointDefinition& other : body.joints) {
                if (other.name == joint.name)
                    j.at("name").fail("'" + joint.name + "' names two joints");
            }
            joint.parent = segmentNamed(j.at("parent"));
            joint.child = segmentNamed(j.at("child"));
            if (joint.parent == joint.child) j.at("child").fail("a joint's child is its parent");
            if (joint.kind == JointKind::Fixed) {
                joint.anchorSegment = joint.parent;
                body.joints.push_back(joint);
                continue;
            }
            const JsonField anchor = j.at("anchor");
            anchor.only({"on", "at"});
            joint.anchorSegment = segmentNamed(anchor.at("on"));
            if (joint.anchorSegment != joint.parent && joint.anchorSegment != joint.child) {
                anchor.at("on").fail("the anchor must lie on the joint's parent or child");
            }
            joint.anchorAt = anchor.at("at").numbers<3>();
            joint.anchorOffset = anchorOffset(body.segments[joint.anchorSegment], joint.anchorAt);
            readAxes(j.at("axes"), joint);
            body.joints.push_back(joint);
        }
    }

    void readAxes(const JsonField& list, JointDefinition& joint) {
        const std::size_t wanted = joint.kind == JointKind::Hinge       ? 1
                                   : joint.kind == JointKind::Universal ? 2
                                                                        : 3;
        if (list.size() != wanted) {
            list.fail("a " +
                      std::string(joint.kind == JointKind::Hinge       ? "hinge"
                                  : joint.kind == JointKind::Universal ? "universal joint"
                                                                       : "ball joint") +
                      " has " + std::to_string(wanted) + " ax" + (wanted == 1 ? "is" : "es"));
        }
        for (std::size_t k = 0; k < wanted; ++k) {
            const JsonField a = list.at(k);
            a.only({"axis", "stops", "torque", "target", "hold"});
            AxisDefinition axis;
            const JsonField direction = a.at("axis");
            axis.direction = direction.numbers<3>();
            if (!(dot(axis.direction, axis.direction) > 1e-12))
                direction.fail("an axis of zero length");
            if (a.has("stops")) {
                const JsonField stops = a.at("stops");
                const std::array<float, 2> s = stops.singles<2>();
                if (s[0] > s[1]) stops.fail("the low stop is above the high one");
                // ODE measures hinge and universal angles within -pi..pi.
                if (s[0] < -M_PI || s[1] > M_PI) stops.fail("stops must lie within -pi..pi");
                axis.stops = s;
            }
            if (a.has("torque")) axis.torque = a.at("torque").positive();
            if (a.has("target")) {
                const JsonField t = a.at("target");
                t.only({"gain", "fudge", "range"});
                AxisDefinition::Target target;
                target.gain = t.at("gain").positive();
                if (t.has("fudge")) {
                    target.fudge = t.at("fudge").number();
                    if (target.fudge < 0 || target.fudge > 1)
                        t.at("fudge").fail("must be from 0 to 1");
                }
                if (t.has("range")) {
                    const JsonField range = t.at("range");
                    target.range = range.numbers<2>();
                    if (target.range[0] > target.range[1]) {
                        range.fail("the low end is above the high one");
                    }
                } else if (axis.stops) {
                    target.range = {(*axis.stops)[0], (*axis.stops)[1]};
                } else {
                    t.fail("an axis without stops needs a range for its targets");
                }
                axis.target = target;
            }
            if (a.has("hold")) {
                const JsonField h = a.at("hold");
                h.only({"gain", "torque"});
                axis.hold =
                    AxisDefinition::Hold{h.at("gain").positive(), h.at("torque").positive()};
                body.held.push_back({static_cast<int>(body.joints.size()), static_cast<int>(k),
                                     joint.kind, axis.hold->gain});
            }
            joint.axes.push_back(axis);
        }
        const auto d = [&joint](int k) { return unit(joint.axes[k].direction); };
        if (joint.kind == JointKind::Universal && std::fabs(dot(d(0), d(1))) > kAxisTolerance) {
            list.at(1).at("axis").fail("a universal joint's axes must be perpendicular");
        }
        if (joint.kind == JointKind::Ball) {
            if (std::fabs(dot(d(0), d(2))) > kAxisTolerance) {
                list.at(2).at("axis").fail(
                    "a ball joint's first and last axes must be perpendicular");
            }
            // The engine's Euler angles turn about the last axis crossed with the first.
            if (dot(unit(cross(d(2), d(0))), d(1)) < 1 - kAxisTolerance) {
                list.at(1).at("axis").fail(
                    "a ball joint's middle axis must be its last axis crossed with its first");
            }
            const auto& middle = joint.axes[1].stops;
            if (!middle || (*middle)[0] <= -M_PI / 2 || (*middle)[1] >= M_PI / 2) {
                list.at(1).fail("a ball joint's middle axis needs stops inside -pi/2..pi/2");
            }
        }
    }

    // Every segment but one (the root) is the child of exactly one joint,
    // and following parents from any segment reaches the root.
    void checkTree(const JsonField& root) const {
        const JsonField joints = root.at("joints");
        const int n = static_cast<int>(body.segments.size());
        std::vector<int> parentJoint(n, -1);
        for (std::size_t i = 0; i < body.joints.size(); ++i) {
            const int child = body.joints[i].child;
            if (parentJoint[child] >= 0) {
                joints.at(i).at("child").fail("'" + body.segments[child].name +
                                              "' is already the child of joints[" +
                                              std::to_string(parentJoint[child]) + "]");
            }
            parentJoint[child] = static_cast<int>(i);
        }
        int roots = 0;
        for (int s = 0; s < n; ++s) roots += parentJoint[s] < 0;
        for (int s = 0; s < n; ++s) {
            int at = s;
            for (int hops = 0; parentJoint[at] >= 0; ++hops) {
                if (hops > n) {
                    joints.at(parentJoint[s])
                        .fail("the joints make a loop through '" + body.segments[s].name + "'");
                }
                at = body.joints[parentJoint[at]].parent;
            }
        }
        if (roots > 1) {
            for (int s = 0; s < n; ++s) {
                const bool joined = std::any_of(
                    body.joints.begin(), body.joints.end(),
                    [s](const JointDefinition& j) { return j.parent == s || j.child == s; });
                if (!joined) root.at("segments").at(s).fail("joined to no other segment");
            }
            root.at("joints").fail("the segments fall apart into " + std::to_string(roots) +
                                   " figures; joints must join them all into one");
        }
    }

    void readChannels(const JsonField& list) {
        const std::size_t n = list.size(1);
        std::set<std::pair<int, int>> driven;
        for (std::size_t i = 0; i < n; ++i) {
            const JsonField c = list.at(i);
            c.only({"joint", "axis", "control"});
            ChannelDefinition channel;
            channel.joint = jointNamed(c.at("joint"));
            const JointDefinition& joint = body.joints[channel.joint];
            const int axes = static_cast<int>(joint.axes.size());
            if (axes == 0) {
                c.at("joint").fail("joint '" + joint.name + "' is fixed: it has no axis");
            }
            if (c.has("axis")) {
                const JsonField axis = c.at("axis");
                if (!axis.json().is_number_integer() || axis.json().get<long long>() < 0 ||
                    axis.json().get<long long>() >= axes) {
                    axis.fail("joint '" + joint.name + "' has axes 0.." + std::to_string(axes - 1));
                }
                channel.axis = axis.json().get<int>();
            }
            channel.control = c.at("control").choice(kControlNames);
            const AxisDefinition& axis = joint.axes[channel.axis];
            const std::string where =
                "joint '" + joint.name + "' axis " + std::to_string(channel.axis);
            if (!(axis.torque > 0)) c.fail(where + " has no torque to drive it with");
            if (channel.control == ControlMode::Target && !axis.target) {
                c.at("control").fail(where + " has no target settings");
            }
            if (axis.hold) c.fail(where + " is held, and cannot be driven too");
            if (!driven.insert({channel.joint, channel.axis}).second) {
                c.fail(where + " is driven by two channels");
            }
            channel.kind = joint.kind;
            channel.torque = axis.torque;
            if (axis.target) {
                channel.gain = axis.target->gain;
                channel.fudge = axis.target->fudge;
                channel.range = axis.target->range;
            }
            body.channels.push_back(channel);
        }
    }

    std::vector<SenseDefinition> readSenses(const JsonField& list) const {
        std::vector<SenseDefinition> senses;
        const std::size_t n = list.size(1);
        for (std::size_t i = 0; i < n; ++i) {
            const JsonField s = list.at(i);
            SenseDefinition sense;
            sense.kind = s.at("kind").choice(kSenseKindNames);
            switch (sense.kind) {
                case SenseKind::Clock:
                    s.only({"kind", "steps"});
                    sense.steps = s.at("steps").integer(1, 1000000);
                    break;
                case SenseKind::Tilt:
                case SenseKind::FootContact:
                    s.only({"kind", "segment"});
                    sense.segment = segmentNamed(s.at("segment"));
                    break;
                case SenseKind::TiltRate:
                case SenseKind::Velocity:
                    s.only({"kind", "segment", "scale"});
                    sense.segment = segmentNamed(s.at("segment"));
                    sense.scale = s.at("scale").positive();
                    break;
                case SenseKind::CentreOfMassVelocity:
                    s.only({"kind", "scale"});
                    sense.scale = s.at("scale").positive();
                    break;
                case SenseKind::Bias:
                    s.only({"kind"});
                    break;
                case SenseKind::StanceOffset:
                    s.only({"kind", "scale"});
                    sense.scale = s.at("scale").positive();
                    if (body.feet.empty()) s.fail("a stance offset needs feet");
                    break;
                case SenseKind::Height:
                    s.only({"kind", "segment", "over", "scale"});
                    sense.segment = segmentNamed(s.at("segment"));
                    sense.other = segmentNamed(s.at("over"));
                    sense.scale = s.at("scale").positive();
                    break;
                case SenseKind::SoleHeightDifference:
                    s.only({"kind", "segment", "over"});
                    sense.segment = segmentNamed(s.at("segment"));
                    sense.other = segmentNamed(s.at("over"));
                    break;
                case SenseKind::JointAngle: {
                    s.only({"kind", "joint", "axis"});
                    sense.joint = jointNamed(s.at("joint"));
                    const int axes = static_cast<int>(body.joints[sense.joint].axes.size());
                    if (axes == 0) {
                        s.at("joint").fail("joint '" + body.joints[sense.joint].name +
                                           "' is fixed: it has no angle");
                    }
                    if (s.has("axis")) sense.axis = s.at("axis").integer(0, axes - 1);
                    break;
                }
            }
            senses.push_back(sense);
        }
        return senses;
    }

    // The mirror's pairs, then whether everything it drives and reads has
    // its mirror image.
    void readMirror(const JsonField& root) {
        const JsonField m = root.at("mirror");
        m.only({"steps", "pairs", "landing"});
        MirrorDefinition mirror;
        mirror.steps = m.at("steps").integer(1, 1000000);
        if (m.has("landing")) {
            const JsonField landing = m.at("landing");
            if (body.feet.empty()) landing.fail("a half that ends at a landing needs feet");
            mirror.landingAfter = landing.integer(1, mirror.steps);
        }
        const int segments = static_cast<int>(body.segments.size());
        const int joints = static_cast<int>(body.joints.size());
        mirror.segmentPartner.assign(segments, -1);
        mirror.jointPartner.assign(joints, -1);
        const JsonField pairs = m.at("pairs");
        for (std::size_t i = 0; i < pairs.size(); ++i) {
            const JsonField pair = pairs.at(i);
            if (!pair.json().is_array() || pair.json().size() != 2) {
                pair.fail("expected two names: a segment and its mirror image, or two joints");
            }
            const std::string a = pair.at(std::size_t{0}).text(),
                              b = pair.at(std::size_t{1}).text();
            const int sa = segmentIndex(a), sb = segmentIndex(b);
            const int ja = jointIndex(a), jb = jointIndex(b);
            std::vector<int>* partner = nullptr;
            int x = -1, y = -1;
            if (sa >= 0 && sb >= 0) {
                partner = &mirror.segmentPartner, x = sa, y = sb;
            } else if (ja >= 0 && jb >= 0) {
                partner = &mirror.jointPartner, x = ja, y = jb;
            } else {
                pair.fail("expected two segments or two joints");
            }
            if (x == y) pair.fail("'" + a + "' cannot be its own pair: leave it out");
            if ((*partner)[x] >= 0) pair.at(std::size_t{0}).fail("'" + a + "' is paired twice");
            if ((*partner)[y] >= 0) pair.at(std::size_t{1}).fail("'" + b + "' is paired twice");
            (*partner)[x] = y;
            (*partner)[y] = x;
        }
        for (int s = 0; s < segments; ++s) {
            if (mirror.segmentPartner[s] < 0) mirror.segmentPartner[s] = s;
            checkSegmentImage(root.at("segments").at(static_cast<std::size_t>(s)), s,
                              mirror.segmentPartner[s]);
        }
        for (int j = 0; j < joints; ++j) {
            if (mirror.jointPartner[j] < 0) mirror.jointPartner[j] = j;
            mirror.axisSign.push_back(
                jointImage(root.at("joints").at(static_cast<std::size_t>(j)), j, mirror));
        }
        try {
            mirrorMap(body, mirror);
        } catch (const MirrorMismatch& mismatch) {
            const bool senses = mismatch.in == MirrorMismatch::In::Senses;
            const JsonField list = !senses ? root.at("channels")
                                   : !body.senseSet.empty()
                                       ? root.at("senseSets").at(body.senseSet.c_str())
                                       : root.at("senses");
            list.at(mismatch.index).fail(mismatch.what());
        }
        for (const auto& [name, senses] : body.senseSets) {
            try {
                checkMirroredSenses(body, mirror, senses);
            } catch (const MirrorMismatch& mismatch) {
                root.at("senseSets").at(name.c_str()).at(mismatch.index).fail(mismatch.what());
            }
        }
        body.mirror = std::move(mirror);
    }

    // A segment and its image are alike and lie mirrored across x = 0; a
    // segment that is its own image lies on the plane.
    void checkSegmentImage(const JsonField& n, int s, int image) const {
        const SegmentDefinition& a = body.segments[s];
        const SegmentDefinition& b = body.segments[image];
        const auto near = [](double x, double y) { return std::fabs(x - y) <= kMirrorTolerance; };
        if (!near(a.centre[0], -b.centre[0]) || !near(a.centre[1], b.centre[1]) ||
            !near(a.centre[2], b.centre[2])) {
            n.at("centre").fail(
                image == s ? std::string("off the mirror plane x = 0, and paired with nothing")
                           : "not the mirror image of '" + b.name + "''s");
        }
        if (a.shape != b.shape || a.size != b.size || a.massRule != b.massRule ||
            a.mass != b.mass || a.turned || b.turned) {
            n.fail("its mirror image '" + b.name +
                   "' differs in shape, size or mass (or either is turned)");
        }
    }

    // A joint's image joins the images of its segments, and each of its axes
    // reflected is the image's axis, or that axis reversed: the signs.
    std::vector<float> jointImage(const JsonField& n, int j, const MirrorDefinition& m) const {
        const JointDefinition& a = body.joints[j];
        const JointDefinition& b = body.joints[m.jointPartner[j]];
        if (m.segmentPartner[a.parent] != b.parent || m.segmentPartner[a.child] != b.child ||
            a.kind != b.kind) {
            n.fail(m.jointPartner[j] == j
                       ? "joins segments with mirror images, so it needs a joint paired with it"
                       : "its mirror image '" + b.name +
                             "' is not the same kind of joint between the images of its segments");
        }
        std::vector<float> signs;
        for (std::size_t k = 0; k < a.axes.size(); ++k) {
            const auto u = unit(a.axes[k].direction);
            const auto v = unit(b.axes[k].direction);
            // An axis is a turn, so its reflection across x = 0 keeps x and
            // reverses y and z.
            const double along = u[0] * v[0] - u[1] * v[1] - u[2] * v[2];
            if (std::fabs(std::fabs(along) - 1) > kMirrorTolerance) {
                n.at("axes").at(k).at("axis").fail("its mirror image is not joint '" + b.name +
                                                   "' axis " + std::to_string(k) +
                                                   ", either way round");
            }
            signs.push_back(along > 0 ? 1.0f : -1.0f);
        }
        return signs;
    }

    int jointIndex(const std::string& name) const {
        for (std::size_t i = 0; i < body.joints.size(); ++i) {
            if (body.joints[i].name == name) return static_cast<int>(i);
        }
        return -1;
    }

    void readGround(const JsonField& g) {
        body.ground = g.single();
        double lowest = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < body.segments.size(); ++i) {
            const SegmentDefinition& s = body.segments[i];
            const double bottom = s.centre[1] - reachBelow(s);
            if (bottom < body.ground - kGroundTolerance) {
                g.fail("segment '" + s.name + "' reaches below the ground in the built pose");
            }
            if (std::count(body.feet.begin(), body.feet.end(), static_cast<int>(i))) {
                lowest = std::min(lowest, bottom);
            }
        }
        if (!body.feet.empty() && lowest > body.ground + kGroundTolerance) {
            g.fail("no foot stands on the ground in the built pose (the lowest sole is at " +
                   std::to_string(lowest) + ")");
        }
    }

    const JsonFaults faults;
    BodyDefinition body;
};

}  // namespace

BodyDefinition parseBody(const std::string& text, const std::string& fileName) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::exception& error) {  // a syntax error, or a number out of range
        // The library's message after its "[json.exception...] " tag.
        const std::string what = error.what();
        const std::size_t tag = what.find("] ");
        throw BodyFileError(
            fileName + ": not JSON: " + (tag == std::string::npos ? what : what.substr(tag + 2)));
    }
    BodyDefinition body = Reader(fileName).read(document);
    body.hash = fnv1a64(body.canonical, kBodyHashBasis);
    return body;
}

}  // namespace gaitlab

/*
 * Turns a body file's JSON text into a checked BodyDefinition, or throws BodyFileError. parseBody
 * parses the text and hands the document to a Reader, whose `read` fills one BodyDefinition part
 * by part; the name-to-index maps, masses and foot flags gathered on the way serve the later
 * parts. The order therefore matters: segments come before joints, joints before channels and
 * senses, feet before the ground and the senses, and the mirror after everything it is checked
 * against. At the end parseBody hashes the compact text that the reader kept.
 */
#include "humanoid/body_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>
#include <limits>
#include <nlohmann/json.hpp>
#include <set>
#include <unordered_map>
#include <utility>

#include "humanoid/body_bounds.h"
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

// Compared with dot products of unit vectors, so it bounds a cosine. For perpendicular axes that
// is about 1e-6 radians off; for axes that must coincide, where the cosine has to reach 1 - 1e-6,
// it is about 1.4e-3 radians.
constexpr double kAxisTolerance = 1e-6;
constexpr double kMirrorTolerance = 1e-6;
// A sole this close to the ground in the built pose stands on it.
constexpr double kGroundTolerance = 1e-3;

double dot(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
}

// Divides by the length unchecked, so a zero vector would come back as NaNs. Callers pass axes
// that readAxes has already found longer than zero, or the cross product of two axes just shown to
// be perpendicular.
std::array<double, 3> unit(const std::array<double, 3>& a) {
    const double n = std::sqrt(dot(a, a));
    return {a[0] / n, a[1] / n, a[2] / n};
}

// Right-handed, so the order of the arguments decides the sign: x crossed with y is z, y crossed
// with x is -z. The ball joint check depends on this.
std::array<double, 3> cross(const std::array<double, 3>& a, const std::array<double, 3>& b) {
    return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}

// A list's length, checked before any of its entries is read: a file of a
// million segments is refused at once, not after a million reads.
std::size_t countOf(const JsonField& list, std::size_t least, std::size_t most, const char* what) {
    const std::size_t n = list.size(least);
    if (n > most) {
        list.fail(std::to_string(n) + " " + what + " where at most " + std::to_string(most) +
                  " belong");
    }
    return n;
}

// Fails unless `x` lies in `range` ("must be from 0.001 to 1000"); NaN never does.
void checkWithin(const JsonField& f, double x, BodyRange range) {
    if (!(x >= range.low && x <= range.high)) {
        f.fail("must be from " + writtenNumber(range.low) + " to " + writtenNumber(range.high));
    }
}

// A number greater than 0 and at most `most`.
double positiveUpTo(const JsonField& f, double most) {
    const double x = f.positive();
    if (x > most) f.fail("must be greater than 0 and at most " + writtenNumber(most));
    return x;
}

// A direction or a turn, each part small enough that its squared length is
// finite: a part of 1e200 squares to infinity, and the "normalised" vector to
// zeros or NaNs that pass every check after it.
template <std::size_t N>
std::array<double, N> directionParts(const JsonField& f) {
    const std::array<double, N> parts = f.numbers<N>();
    for (std::size_t k = 0; k < N; ++k) {
        checkWithin(f.at(k), parts[k], {-kLargestDirectionPart, kLargestDirectionPart});
    }
    return parts;
}

// The mass the engine gives the segment, in double as the engine works it out.
double massOf(const SegmentDefinition& s) {
    // A unit mass ignores the size and a total is taken as given; a density needs the volume
    // worked out below. A box of 0.1 by 0.2 by 0.3 at density 1000 has a mass of 6, and a sphere
    // of radius 0.1 at the same density about 4.19.
    switch (s.massRule) {
        case MassRule::Unit:
            return 1;
        case MassRule::Total:
            return s.mass;
        case MassRule::Density:
            break;
    }
    if (s.shape == SegmentShape::Sphere) {
        const double r = s.size[0];
        return s.mass * 4.0 / 3.0 * M_PI * r * r * r;
    }
    return s.mass * static_cast<double>(s.size[0]) * s.size[1] * s.size[2];
}

std::string roughly(double x) {
    char text[32];
    std::snprintf(text, sizeof text, "%.3g", x);
    return text;
}

// How far a segment reaches below its centre in the built pose.
double reachBelow(const SegmentDefinition& s) {
    if (s.shape == SegmentShape::Sphere) return s.size[0];
    const auto& q = s.orientation;
    // Row 1 of the rotation: how far each local axis reaches in y.
    const double r[3] = {2 * (q[1] * q[2] + q[0] * q[3]), 1 - 2 * (q[1] * q[1] + q[3] * q[3]),
                         2 * (q[2] * q[3] - q[0] * q[1])};
    // The lowest corner of a box takes each half edge in whichever direction goes down, hence the
    // absolute values. Turned 30 degrees about x, a box 0.2 high and 0.4 deep reaches 0.866 * 0.1
    // + 0.5 * 0.2 = 0.187; unturned, the row is 0, 1, 0 and the reach is the half height, 0.1.
    double reach = 0;
    for (int k = 0; k < 3; ++k) reach += std::fabs(r[k]) * s.size[k] / 2.0;
    return reach;
}

// A point given in a segment's half sizes, from its centre in the figure's
// frame: the product in double of each coordinate and the single-precision
// half size, as the figures built before bodies were files added it.
std::array<double, 3> anchorOffset(const SegmentDefinition& s, const std::array<double, 3>& at) {
    // With `at` {0, -1, 1} on a box sized 0.2, 0.4, 0.6 the offset is {0, -0.2, 0.3} before any
    // turn. A sphere's size[0] is already a radius, so it is not halved.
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

// Reads one document into `body`. A Reader serves for a single read: the maps, the masses and the
// body's lists are added to and not cleared, so a second document would meet the first one's names
// and be appended to its parts.
class Reader {
  public:
    // A fault ends the read by throwing, with the file's name put before the line. Code after a
    // `fail` relies on it not returning: segmentNamed, for one, would otherwise hand back -1 as an
    // index.
    explicit Reader(const std::string& file)
        : faults{file + ": ", [](const std::string& line) { throw BodyFileError(line); }} {}

    // Goes through the document in the order its parts depend on each other, whatever the order of
    // the keys in the file. The sections tested with `has` may be left out and then keep the
    // definition's defaults. The body is returned without its hash, which parseBody adds from
    // `canonical`.
    BodyDefinition read(const json& document) {
        const JsonField root(document, "", faults);
        root.only({"name", "world", "ground", "segments", "joints", "channels", "senses",
                   "senseSets", "torso", "feet", "limits", "skating", "senseFrame", "mirror",
                   "evolution"});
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
        isFoot.assign(body.segments.size(), false);
        for (std::size_t i = 0; i < feet.size(); ++i) {
            const int foot = segmentNamed(feet.at(i));
            if (body.segments[foot].shape != SegmentShape::Box) {
                feet.at(i).fail("a foot must be a box: its sole is the face at its local -y");
            }
            if (isFoot[foot]) feet.at(i).fail("'" + body.segments[foot].name + "' is listed twice");
            isFoot[foot] = true;
            body.feet.push_back(foot);
        }
        readGround(root.at("ground"));
        // The sets are read before `senses`, which may be a name to look up among them, and after
        // the feet and joints, which the senses refer to.
        if (root.has("senseSets")) {
            const JsonField sets = root.at("senseSets");
            if (!sets.json().is_object()) sets.fail("expected an object of named sense lists");
            if (sets.json().size() > kMostSenseSets) {
                sets.fail(std::to_string(sets.json().size()) + " sense sets where at most " +
                          std::to_string(kMostSenseSets) + " belong");
            }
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
            // An inline list belongs to no set, so senseSet stays empty; readMirror uses that to
            // tell which list a fault lies in.
            body.senses = readSenses(senses);
        }
        if (root.has("skating")) body.skating = root.at("skating").choice(kSkatingNames);
        if (root.has("senseFrame")) {
            body.senseFrame = root.at("senseFrame").choice(kSenseFrameNames);
        }
        const JsonField limits = root.at("limits");
        limits.only({"anchorDrift", "speed"});
        body.limits.anchorDrift = positiveUpTo(limits.at("anchorDrift"), kMostDrift);
        body.limits.speed = positiveUpTo(limits.at("speed"), kMostSpeed);
        if (root.has("mirror")) readMirror(root);
        if (root.has("evolution")) {
            const JsonField evolution = root.at("evolution");
            if (!evolution.json().is_object()) evolution.fail("expected an object");
            body.evolution = evolution.json().dump();
        }
        // Dumped without an indent, and the library keeps an object's keys sorted, so two files
        // that differ only in spacing or key order give the same text and so the same hash.
        body.canonical = document.dump();
        return body;
    }

  private:
    // Fills the fields that withBodyPhysics later copies onto a program's world; the others keep
    // their defaults.
    void readWorld(const JsonField& w) {
        w.only({"gravity", "erp", "cfm", "solver", "iterations", "autoDisable", "contact",
                "selfContacts"});
        WorldSettings& world = body.world;
        world.gravity = w.at("gravity").single();
        checkWithin(w.at("gravity"), world.gravity, {-kMostGravity, kMostGravity});
        world.erp = w.at("erp").single();
        if (world.erp < 0 || world.erp > 1) w.at("erp").fail("must be from 0 to 1");
        world.cfm = w.at("cfm").single();
        if (world.cfm < 0) w.at("cfm").fail("must not be negative");
        checkWithin(w.at("cfm"), world.cfm, {0, kMostCfm});
        world.solver = w.at("solver").choice(kSolverNames);
        world.iterations = w.at("iterations").integer(1, 10000);
        world.autoDisable = w.at("autoDisable").truth();
        world.selfContacts = w.at("selfContacts").truth();
        const JsonField c = w.at("contact");
        c.only({"friction", "bounce", "bounceVelocity", "frictionFromLoad"});
        const JsonField friction = c.at("friction");
        // JSON cannot write infinity as a number, so unlimited friction is spelled as a word. Any
        // other string is refused here, before the value is read as a number.
        if (friction.json().is_string()) {
            if (friction.text() != "infinite") friction.fail("expected a number or \"infinite\"");
            world.contact.friction = std::numeric_limits<double>::infinity();
        } else {
            world.contact.friction = friction.single();
            if (world.contact.friction < 0) friction.fail("must not be negative");
            if (world.contact.friction > kMostFriction) {
                friction.fail("must be at most " + writtenNumber(kMostFriction) +
                              ", or \"infinite\"");
            }
        }
        world.contact.bounce = c.at("bounce").single();
        if (world.contact.bounce < 0 || world.contact.bounce > 1) {
            c.at("bounce").fail("must be from 0 to 1");
        }
        world.contact.bounceVelocity = c.at("bounceVelocity").single();
        if (world.contact.bounceVelocity < 0) c.at("bounceVelocity").fail("must not be negative");
        checkWithin(c.at("bounceVelocity"), world.contact.bounceVelocity, {0, kMostSpeed});
        world.contact.frictionFromLoad = c.at("frictionFromLoad").truth();
    }

    // Stores segments in file order, so a segment's place in the list is its index everywhere
    // else, and `masses` grows in step with them for readJoints to compare.
    void readSegments(const JsonField& list) {
        const std::size_t n = countOf(list, 1, kMostSegments, "segments");
        body.segments.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const JsonField s = list.at(i);
            s.only({"name", "shape", "size", "radius", "centre", "orientation", "mass", "colour"});
            SegmentDefinition seg;
            seg.name = s.at("name").text();
            if (seg.name.empty()) s.at("name").fail("must not be empty");
            // emplace leaves the map alone when the name is there already and says so in `second`,
            // so one call both records the index and finds a duplicate.
            if (!segmentIndices.emplace(seg.name, static_cast<int>(i)).second)
                s.at("name").fail("'" + seg.name + "' names two segments");
            seg.shape = s.at("shape").choice(kSegmentShapeNames);
            if (seg.shape == SegmentShape::Box) {
                if (s.has("radius")) s.at("radius").fail("a box has a size, not a radius");
                const JsonField size = s.at("size");
                seg.size = size.singles<3>();
                for (std::size_t k = 0; k < 3; ++k) {
                    if (!(seg.size[k] > 0)) size.at(k).fail("must be greater than 0");
                    checkWithin(size.at(k), seg.size[k], kLengthRange);
                }
            } else {
                if (s.has("size")) s.at("size").fail("a sphere has a radius, not a size");
                const JsonField radius = s.at("radius");
                const float r = radius.single();
                if (!(r > 0)) radius.fail("must be greater than 0");
                checkWithin(radius, r, kLengthRange);
                seg.size = {r, r, r};
            }
            const JsonField centre = s.at("centre");
            seg.centre = centre.singles<3>();
            for (std::size_t k = 0; k < 3; ++k)
                checkWithin(centre.at(k), seg.centre[k], kPlaceRange);
            if (s.has("orientation")) {
                const JsonField o = s.at("orientation");
                auto q = directionParts<4>(o);
                const double n2 = q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3];
                // Tested on the squared length before anything is divided by it: 1e-12 means a
                // length of 1e-6. The parts were bounded on reading, so the sum stays finite.
                if (!(n2 > 1e-12)) o.fail("a quaternion of zero length");
                const double norm = std::sqrt(n2);
                for (double& x : q) x /= norm;
                seg.orientation = q;
                // Judged after normalising, so {2, 0, 0, 0} counts as unturned. The comparison is
                // exact: the slightest tilt takes the rotated path in anchorOffset and is refused
                // under a mirror.
                seg.turned = q != std::array<double, 4>{1, 0, 0, 0};
            }
            readMass(s.at("mass"), seg);
            masses.push_back(massOf(seg));
            // The mass is what must lie in range, not the density: an ordinary density on a tiny
            // segment can still fail. The message goes to the key written in the file, so a
            // density's also states the mass it led to, while a total is the mass itself.
            if (!(masses.back() >= kMassRange.low && masses.back() <= kMassRange.high)) {
                const std::string range =
                    writtenNumber(kMassRange.low) + " to " + writtenNumber(kMassRange.high);
                if (seg.massRule == MassRule::Density) {
                    s.at("mass").at("density").fail("gives a mass of " + roughly(masses.back()) +
                                                    ", where a segment's must be from " + range);
                }
                s.at("mass").at("total").fail("must be from " + range);
            }
            const JsonField colour = s.at("colour");
            seg.colour = colour.singles<4>();
            for (std::size_t k = 0; k < 4; ++k) {
                if (seg.colour[k] < 0 || seg.colour[k] > 1)
                    colour.at(k).fail("must be from 0 to 1");
            }
            body.segments.push_back(seg);
        }
    }

    // Accepts the word "unit" or an object with exactly one key, so that a density and a total
    // cannot both be given. Under the unit rule seg.mass stays 0, since massOf does not use it.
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

    // Turns a name in the file into an index or fails at that field, so its callers index with the
    // result without testing it again.
    int segmentNamed(const JsonField& n) const {
        const std::string name = n.text();
        const int i = segmentIndex(name);
        if (i < 0) n.fail("no segment '" + name + "'");
        return i;
    }

    int segmentIndex(const std::string& name) const {
        const auto found = segmentIndices.find(name);
        return found == segmentIndices.end() ? -1 : found->second;
    }

    int jointNamed(const JsonField& n) const {
        const std::string name = n.text();
        const int i = jointIndex(name);
        if (i < 0) n.fail("no joint '" + name + "'");
        return i;
    }

    void readJoints(const JsonField& list) {
        const std::size_t n = countOf(list, 0, kMostJoints, "joints");
        body.joints.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const JsonField j = list.at(i);
            JointDefinition joint;
            // The kind comes first because it decides which keys belong: a fixed joint takes no
            // anchor and no axes.
            joint.kind = j.at("kind").choice(kJointKindNames);
            if (joint.kind == JointKind::Fixed) {
                j.only({"name", "kind", "parent", "child"});
            } else {
                j.only({"name", "kind", "parent", "child", "anchor", "axes"});
            }
            joint.name = j.at("name").text();
            if (joint.name.empty()) j.at("name").fail("must not be empty");
            if (!jointIndices.emplace(joint.name, static_cast<int>(i)).second)
                j.at("name").fail("'" + joint.name + "' names two joints");
            joint.parent = segmentNamed(j.at("parent"));
            joint.child = segmentNamed(j.at("child"));
            if (joint.parent == joint.child) j.at("child").fail("a joint's child is its parent");
            const double heavier = std::max(masses[joint.parent], masses[joint.child]);
            const double lighter = std::min(masses[joint.parent], masses[joint.child]);
            // Applies to fixed joints as well, and it does not matter which of the two is the
            // parent. Masses of 10 and 0.01 differ 10 / 0.01 = 1000-fold; that division is done
            // just for the message.
            if (heavier > kMostMassRatio * lighter) {
                j.fail("joins '" + body.segments[joint.parent].name + "' and '" +
                       body.segments[joint.child].name + "', whose masses differ " +
                       writtenNumber(std::round(heavier / lighter)) + "-fold, where at most " +
                       writtenNumber(kMostMassRatio) + "-fold holds together");
            }
            if (joint.kind == JointKind::Fixed) {
                // A fixed joint keeps a zero offset and an empty axis list; the empty list is what
                // readChannels and readSenses test to refuse it.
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
            const JsonField at = anchor.at("at");
            joint.anchorAt = at.numbers<3>();
            for (std::size_t k = 0; k < 3; ++k) {
                checkWithin(at.at(k), joint.anchorAt[k], {-kFarthestAnchor, kFarthestAnchor});
            }
            joint.anchorOffset = anchorOffset(body.segments[joint.anchorSegment], joint.anchorAt);
            readAxes(j.at("axes"), joint);
            body.joints.push_back(joint);
        }
    }

    // Reads the joint's axes in order, then checks their directions against each other. It must
    // run before the joint is added to body.joints, because a held axis takes its joint's index
    // from the length of that list.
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
            axis.direction = directionParts<3>(direction);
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
            if (a.has("torque")) axis.torque = positiveUpTo(a.at("torque"), kMostTorque);
            if (a.has("target")) {
                const JsonField t = a.at("target");
                t.only({"gain", "fudge", "range"});
                AxisDefinition::Target target;
                target.gain = positiveUpTo(t.at("gain"), kMostGain);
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
                    // Where an output of 1 sends the axis: an angle, as the stops are.
                    if (target.range[0] < -M_PI || target.range[1] > M_PI) {
                        range.fail("a range must lie within -pi..pi");
                    }
                } else if (axis.stops) {
                    // With stops of -0.5 and 0.5 and no range, outputs of -1 and 1 pick those same
                    // angles. Without stops there is nothing to fall back on, so a range has to be
                    // given.
                    target.range = {(*axis.stops)[0], (*axis.stops)[1]};
                } else {
                    t.fail("an axis without stops needs a range for its targets");
                }
                axis.target = target;
            }
            if (a.has("hold")) {
                const JsonField h = a.at("hold");
                h.only({"gain", "torque"});
                axis.hold = AxisDefinition::Hold{positiveUpTo(h.at("gain"), kMostGain),
                                                 positiveUpTo(h.at("torque"), kMostTorque)};
                // The joint is not in the list yet, so the list's size is the index it is about to
                // get: with two joints stored, this one becomes 2.
                body.held.push_back({static_cast<int>(body.joints.size()), static_cast<int>(k),
                                     joint.kind, axis.hold->gain});
            }
            joint.axes.push_back(axis);
        }
        // Works at unit length, so a dot product is the cosine of the angle between two axes,
        // whatever lengths the file gives them.
        const auto d = [&joint](int k) { return unit(joint.axes[k].direction); };
        if (joint.kind == JointKind::Universal && std::fabs(dot(d(0), d(1))) > kAxisTolerance) {
            list.at(1).at("axis").fail("a universal joint's axes must be perpendicular");
        }
        if (joint.kind == JointKind::Ball) {
            // Has to come before the middle-axis check. If the first and last axes were parallel
            // their cross product would be zero, `unit` would give NaNs, and the comparison below,
            // false for NaN, would let them through.
            if (std::fabs(dot(d(0), d(2))) > kAxisTolerance) {
                list.at(2).at("axis").fail(
                    "a ball joint's first and last axes must be perpendicular");
            }
            // The engine's Euler angles turn about the last axis crossed with the first.
            if (dot(unit(cross(d(2), d(0))), d(1)) < 1 - kAxisTolerance) {
                // With x first and z last, z crossed with x is y, so the middle axis must be y; -y
                // gives a cosine of -1 and fails too.
                list.at(1).at("axis").fail(
                    "a ball joint's middle axis must be its last axis crossed with its first");
            }
            // At a quarter turn of the middle axis the first and last axes line up and the Euler
            // angles are no longer unique, so stops are required and must lie strictly inside it.
            const auto& middle = joint.axes[1].stops;
            if (!middle || (*middle)[0] <= -M_PI / 2 || (*middle)[1] >= M_PI / 2) {
                list.at(1).fail("a ball joint's middle axis needs stops inside -pi/2..pi/2");
            }
        }
    }

    // Every segment but one (the root) is the child of exactly one joint,
    // and following parents from any segment reaches the root. Each segment
    // is followed once, so a long chain costs no more than many short ones.
    void checkTree(const JsonField& root) const {
        const JsonField joints = root.at("joints");
        const int n = static_cast<int>(body.segments.size());
        // The joint of which each segment is the child, or -1 for a root. `joined` also marks
        // parents, which tells a segment that no joint touches from the root of a larger group.
        std::vector<int> parentJoint(n, -1);
        std::vector<bool> joined(n, false);
        for (std::size_t i = 0; i < body.joints.size(); ++i) {
            const int child = body.joints[i].child;
            if (parentJoint[child] >= 0) {
                joints.at(i).at("child").fail("'" + body.segments[child].name +
                                              "' is already the child of joints[" +
                                              std::to_string(parentJoint[child]) + "]");
            }
            parentJoint[child] = static_cast<int>(i);
            joined[child] = true;
            joined[body.joints[i].parent] = true;
        }
        int roots = 0;
        // Adds 1 for each segment without a parent joint. One root and no loops together mean a
        // single tree; a loop has no root of its own, so this count cannot find it.
        for (int s = 0; s < n; ++s) roots += parentJoint[s] < 0;
        // Reaches the root: known for the segments already followed; a walk
        // that comes back to a segment of its own walk is a loop, and `s` the
        // first segment that leads into it.
        enum class Reach : char { Unknown, OnThisWalk, Root };
        std::vector<Reach> reach(n, Reach::Unknown);
        for (int s = 0; s < n; ++s) {
            int at = s;
            // Stops at a root, at a segment known to reach one, or at one marked earlier on this
            // walk. If A is B's parent and B is A's, starting at A marks A, then B, and comes back
            // to A.
            while (reach[at] == Reach::Unknown && parentJoint[at] >= 0) {
                reach[at] = Reach::OnThisWalk;
                at = body.joints[parentJoint[at]].parent;
            }
            if (reach[at] == Reach::OnThisWalk) {
                joints.at(parentJoint[s])
                    .fail("the joints make a loop through '" + body.segments[s].name + "'");
            }
            // Goes over the same path again and marks it Root, so later walks stop there. The root
            // itself has no parent joint to follow, hence the break.
            for (at = s; reach[at] != Reach::Root; at = body.joints[parentJoint[at]].parent) {
                reach[at] = Reach::Root;
                if (parentJoint[at] < 0) break;
            }
        }
        if (roots > 1) {
            for (int s = 0; s < n; ++s) {
                // A segment that no joint mentions gets its own message. Two joined groups, such
                // as A-B and C-D, have no such segment and fall to the general message, with a
                // count of 2.
                if (!joined[s]) root.at("segments").at(s).fail("joined to no other segment");
            }
            root.at("joints").fail("the segments fall apart into " + std::to_string(roots) +
                                   " figures; joints must join them all into one");
        }
    }

    // Keeps the channels in file order, which is the order of the network's outputs. Each must
    // name an axis that has a torque, is not held and is not driven by another channel.
    void readChannels(const JsonField& list) {
        const std::size_t n = countOf(list, 1, kMostChannels, "channels");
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
                // Bounded as a long long before it is narrowed: 4294967296 cut straight to an int
                // would become 0 and pass for the first axis. When the key is left out the axis is
                // 0.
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
            // Copied under either control mode, so that withControl can switch a channel to target
            // control by changing `control` alone.
            if (axis.target) {
                channel.gain = axis.target->gain;
                channel.fudge = axis.target->fudge;
                channel.range = axis.target->range;
            }
            body.channels.push_back(channel);
        }
    }

    // What a sense's values are divided by.
    static double scaleOf(const JsonField& f) {
        const double scale = f.positive();
        checkWithin(f, scale, kScaleRange);
        return scale;
    }

    // Serves the named sets and an inline list alike, so it returns the senses instead of storing
    // them. Each case lists just the keys its kind reads, so a key that belongs to another kind is
    // refused rather than ignored.
    std::vector<SenseDefinition> readSenses(const JsonField& list) const {
        std::vector<SenseDefinition> senses;
        const std::size_t n = countOf(list, 1, kMostSenses, "senses");
        senses.reserve(n);
        for (std::size_t i = 0; i < n; ++i) {
            const JsonField s = list.at(i);
            SenseDefinition sense;
            sense.kind = s.at("kind").choice(kSenseKindNames);
            // There is no default case: a kind added to SenseKind without one here would be stored
            // with its default fields and its keys unchecked.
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
                    sense.scale = scaleOf(s.at("scale"));
                    break;
                case SenseKind::CentreOfMassVelocity:
                    s.only({"kind", "scale"});
                    sense.scale = scaleOf(s.at("scale"));
                    break;
                case SenseKind::Bias:
                    s.only({"kind"});
                    break;
                case SenseKind::Command:
                    s.only({"kind", "reads", "scale"});
                    sense.reads = s.at("reads").choice(kCommandReadingNames);
                    sense.scale = scaleOf(s.at("scale"));
                    break;
                case SenseKind::StanceOffset:
                    s.only({"kind", "scale"});
                    sense.scale = scaleOf(s.at("scale"));
                    if (body.feet.empty()) s.fail("a stance offset needs feet");
                    break;
                case SenseKind::Height:
                    s.only({"kind", "segment", "over", "scale"});
                    sense.segment = segmentNamed(s.at("segment"));
                    sense.other = segmentNamed(s.at("over"));
                    sense.scale = scaleOf(s.at("scale"));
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
                    // An empty axis list marks a fixed joint; testing it first also keeps the
                    // upper bound below, axes - 1, from becoming -1.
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
        // Here -1 stands for not yet paired. The loop over the pairs uses it to catch a second
        // pairing, and the loops after that replace what remains.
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
            // Segments are tried first, so two names that serve for both segments and joints are
            // taken as segments. One segment and one joint match neither branch.
            if (sa >= 0 && sb >= 0) {
                partner = &mirror.segmentPartner, x = sa, y = sb;
            } else if (ja >= 0 && jb >= 0) {
                partner = &mirror.jointPartner, x = ja, y = jb;
            } else {
                pair.fail("expected two segments or two joints");
            }
            if (x == y) pair.fail("'" + a + "' cannot be its own pair: leave it out");
            // Both ends are looked up before either is written, and then both are written, so the
            // partner of a partner is the one started from.
            if ((*partner)[x] >= 0) pair.at(std::size_t{0}).fail("'" + a + "' is paired twice");
            if ((*partner)[y] >= 0) pair.at(std::size_t{1}).fail("'" + b + "' is paired twice");
            (*partner)[x] = y;
            (*partner)[y] = x;
        }
        for (int s = 0; s < segments; ++s) {
            // What no pair named is its own image, and checkSegmentImage then requires it to lie
            // on the plane.
            if (mirror.segmentPartner[s] < 0) mirror.segmentPartner[s] = s;
            checkSegmentImage(root.at("segments").at(static_cast<std::size_t>(s)), s,
                              mirror.segmentPartner[s]);
        }
        // Starts only after the loop above, since jointImage looks up the partners of a joint's
        // parent and child and needs both filled in.
        for (int j = 0; j < joints; ++j) {
            if (mirror.jointPartner[j] < 0) mirror.jointPartner[j] = j;
            mirror.axisSign.push_back(
                jointImage(root.at("joints").at(static_cast<std::size_t>(j)), j, mirror));
        }
        try {
            mirrorMap(body, mirror);
        } catch (const MirrorMismatch& mismatch) {
            // The mismatch gives a position in a list, so the message has to find the list the
            // senses came from: a named set when senseSet is filled, else the inline one.
            const bool senses = mismatch.in == MirrorMismatch::In::Senses;
            const JsonField list = !senses ? root.at("channels")
                                   : !body.senseSet.empty()
                                       ? root.at("senseSets").at(body.senseSet.c_str())
                                       : root.at("senses");
            list.at(mismatch.index).fail(mismatch.what());
        }
        // withSenseSet can later swap in any of the sets, so each is checked now, not just the one
        // in use.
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
        // A centre at x = 0.1 needs its partner at -0.1 with the same y and z. For a segment that
        // is its own image this compares x with -x, so x may be at most half the tolerance from
        // the plane.
        if (!near(a.centre[0], -b.centre[0]) || !near(a.centre[1], b.centre[1]) ||
            !near(a.centre[2], b.centre[2])) {
            n.at("centre").fail(
                image == s ? std::string("off the mirror plane x = 0, and paired with nothing")
                           : "not the mirror image of '" + b.name + "''s");
        }
        // Sizes and masses must match exactly, unlike centres. A turned segment is refused even
        // when its partner is turned to match, or when it is its own image.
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
        // Parent must map to parent and child to child. A left hip that no pair names is taken as
        // its own image, but its thigh's image is the right thigh, so it fails with the first
        // message.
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
            // Here 1 means the axes match, -1 that they are opposite, and a value between that
            // they are not on one line. Two x axes give 1; two z axes give -1, so the partner's
            // angle runs the other way; z against -z gives 1.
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
        const auto found = jointIndices.find(name);
        return found == jointIndices.end() ? -1 : found->second;
    }

    // Checks that the ground written in the file agrees with the built pose: no segment reaches
    // more than the tolerance below it, and if there are feet the lowest sole lies within the
    // tolerance of it.
    void readGround(const JsonField& g) {
        body.ground = g.single();
        checkWithin(g, body.ground, kPlaceRange);
        // Infinity, so that the first foot replaces it; with no feet it stays infinite, which is
        // why the last test asks for feet first.
        double lowest = std::numeric_limits<double>::infinity();
        for (std::size_t i = 0; i < body.segments.size(); ++i) {
            const SegmentDefinition& s = body.segments[i];
            const double bottom = s.centre[1] - reachBelow(s);
            if (bottom < body.ground - kGroundTolerance) {
                g.fail("segment '" + s.name + "' reaches below the ground in the built pose");
            }
            if (isFoot[i]) lowest = std::min(lowest, bottom);
        }
        if (!body.feet.empty() && lowest > body.ground + kGroundTolerance) {
            g.fail("no foot stands on the ground in the built pose (the lowest sole is at " +
                   std::to_string(lowest) + ")");
        }
    }

    const JsonFaults faults;
    BodyDefinition body;
    // Names to indices, so that a body's every lookup and duplicate costs
    // the same however many segments and joints it has.
    std::unordered_map<std::string, int> segmentIndices;
    std::unordered_map<std::string, int> jointIndices;
    std::vector<double> masses;  // each segment's, as the engine gives it
    std::vector<bool> isFoot;    // per segment
};

}  // namespace

// The try covers the parse alone: the reader's own faults are BodyFileErrors already and pass
// straight through. Either a fully read body comes back or an exception leaves, so a partly read
// one does not reach the caller.
BodyDefinition parseBody(const std::string& text, const std::string& fileName) {
    json document;
    try {
        document = json::parse(text);
    } catch (const json::exception& error) {  // a syntax error, or a number out of range
        // The library's message after its "[json.exception...] " tag.
        const std::string what = error.what();
        // "[json.exception.parse_error.101] parse error at ..." becomes "parse error at ...". A
        // message without the tag is passed on whole.
        const std::size_t tag = what.find("] ");
        throw BodyFileError(
            fileName + ": not JSON: " + (tag == std::string::npos ? what : what.substr(tag + 2)));
    }
    BodyDefinition body = Reader(fileName).read(document);
    body.hash = fnv1a64(body.canonical, kBodyHashBasis);
    return body;
}

}  // namespace gaitlab

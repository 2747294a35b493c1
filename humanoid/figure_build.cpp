#include "humanoid/figure_build.h"

#include <algorithm>
#include <array>

namespace gaitlab {

namespace {

// The segment whose rigid body carries each segment: up through fixed joints.
std::vector<int> carriersOf(const BodyDefinition& def) {
    const std::size_t n = def.segments.size();
    std::vector<int> parentJoint(n, -1);
    for (std::size_t j = 0; j < def.joints.size(); ++j) {
        parentJoint[def.joints[j].child] = static_cast<int>(j);
    }
    std::vector<int> carriers(n);
    for (std::size_t s = 0; s < n; ++s) {
        int at = static_cast<int>(s);
        while (parentJoint[at] >= 0 && def.joints[parentJoint[at]].kind == JointKind::Fixed) {
            at = def.joints[parentJoint[at]].parent;
        }
        carriers[s] = at;
    }
    return carriers;
}

void setQuaternion(dBodyID body, const SegmentDefinition& s) {
    const dQuaternion q{s.orientation[0], s.orientation[1], s.orientation[2], s.orientation[3]};
    dBodySetQuaternion(body, q);
}

void rotationOf(const SegmentDefinition& s, dMatrix3 r) {
    const dQuaternion q{s.orientation[0], s.orientation[1], s.orientation[2], s.orientation[3]};
    dQtoR(q, r);
}

// A segment's shape on a body of its own, or riding on `carrier`'s.
std::unique_ptr<SceneObject> shapeOf(const SegmentDefinition& s, dWorldID world, dSpaceID space,
                                     dBodyID carrier) {
    if (s.shape == SegmentShape::Box) {
        return carrier ? std::make_unique<BoxBody>(carrier, space, s.size[0], s.size[1], s.size[2])
                       : std::make_unique<BoxBody>(world, space, s.size[0], s.size[1], s.size[2]);
    }
    return carrier ? std::make_unique<SphereBody>(carrier, space, s.size[0])
                   : std::make_unique<SphereBody>(world, space, s.size[0]);
}

dMass massOf(const SegmentDefinition& s, const SceneObject& segment) {
    dMass mass;
    if (s.massRule == MassRule::Unit) {
        // What the engine gives a body it creates.
        dMassSetParameters(&mass, 1, 0, 0, 0, 1, 1, 1, 0, 0, 0);
        return mass;
    }
    const bool density = s.massRule == MassRule::Density;
    if (s.shape == SegmentShape::Sphere) {
        // The radius as the sphere keeps it: single precision, widened.
        const double r = static_cast<const SphereBody&>(segment).getRadius();
        density ? dMassSetSphere(&mass, s.mass, r) : dMassSetSphereTotal(&mass, s.mass, r);
    } else {
        const auto& b = static_cast<const BoxBody&>(segment);
        density ? dMassSetBox(&mass, s.mass, b.getLengthX(), b.getLengthY(), b.getLengthZ())
                : dMassSetBoxTotal(&mass, s.mass, b.getLengthX(), b.getLengthY(), b.getLengthZ());
    }
    return mass;
}

void giveMass(const SegmentDefinition& s, SceneObject& segment) {
    if (s.massRule == MassRule::Unit) return;
    const dMass mass = massOf(s, segment);
    dBodySetMass(segment.getBody(), &mass);
}

// One figure's building, step by step, into its parts.
class Builder {
  public:
    Builder(const BodyDefinition& def, FigureParts& parts) : def(def), parts(parts) {}

    void segments(dWorldID world, dSpaceID space, void* mark);
    void placeAt(Vec3d origin);
    void joints(dWorldID world);
    void motors();

  private:
    void fuse(int carrier);
    Vec3d anchorOf(const JointDefinition& joint) const;

    const BodyDefinition& def;
    FigureParts& parts;
    // Where each fused body's centre of mass lies from its carrier's
    // centre, in the carrier's frame.
    std::vector<std::array<double, 3>> massCentres;
};

void Builder::segments(dWorldID world, dSpaceID space, void* mark) {
    const std::size_t n = def.segments.size();
    parts.carriers = carriersOf(def);
    parts.segments.resize(n);
    // The segments with bodies of their own first, in the definition's
    // order; then those that ride on them.
    for (const bool riders : {false, true}) {
        for (std::size_t i = 0; i < n; ++i) {
            const bool rides = parts.rides(static_cast<int>(i));
            if (rides != riders) continue;
            const SegmentDefinition& s = def.segments[i];
            std::unique_ptr<SceneObject> segment = shapeOf(
                s, world, space, rides ? parts.segments[parts.carriers[i]]->getBody() : nullptr);
            dGeomSetData(segment->getGeom(), mark);
            if (!rides) giveMass(s, *segment);
            parts.segments[i] = std::move(segment);
        }
    }
    massCentres.assign(n, {0, 0, 0});
    for (std::size_t i = 0; i < n; ++i) {
        if (parts.rides(static_cast<int>(i))) continue;
        if (std::count(parts.carriers.begin(), parts.carriers.end(), static_cast<int>(i)) > 1) {
            fuse(static_cast<int>(i));
        }
        parts.bodies.push_back(parts.segments[i]->getBody());
    }
}

// One rigid body for the carrier and every segment riding on it: their
// masses summed in the carrier's frame, the body's origin moved to their
// common centre of mass (where the engine needs it), and each geom placed
// at its offset from there.
void Builder::fuse(int carrier) {
    const SegmentDefinition& c = def.segments[carrier];
    dMatrix3 carrierTurn;
    rotationOf(c, carrierTurn);
    struct Part {
        SceneObject* segment;
        dVector3 at;    // from the carrier's centre, in its frame
        dMatrix3 turn;  // relative to the carrier
        bool turned;
    };
    std::vector<Part> fused;
    dMass total;
    dMassSetZero(&total);
    for (std::size_t k = 0; k < parts.segments.size(); ++k) {
        if (parts.carriers[k] != carrier) continue;
        const SegmentDefinition& s = def.segments[k];
        Part part{parts.segments[k].get(), {}, {}, s.turned || c.turned};
        const dVector3 apart{static_cast<double>(s.centre[0]) - c.centre[0],
                             static_cast<double>(s.centre[1]) - c.centre[1],
                             static_cast<double>(s.centre[2]) - c.centre[2], 0};
        dMultiply1_331(part.at, carrierTurn, apart);
        dMatrix3 turn;
        rotationOf(s, turn);
        dMultiply1_333(part.turn, carrierTurn, turn);
        dMass m = massOf(s, *parts.segments[k]);
        if (part.turned) dMassRotate(&m, part.turn);
        dMassTranslate(&m, part.at[0], part.at[1], part.at[2]);
        dMassAdd(&total, &m);
        fused.push_back(part);
    }
    const std::array<double, 3> centre{total.c[0], total.c[1], total.c[2]};
    dMassTranslate(&total, -centre[0], -centre[1], -centre[2]);
    dBodySetMass(parts.segments[carrier]->getBody(), &total);
    for (const Part& part : fused) {
        dGeomID geom = part.segment->getGeom();
        dGeomSetOffsetPosition(geom, part.at[0] - centre[0], part.at[1] - centre[1],
                               part.at[2] - centre[2]);
        if (part.turned) dGeomSetOffsetRotation(geom, part.turn);
    }
    massCentres[carrier] = centre;
}

void Builder::placeAt(Vec3d origin) {
    for (std::size_t i = 0; i < parts.segments.size(); ++i) {
        const SegmentDefinition& s = def.segments[i];
        if (parts.rides(static_cast<int>(i))) continue;  // rides on its carrier
        SceneObject& segment = *parts.segments[i];
        if (segment.offset()) {
            // A fused body's origin is its centre of mass, off the carrier's centre.
            dMatrix3 turn;
            rotationOf(s, turn);
            dVector3 centre;
            const dVector3 local{massCentres[i][0], massCentres[i][1], massCentres[i][2], 0};
            dMultiply0_331(centre, turn, local);
            dBodyID body = segment.getBody();
            dBodySetPosition(body, static_cast<float>(origin.x + s.centre[0] + centre[0]),
                             static_cast<float>(origin.y + s.centre[1] + centre[1]),
                             static_cast<float>(origin.z + s.centre[2] + centre[2]));
            if (s.turned) setQuaternion(body, s);
            continue;
        }
        // The offsets are single precision; each sum is rounded to single
        // precision again on its way to the engine.
        segment.setPosition(
            {origin.x + s.centre[0], origin.y + s.centre[1], origin.z + s.centre[2]});
        if (s.turned) setQuaternion(segment.getBody(), s);
    }
}

Vec3d Builder::anchorOf(const JointDefinition& joint) const {
    // From the placed segment (no step has run yet), the offset added in
    // double precision.
    const Vec3d at = parts.segments[joint.anchorSegment]->getPosition();
    return Vec3d{at.x + joint.anchorOffset[0], at.y + joint.anchorOffset[1],
                 at.z + joint.anchorOffset[2]};
}

void Builder::joints(dWorldID world) {
    parts.joints.resize(def.joints.size());
    for (std::size_t index = 0; index < def.joints.size(); ++index) {
        const JointDefinition& j = def.joints[index];
        const JointKindRow& kind = jointKind(j.kind);
        const Vec3d a = anchorOf(j);
        const std::array<float, 3> anchor{static_cast<float>(a.x), static_cast<float>(a.y),
                                          static_cast<float>(a.z)};
        EngineJoint& made = parts.joints[index];
        made = kind.build(world, parts.segments[j.parent]->getBody(),
                          parts.segments[j.child]->getBody(), anchor, j);
        for (std::size_t k = 0; k < j.axes.size(); ++k) {
            if (!j.axes[k].stops) continue;
            // Stops are single precision, as the figures built before bodies
            // were files handed them over.
            const int axis = static_cast<int>(k);
            kind.setParam(made, axis, dParamLoStop, (*j.axes[k].stops)[0]);
            kind.setParam(made, axis, dParamHiStop, (*j.axes[k].stops)[1]);
        }
    }
}

void Builder::motors() {
    parts.feedbackOf.assign(def.joints.size(), -1);
    int driven = 0;
    for (const ChannelDefinition& c : def.channels) {
        if (c.control == ControlMode::Target && parts.feedbackOf[c.joint] < 0) {
            parts.feedbackOf[c.joint] = driven++;
        }
    }
    parts.feedback.resize(driven);
    for (const ChannelDefinition& c : def.channels) {
        if (c.control == ControlMode::Torque) continue;
        const JointKindRow& kind = jointKind(c.kind);
        const EngineJoint& joint = parts.joints[c.joint];
        kind.setParam(joint, c.axis, dParamFMax, c.torque);
        kind.setParam(joint, c.axis, dParamFudgeFactor, c.fudge);
        // The motor's torque is read back after each step as the effort spent.
        dJointSetFeedback(kind.driver(joint), &parts.feedback[parts.feedbackOf[c.joint]]);
    }
    for (const BodyDefinition::Held& h : def.held) {
        jointKind(h.kind).setParam(parts.joints[h.joint], h.axis, dParamFMax,
                                   def.joints[h.joint].axes[h.axis].hold->torque);
    }
}

}  // namespace

FigureParts buildFigure(SimWorld& world, const BodyDefinition& body, const Placement& placement,
                        void* mark) {
    FigureParts parts;
    Builder build(body, parts);
    build.segments(world.getWorld(), world.getSpace(), mark);
    build.placeAt(placement.origin);
    const Vec3d& push = placement.push;
    if (push.x != 0 || push.y != 0 || push.z != 0) {
        // Consumed by the next world step that runs.
        dBodyAddForce(parts.segments[body.torso]->getBody(), push.x, push.y, push.z);
    }
    build.joints(world.getWorld());
    build.motors();
    return parts;
}

}  // namespace gaitlab

#include "humanoid/humanoid.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <utility>

#include "humanoid/level_frame.h"

namespace gaitlab {

namespace {

double length(const dReal* a, const dReal* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

// The engine's parameter of this kind for a joint's axis 0, 1 or 2.
int forAxis(int parameter, int axis) { return parameter + dParamGroup * axis; }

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

}  // namespace

Humanoid::Humanoid(SimWorld& sim, std::shared_ptr<const BodyDefinition> definition,
                   const Placement& placement, NeuralNet* net)
    : def(std::move(definition)), network(net) {
    parts.reserve(def->segments.size());
    buildSegments(sim.getWorld(), sim.getSpace());
    SceneObject::body = getTorso().getBody();
    placeAt(placement.origin);
    const Vec3d& push = placement.push;
    if (push.x != 0 || push.y != 0 || push.z != 0) {
        // Consumed by the next world step that runs.
        dBodyAddForce(SceneObject::body, push.x, push.y, push.z);
    }
    jointParts.resize(def->joints.size());
    buildJoints(sim.getWorld());
    setUpMotors();
    inputCount = def->inputCount();
    if (def->mirror) mirror = mirrorMap(*def, *def->mirror);
    // Built standing: a foot already down has not landed.
    footDown.assign(def->feet.size(), 1);
    signals.assign((inputCount + def->outputCount()) * (mirror ? 2 : 1), 0.0f);
    efforts.assign(def->channels.size(), 0.0);
}

Humanoid::~Humanoid() {
    for (const JointParts& j : jointParts) {
        if (j.motor) dJointDestroy(j.motor);
        if (j.joint) dJointDestroy(j.joint);
    }
    parts.clear();
    SceneObject::body = nullptr;
}

void Humanoid::buildSegments(dWorldID world, dSpaceID space) {
    const std::size_t n = def->segments.size();
    carriers = carriersOf(*def);
    parts.resize(n);
    // The segments with bodies of their own first, in the definition's
    // order; then those that ride on them.
    for (const bool riders : {false, true}) {
        for (std::size_t i = 0; i < n; ++i) {
            const bool rides = carriers[i] != static_cast<int>(i);
            if (rides != riders) continue;
            const SegmentDefinition& s = def->segments[i];
            std::unique_ptr<SceneObject> segment =
                shapeOf(s, world, space, rides ? parts[carriers[i]]->getBody() : nullptr);
            // Worlds without contacts inside one figure tell its segments apart by this mark.
            dGeomSetData(segment->getGeom(), this);
            if (!rides) giveMass(s, *segment);
            parts[i] = std::move(segment);
        }
    }
    massCentres.assign(n, {0, 0, 0});
    for (std::size_t i = 0; i < n; ++i) {
        if (carriers[i] != static_cast<int>(i)) continue;
        if (std::count(carriers.begin(), carriers.end(), static_cast<int>(i)) > 1) {
            fuse(static_cast<int>(i));
        }
        rigidBodies.push_back(parts[i]->getBody());
    }
}

dMass Humanoid::massOf(const SegmentDefinition& s, const SceneObject& segment) const {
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

void Humanoid::giveMass(const SegmentDefinition& s, SceneObject& segment) const {
    if (s.massRule == MassRule::Unit) return;
    const dMass mass = massOf(s, segment);
    dBodySetMass(segment.getBody(), &mass);
}

// One rigid body for the carrier and every segment riding on it: their
// masses summed in the carrier's frame, the body's origin moved to their
// common centre of mass (where the engine needs it), and each geom placed
// at its offset from there.
void Humanoid::fuse(int carrier) {
    const SegmentDefinition& c = def->segments[carrier];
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
    for (std::size_t k = 0; k < parts.size(); ++k) {
        if (carriers[k] != carrier) continue;
        const SegmentDefinition& s = def->segments[k];
        Part part{parts[k].get(), {}, {}, s.turned || c.turned};
        const dVector3 apart{static_cast<double>(s.centre[0]) - c.centre[0],
                             static_cast<double>(s.centre[1]) - c.centre[1],
                             static_cast<double>(s.centre[2]) - c.centre[2], 0};
        dMultiply1_331(part.at, carrierTurn, apart);
        dMatrix3 turn;
        rotationOf(s, turn);
        dMultiply1_333(part.turn, carrierTurn, turn);
        dMass m = massOf(s, *parts[k]);
        if (part.turned) dMassRotate(&m, part.turn);
        dMassTranslate(&m, part.at[0], part.at[1], part.at[2]);
        dMassAdd(&total, &m);
        fused.push_back(part);
    }
    const std::array<double, 3> centre{total.c[0], total.c[1], total.c[2]};
    dMassTranslate(&total, -centre[0], -centre[1], -centre[2]);
    dBodySetMass(parts[carrier]->getBody(), &total);
    for (const Part& part : fused) {
        dGeomID geom = part.segment->getGeom();
        dGeomSetOffsetPosition(geom, part.at[0] - centre[0], part.at[1] - centre[1],
                               part.at[2] - centre[2]);
        if (part.turned) dGeomSetOffsetRotation(geom, part.turn);
    }
    massCentres[carrier] = centre;
}

void Humanoid::placeAt(Vec3d origin) {
    position = origin;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const SegmentDefinition& s = def->segments[i];
        if (carriers[i] != static_cast<int>(i)) continue;  // rides on its carrier
        if (parts[i]->offset()) {
            // A fused body's origin is its centre of mass, off the carrier's centre.
            dMatrix3 turn;
            rotationOf(s, turn);
            dVector3 centre;
            const dVector3 local{massCentres[i][0], massCentres[i][1], massCentres[i][2], 0};
            dMultiply0_331(centre, turn, local);
            dBodyID body = parts[i]->getBody();
            dBodySetPosition(body, static_cast<float>(origin.x + s.centre[0] + centre[0]),
                             static_cast<float>(origin.y + s.centre[1] + centre[1]),
                             static_cast<float>(origin.z + s.centre[2] + centre[2]));
            if (s.turned) setQuaternion(body, s);
            continue;
        }
        // The offsets are single precision; each sum is rounded to single
        // precision again on its way to the engine.
        parts[i]->setPosition(
            {origin.x + s.centre[0], origin.y + s.centre[1], origin.z + s.centre[2]});
        if (s.turned) setQuaternion(parts[i]->getBody(), s);
    }
}

Vec3d Humanoid::anchorOf(const JointDefinition& joint) const {
    // From the placed segment (no step has run yet), the offset added in
    // double precision.
    const Vec3d at = parts[joint.anchorSegment]->getPosition();
    return Vec3d{at.x + joint.anchorOffset[0], at.y + joint.anchorOffset[1],
                 at.z + joint.anchorOffset[2]};
}

void Humanoid::buildJoints(dWorldID world) {
    for (std::size_t index = 0; index < def->joints.size(); ++index) {
        const JointDefinition& j = def->joints[index];
        dBodyID parent = parts[j.parent]->getBody();
        dBodyID child = parts[j.child]->getBody();
        const Vec3d a = anchorOf(j);
        const float ax = static_cast<float>(a.x), ay = static_cast<float>(a.y),
                    az = static_cast<float>(a.z);
        JointParts& made = jointParts[index];
        switch (j.kind) {
            case JointKind::Fixed:
                continue;  // its child is part of its parent's body
            case JointKind::Hinge: {
                made.joint = dJointCreateHinge(world, nullptr);
                dJointAttach(made.joint, parent, child);
                dJointSetHingeAnchor(made.joint, ax, ay, az);
                const auto& d = j.axes[0].direction;
                dJointSetHingeAxis(made.joint, d[0], d[1], d[2]);
                break;
            }
            case JointKind::Universal: {
                made.joint = dJointCreateUniversal(world, nullptr);
                dJointAttach(made.joint, parent, child);
                dJointSetUniversalAnchor(made.joint, ax, ay, az);
                const auto& d1 = j.axes[0].direction;
                const auto& d2 = j.axes[1].direction;
                dJointSetUniversalAxis1(made.joint, d1[0], d1[1], d1[2]);
                dJointSetUniversalAxis2(made.joint, d2[0], d2[1], d2[2]);
                break;
            }
            case JointKind::Ball: {
                made.joint = dJointCreateBall(world, nullptr);
                dJointAttach(made.joint, parent, child);
                dJointSetBallAnchor(made.joint, ax, ay, az);
                // Euler mode: the first axis turns with the parent, the last
                // with the child, the middle one is their cross product.
                made.motor = dJointCreateAMotor(world, nullptr);
                dJointAttach(made.motor, parent, child);
                dJointSetAMotorMode(made.motor, dAMotorEuler);
                dJointSetAMotorNumAxes(made.motor, 3);
                const auto& d0 = j.axes[0].direction;
                const auto& d2 = j.axes[2].direction;
                dJointSetAMotorAxis(made.motor, 0, 1, d0[0], d0[1], d0[2]);
                dJointSetAMotorAxis(made.motor, 2, 2, d2[0], d2[1], d2[2]);
                break;
            }
        }
        for (std::size_t k = 0; k < j.axes.size(); ++k) {
            if (!j.axes[k].stops) continue;
            // Stops are single precision, as the figures built before bodies
            // were files handed them over.
            const int joint = static_cast<int>(index), axis = static_cast<int>(k);
            setAxisParam(j.kind, joint, axis, dParamLoStop, (*j.axes[k].stops)[0]);
            setAxisParam(j.kind, joint, axis, dParamHiStop, (*j.axes[k].stops)[1]);
        }
    }
}

void Humanoid::setUpMotors() {
    int driven = 0;
    for (const ChannelDefinition& c : def->channels) {
        if (c.control == ControlMode::Target && jointParts[c.joint].feedback < 0) {
            jointParts[c.joint].feedback = driven++;
        }
    }
    feedback.resize(driven);
    for (const ChannelDefinition& c : def->channels) {
        if (c.control == ControlMode::Torque) {
            anyTorqueChannel = true;
            continue;
        }
        setAxisParam(c.kind, c.joint, c.axis, dParamFMax, c.torque);
        setAxisParam(c.kind, c.joint, c.axis, dParamFudgeFactor, c.fudge);
        // The motor's torque is read back after each step as the effort spent.
        dJointSetFeedback(driver(c.joint), &feedback[jointParts[c.joint].feedback]);
    }
    for (const BodyDefinition::Held& h : def->held) {
        setAxisParam(h.kind, h.joint, h.axis, dParamFMax,
                     def->joints[h.joint].axes[h.axis].hold->torque);
    }
}

dJointID Humanoid::driver(int joint) const {
    const JointParts& j = jointParts[joint];
    return j.motor ? j.motor : j.joint;
}

double Humanoid::angle(JointKind kind, int joint, int axis) const {
    const JointParts& j = jointParts[joint];
    switch (kind) {
        case JointKind::Hinge:
            return dJointGetHingeAngle(j.joint);
        case JointKind::Universal:
            return axis == 0 ? dJointGetUniversalAngle1(j.joint)
                             : dJointGetUniversalAngle2(j.joint);
        case JointKind::Ball:
            return dJointGetAMotorAngle(j.motor, axis);
        case JointKind::Fixed:
            break;
    }
    return 0;
}

void Humanoid::setAxisParam(JointKind kind, int joint, int axis, int parameter,
                            double value) const {
    const JointParts& j = jointParts[joint];
    switch (kind) {
        case JointKind::Hinge:
            dJointSetHingeParam(j.joint, parameter, value);
            break;
        case JointKind::Universal:
            dJointSetUniversalParam(j.joint, forAxis(parameter, axis), value);
            break;
        case JointKind::Ball:
            dJointSetAMotorParam(j.motor, forAxis(parameter, axis), value);
            break;
        case JointKind::Fixed:
            break;
    }
}

void Humanoid::addAxisTorque(JointKind kind, int joint, int axis, double torque) const {
    const JointParts& j = jointParts[joint];
    switch (kind) {
        case JointKind::Hinge:
            dJointAddHingeTorque(j.joint, torque);
            break;
        case JointKind::Universal:
            dJointAddUniversalTorques(j.joint, axis == 0 ? torque : 0, axis == 1 ? torque : 0);
            break;
        case JointKind::Ball:
            dJointAddAMotorTorques(j.motor, axis == 0 ? torque : 0, axis == 1 ? torque : 0,
                                   axis == 2 ? torque : 0);
            break;
        case JointKind::Fixed:
            break;
    }
}

void Humanoid::axisDirection(JointKind kind, int joint, int axis, dVector3 direction) const {
    const JointParts& j = jointParts[joint];
    switch (kind) {
        case JointKind::Hinge:
            dJointGetHingeAxis(j.joint, direction);
            break;
        case JointKind::Universal:
            axis == 0 ? dJointGetUniversalAxis1(j.joint, direction)
                      : dJointGetUniversalAxis2(j.joint, direction);
            break;
        case JointKind::Ball:
            dJointGetAMotorAxis(j.motor, axis, direction);
            break;
        case JointKind::Fixed:
            break;
    }
}

void Humanoid::lockJoints() {
    for (std::size_t j = 0; j < def->joints.size(); ++j) {
        for (std::size_t k = 0; k < def->joints[j].axes.size(); ++k) {
            const int joint = static_cast<int>(j), axis = static_cast<int>(k);
            // ODE refuses a low stop above the high one, so both are opened first.
            setAxisParam(joint, axis, dParamLoStop, -dInfinity);
            setAxisParam(joint, axis, dParamHiStop, dInfinity);
            setAxisParam(joint, axis, dParamLoStop, 0);
            setAxisParam(joint, axis, dParamHiStop, 0);
        }
    }
}

const BoxBody& Humanoid::box(int segment) const {
    if (def->segments[segment].shape != SegmentShape::Box) {
        throw std::invalid_argument("segment '" + def->segments[segment].name + "' is no box");
    }
    return static_cast<const BoxBody&>(*parts[segment]);
}

SceneObject& Humanoid::segment(const std::string& name) const {
    const int i = def->segmentIndex(name);
    if (i < 0)
        throw std::invalid_argument("body '" + def->name + "' has no segment '" + name + "'");
    return *parts[i];
}

std::vector<dJointID> Humanoid::joints() const {
    std::vector<dJointID> all;
    for (const JointParts& j : jointParts) all.push_back(j.joint);
    return all;
}

dJointID Humanoid::joint(const std::string& name) const {
    for (std::size_t i = 0; i < def->joints.size(); ++i) {
        if (def->joints[i].name == name) return jointParts[i].joint;
    }
    throw std::invalid_argument("body '" + def->name + "' has no joint '" + name + "'");
}

Humanoid* Humanoid::setNetwork(NeuralNet* net) {
    network = net;
    return this;
}

void Humanoid::adoptNetwork(std::unique_ptr<NeuralNet> net) {
    ownedNetwork = std::move(net);
    network = ownedNetwork.get();
}

double Humanoid::heightOver(const std::string& upper, const std::string& lower) {
    return segment(upper).getPosition().y - segment(lower).getPosition().y;
}

double lowestCorner(const BoxBody& box) {
    const dReal* p = dGeomGetPosition(box.getGeom());
    const dReal* r = dGeomGetRotation(box.getGeom());
    const double h[3] = {box.getLengthX() / 2.0, box.getLengthY() / 2.0, box.getLengthZ() / 2.0};
    // ODE keeps rows of four: row 1 says how far each local axis reaches in y.
    return p[1] - (std::fabs(r[4]) * h[0] + std::fabs(r[5]) * h[1] + std::fabs(r[6]) * h[2]);
}

double Humanoid::lowestPoint(int segment) const {
    if (def->segments[segment].shape == SegmentShape::Box) return lowestCorner(box(segment));
    const auto& sphere = static_cast<const SphereBody&>(*parts[segment]);
    return dGeomGetPosition(sphere.getGeom())[1] - sphere.getRadius();
}

double Humanoid::highestPoint(int segment) const {
    // As high over the centre as the lowest point lies under it.
    const double centre = dGeomGetPosition(parts[segment]->getGeom())[1];
    return 2 * centre - lowestPoint(segment);
}

void Humanoid::senseInto(float* values, long clock) {
    const LevelFrame frame(dBodyGetWorld(rigidBodies.front()));
    for (const SenseDefinition& sense : def->senses) {
        // Every value is worked out in double and handed to the network in
        // single precision.
        double v[2] = {0, 0};
        switch (sense.kind) {
            case SenseKind::Clock: {
                const double phase =
                    2 * M_PI * static_cast<double>(clock % sense.steps) / sense.steps;
                v[0] = std::sin(phase);
                v[1] = std::cos(phase);
                break;
            }
            case SenseKind::Tilt: {
                // The up axis is column 1 of the rotation: its forward part
                // leans the segment forward, its left part to the left.
                const dReal* r = dGeomGetRotation(parts[sense.segment]->getGeom());
                const dReal upAxis[3] = {r[1], r[5], r[9]};
                v[0] = frame.forward(upAxis);
                v[1] = frame.left(upAxis);
                break;
            }
            case SenseKind::TiltRate: {
                // Turning about left leans forward, about forward to the right.
                const dReal* w = dBodyGetAngularVel(parts[sense.segment]->getBody());
                v[0] = frame.left(w) / sense.scale;
                v[1] = frame.forward(w) / sense.scale;
                break;
            }
            case SenseKind::Velocity: {
                const SceneObject& segment = *parts[sense.segment];
                dVector3 pointVelocity;
                const dReal* u = dBodyGetLinearVel(segment.getBody());
                if (carriers[sense.segment] != sense.segment) {
                    // A segment riding on another moves as that point of the body does.
                    const dReal* p = dGeomGetPosition(segment.getGeom());
                    dBodyGetPointVel(segment.getBody(), p[0], p[1], p[2], pointVelocity);
                    u = pointVelocity;
                }
                v[0] = frame.forward(u) / sense.scale;
                v[1] = frame.left(u) / sense.scale;
                break;
            }
            case SenseKind::CentreOfMassVelocity: {
                double mass = 0, momentum[3] = {0, 0, 0};
                for (dBodyID b : rigidBodies) {
                    dMass m;
                    dBodyGetMass(b, &m);
                    const dReal* u = dBodyGetLinearVel(b);
                    for (int k = 0; k < 3; ++k) momentum[k] += m.mass * u[k];
                    mass += m.mass;
                }
                const dReal u[3] = {momentum[0] / mass, momentum[1] / mass, momentum[2] / mass};
                v[0] = frame.forward(u) / sense.scale;
                v[1] = frame.left(u) / sense.scale;
                break;
            }
            case SenseKind::StanceOffset: {
                double mass = 0, centre[3] = {0, 0, 0};
                for (dBodyID b : rigidBodies) {
                    dMass m;
                    dBodyGetMass(b, &m);
                    const dReal* p = dBodyGetPosition(b);
                    for (int k = 0; k < 3; ++k) centre[k] += m.mass * p[k];
                    mass += m.mass;
                }
                int stance = def->feet[0];
                for (int foot : def->feet) {
                    if (lowestPoint(foot) < lowestPoint(stance)) stance = foot;
                }
                // The centre of the sole, the face at the foot's local -y.
                const BoxBody& foot = box(stance);
                const dReal* p = dGeomGetPosition(foot.getGeom());
                const dReal* r = dGeomGetRotation(foot.getGeom());
                const double half = foot.getLengthY() / 2.0;
                dReal offset[3];
                for (int k = 0; k < 3; ++k)
                    offset[k] = p[k] - r[4 * k + 1] * half - centre[k] / mass;
                v[0] = frame.forward(offset) / sense.scale;
                v[1] = frame.left(offset) / sense.scale;
                break;
            }
            case SenseKind::Height: {
                const Vec3d a = parts[sense.segment]->getPosition();
                const Vec3d b = parts[sense.other]->getPosition();
                const dReal rise[3] = {a.x - b.x, a.y - b.y, a.z - b.z};
                v[0] = frame.up(rise) / sense.scale;
                break;
            }
            case SenseKind::JointAngle:
                v[0] = angle(sense.joint, sense.axis);
                break;
            case SenseKind::Bias:
                v[0] = 1;
                break;
            case SenseKind::SoleHeightDifference:
                v[0] = lowestPoint(sense.segment) - lowestPoint(sense.other);
                break;
            case SenseKind::FootContact:
                v[0] = lowestPoint(sense.segment) < kGroundHeight + kFootTouching ? 1.0 : 0.0;
                break;
        }
        const int count = valueCount(sense.kind);
        for (int k = 0; k < count; ++k) *values++ = static_cast<float>(v[k]);
    }
}

bool Humanoid::mirrored() const {
    if (halvesEndAtLanding()) return imageHalf;
    return mirror && (controlSteps / def->mirror->steps) % 2 == 1;
}

void Humanoid::turnHalfAtLanding() {
    bool landed = false;
    for (std::size_t i = 0; i < def->feet.size(); ++i) {
        const bool down = lowestPoint(def->feet[i]) < kGroundHeight + kFootTouching;
        landed = landed || (down && !footDown[i]);
        footDown[i] = down;
    }
    const long lasted = controlSteps - halfBegan;
    if (lasted >= def->mirror->steps || (landed && lasted >= def->mirror->landingAfter)) {
        imageHalf = !imageHalf;
        halfBegan = controlSteps;
    }
}

const float* Humanoid::networkInputs() {
    float* inputs = signals.data();
    // Halves that end at a landing: the clock reads how far into its half
    // the figure is, on either side.
    const long clock = halvesEndAtLanding() ? controlSteps - halfBegan : controlSteps;
    if (!mirrored()) {
        senseInto(inputs, clock);
        return inputs;
    }
    // The image's clock runs half a turn of the mirror behind, so that a
    // symmetric gait shows the network the same inputs on either side.
    const long steps = def->mirror->steps;  // mirrored from the first `steps` on
    senseInto(inputs, halvesEndAtLanding() ? clock : controlSteps - steps);
    float* image = inputs + inputCount + def->outputCount();
    for (int i = 0; i < inputCount; ++i) {
        image[i] = mirror->inputSign[i] * inputs[mirror->inputFrom[i]];
    }
    return image;
}

const float* Humanoid::channelOutputs(const float* outputs) {
    if (!mirrored()) return outputs;
    float* driven = signals.data() + 2 * inputCount + def->outputCount();
    for (int i = 0; i < def->outputCount(); ++i) {
        driven[i] = mirror->outputSign[i] * outputs[mirror->outputFrom[i]];
    }
    return driven;
}

std::vector<float> Humanoid::senseInputs() {
    const float* inputs = networkInputs();
    return std::vector<float>(inputs, inputs + inputCount);
}

std::vector<float> Humanoid::torquesFor(const std::vector<float>& out) const {
    std::vector<float> torques(def->channels.size());
    for (std::size_t i = 0; i < torques.size(); ++i) {
        torques[i] =
            static_cast<float>(static_cast<double>(out[i]) * channelLimit(static_cast<int>(i)));
    }
    return torques;
}

std::vector<double> Humanoid::targetsFor(const std::vector<float>& out) const {
    std::vector<double> targets(def->channels.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        const ChannelDefinition& c = def->channels[i];
        // Piecewise linear about the built pose, so that a silent network
        // holds the figure as it was built: standing.
        const double o = std::clamp(static_cast<double>(out[i]), -1.0, 1.0);
        targets[i] = o >= 0 ? o * c.range[1] : -o * c.range[0];
    }
    return targets;
}

const std::vector<double>& Humanoid::channelEfforts() const {
    for (std::size_t i = 0; i < def->channels.size(); ++i) {
        const ChannelDefinition& c = def->channels[i];
        if (c.control == ControlMode::Torque) continue;  // set as it was applied
        // What the axis's motor and stops pushed about it in the last step.
        dVector3 axis;
        axisDirection(c.kind, c.joint, c.axis, axis);
        const dReal* t = feedback[jointParts[c.joint].feedback].t1;
        efforts[i] = t[0] * axis[0] + t[1] * axis[1] + t[2] * axis[2];
    }
    return efforts;
}

void Humanoid::discardTorqueWhileResting() {
    // The engine neither applies nor clears the accumulators of a disabled
    // body, so a resting figure whose network keeps pushing would store up
    // every cycle's torque and receive it all at once when a contact wakes it.
    // A resting figure keeps only the current cycle's torque.
    for (dBodyID b : rigidBodies) {
        if (!dBodyIsEnabled(b)) dBodySetTorque(b, 0, 0, 0);
    }
}

void Humanoid::controlStep() {
    if (!network) return;
    float* outputs = signals.data() + inputCount;
    if (halvesEndAtLanding()) turnHalfAtLanding();
    network->evaluate(networkInputs(), outputs);
    if (outputFilter) outputFilter(outputs, static_cast<int>(def->channels.size()));
    const float* driven = channelOutputs(outputs);
    ++controlSteps;
    if (anyTorqueChannel) discardTorqueWhileResting();
    const std::size_t channels = def->channels.size();
    for (std::size_t i = 0; i < channels; ++i) {
        const ChannelDefinition& c = def->channels[i];
        if (c.control == ControlMode::Target) {
            const double o = std::clamp(static_cast<double>(driven[i]), -1.0, 1.0);
            const double target = o >= 0 ? o * c.range[1] : -o * c.range[0];
            const double error = target - angle(c.kind, c.joint, c.axis);
            setAxisParam(c.kind, c.joint, c.axis, dParamVel, c.gain * error);
        } else {
            const float torque = static_cast<float>(static_cast<double>(driven[i]) * c.torque);
            addAxisTorque(c.kind, c.joint, c.axis, torque);
            efforts[i] = torque;
        }
    }
    for (const BodyDefinition::Held& h : def->held) {
        setAxisParam(h.kind, h.joint, h.axis, dParamVel, -h.gain * angle(h.kind, h.joint, h.axis));
    }
}

bool Humanoid::outputsFinite() const {
    if (!network) return true;
    const float* outputs = signals.data() + inputCount;
    for (std::size_t i = 0; i < def->channels.size(); ++i) {
        if (!std::isfinite(outputs[i])) return false;
    }
    return true;
}

bool Humanoid::plausible() const {
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const SceneObject& segment = *parts[i];
        const dReal* p = dGeomGetPosition(segment.getGeom());
        const dReal* v = dBodyGetLinearVel(segment.getBody());
        const dReal* w = dBodyGetAngularVel(segment.getBody());
        for (int k = 0; k < 3; ++k) {
            if (!std::isfinite(p[k]) || !std::isfinite(v[k]) || !std::isfinite(w[k])) return false;
        }
        // Wholly under the ground: it went through. A hard landing presses a
        // foot's centre under it for a step (a walker's 0.3 thick sole coming
        // down at 9 units/s sinks 0.15 a step), and the contact pushes it out.
        if (highestPoint(static_cast<int>(i)) < kGroundHeight) return false;
        if (std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) > def->limits.speed) return false;
    }
    for (std::size_t i = 0; i < jointParts.size(); ++i) {
        dJointID j = jointParts[i].joint;
        dVector3 a, b;
        switch (def->joints[i].kind) {
            case JointKind::Fixed:
                continue;  // nothing to drift apart
            case JointKind::Hinge:
                dJointGetHingeAnchor(j, a);
                dJointGetHingeAnchor2(j, b);
                break;
            case JointKind::Universal:
                dJointGetUniversalAnchor(j, a);
                dJointGetUniversalAnchor2(j, b);
                break;
            case JointKind::Ball:
                dJointGetBallAnchor(j, a);
                dJointGetBallAnchor2(j, b);
                break;
        }
        if (!(length(a, b) <= def->limits.anchorDrift)) return false;
    }
    return true;
}

void Humanoid::draw(Renderer& renderer) {
    // A material is set only where the colour changes, the first always.
    const Colour* current = nullptr;
    for (std::size_t i = 0; i < parts.size(); ++i) {
        const Colour& colour = def->segments[i].colour;
        if (!current || colour != *current) {
            renderer.setMaterial(colour);
            current = &colour;
        }
        parts[i]->draw(renderer);
    }
}

void Humanoid::setPosition(Vec3d p) {
    const Vec3d from = getTorso().getPosition();
    for (std::size_t i = 0; i < parts.size(); ++i) {
        if (carriers[i] != static_cast<int>(i)) continue;  // moves with its carrier
        SceneObject& segment = *parts[i];
        const Vec3d at = segment.getPosition();
        segment.setPosition({at.x + p.x - from.x, at.y + p.y - from.y, at.z + p.z - from.z});
    }
    position = p;
}

Vec3d Humanoid::getPosition() {
    position = getTorso().getPosition();
    return position;
}

}  // namespace gaitlab

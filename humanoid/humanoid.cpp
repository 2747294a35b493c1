/*
 * Runs a built figure through its life. Construction has the engine parts built from the
 * definition, then hands them to the senses and the actuation; each control step passes the senses
 * through the controller and its outputs on to the actuation. Segments fused by fixed joints share
 * one body, so code that moves the figure skips riders, while checks and drawing visit every
 * segment. The destructor takes the engine's objects down again, joints before segments.
 */
#include "humanoid/humanoid.h"

#include <cmath>
#include <stdexcept>
#include <utility>

#include "humanoid/figure_build.h"
#include "humanoid/joint_kinds.h"

namespace gaitlab {

namespace {

double length(const dReal* a, const dReal* b) {
    return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                     (a[2] - b[2]) * (a[2] - b[2]));
}

}  // namespace

// Members initialise in the header's order, each using earlier ones: `def` before the parts built
// from it, the parts and `walking` before the senses. Every geom carries `this` as its mark, so
// the figure must stay at its address.
Humanoid::Humanoid(SimWorld& sim, std::shared_ptr<const BodyDefinition> definition,
                   const Placement& placement, HeldNetwork network)
    : def(std::move(definition)),
      parts(buildFigure(sim, *def, placement, this)),
      senses(*def, parts, walking),
      controller(*def, std::move(network)),
      actuation(*def, parts) {
    SceneObject::body = getTorso().getBody();
    // The frame's origin for now; getPosition replaces it with the torso's centre.
    position = placement.origin;
}

Humanoid::~Humanoid() {
    for (const EngineJoint& j : parts.joints) {
        if (j.motor) dJointDestroy(j.motor);
        if (j.joint) dJointDestroy(j.joint);
    }
    parts.segments.clear();
    // This was only a copy of the torso's body pointer, and the segment it came from is gone by
    // now.
    SceneObject::body = nullptr;
}

void Humanoid::controlStep() {
    const float* driven = controller.step(senses);
    if (driven) actuation.drive(driven);
}

Humanoid* Humanoid::setNetwork(HeldNetwork network) {
    controller.setNetwork(std::move(network));
    return this;
}

std::vector<float> Humanoid::torquesFor(const std::vector<float>& out) const {
    std::vector<float> torques(def->channels.size());
    // `out` is indexed without a check, so it needs at least one value per channel.
    for (std::size_t i = 0; i < torques.size(); ++i) {
        torques[i] = channelTorque(def->channels[i], out[i]);
    }
    return torques;
}

std::vector<double> Humanoid::targetsFor(const std::vector<float>& out) const {
    std::vector<double> targets(def->channels.size());
    for (std::size_t i = 0; i < targets.size(); ++i) {
        targets[i] = channelTarget(def->channels[i], out[i]);
    }
    return targets;
}

void Humanoid::lockJoints() {
    for (std::size_t j = 0; j < def->joints.size(); ++j) {
        const JointKindRow& kind = jointKind(def->joints[j].kind);
        for (std::size_t k = 0; k < def->joints[j].axes.size(); ++k) {
            const int axis = static_cast<int>(k);
            // ODE refuses a low stop above the high one, so both are opened first.
            kind.setParam(parts.joints[j], axis, dParamLoStop, -dInfinity);
            kind.setParam(parts.joints[j], axis, dParamHiStop, dInfinity);
            // With stops of -1 and -0.2, a low stop of 0 would lie above the old high one; after
            // opening, 0 fits under infinity, and then the high stop can come down to meet it.
            kind.setParam(parts.joints[j], axis, dParamLoStop, 0);
            kind.setParam(parts.joints[j], axis, dParamHiStop, 0);
        }
    }
}

bool Humanoid::plausible() const {
    for (std::size_t i = 0; i < parts.segments.size(); ++i) {
        const SceneObject& segment = *parts.segments[i];
        const dReal* p = dGeomGetPosition(segment.getGeom());
        const dReal* v = dBodyGetLinearVel(segment.getBody());
        const dReal* w = dBodyGetAngularVel(segment.getBody());
        for (int k = 0; k < 3; ++k) {
            // Tested before the limits below, because a NaN makes their comparisons false and
            // would slip through as plausible. Spin is checked only for being finite.
            if (!std::isfinite(p[k]) || !std::isfinite(v[k]) || !std::isfinite(w[k])) return false;
        }
        // Wholly under the ground: it went through. A hard landing presses a
        // foot's centre under it for a step (a walker's 0.3 thick sole coming
        // down at 9 units/s sinks 0.15 a step), and the contact pushes it out.
        if (highestPoint(def->segments[i], segment) < kGroundHeight) return false;
        if (std::sqrt(v[0] * v[0] + v[1] * v[1] + v[2] * v[2]) > def->limits.speed) return false;
    }
    for (std::size_t i = 0; i < parts.joints.size(); ++i) {
        dVector3 a, b;
        // A fixed joint has nothing to drift apart.
        if (!jointKind(def->joints[i].kind).anchors(parts.joints[i], a, b)) continue;
        // Negated so that a NaN distance fails too, which a plain `>` would let pass.
        if (!(length(a, b) <= def->limits.anchorDrift)) return false;
    }
    return true;
}

void Humanoid::draw(Renderer& renderer) {
    // A material is set only where the colour changes, the first always.
    const Colour* current = nullptr;
    for (std::size_t i = 0; i < parts.segments.size(); ++i) {
        const Colour& colour = def->segments[i].colour;
        if (!current || colour != *current) {
            renderer.setMaterial(colour);
            current = &colour;
        }
        parts.segments[i]->draw(renderer);
    }
}

void Humanoid::setPosition(Vec3d p) {
    // Read once before the loop, since the torso moves within it. All bodies shift by the same p -
    // from: with the torso going from y 1 to 3, a foot at -2 goes to 0.
    const Vec3d from = getTorso().getPosition();
    for (std::size_t i = 0; i < parts.segments.size(); ++i) {
        if (parts.rides(static_cast<int>(i))) continue;  // moves with its carrier
        SceneObject& segment = *parts.segments[i];
        const Vec3d at = segment.getPosition();
        segment.setPosition({at.x + p.x - from.x, at.y + p.y - from.y, at.z + p.z - from.z});
    }
    position = p;
}

Vec3d Humanoid::getPosition() {
    position = getTorso().getPosition();
    return position;
}

const BoxBody& Humanoid::box(int segment) const { return boxOf(*def, parts, segment); }

SceneObject& Humanoid::segment(const std::string& name) const {
    const int i = def->segmentIndex(name);
    // A negative index means the definition has no such name.
    if (i < 0)
        throw std::invalid_argument("body '" + def->name + "' has no segment '" + name + "'");
    return *parts.segments[i];
}

std::vector<dJointID> Humanoid::joints() const {
    std::vector<dJointID> all;
    // Null entries of fixed joints are kept, so indices match the definition's.
    for (const EngineJoint& j : parts.joints) all.push_back(j.joint);
    return all;
}

dJointID Humanoid::joint(const std::string& name) const {
    for (std::size_t i = 0; i < def->joints.size(); ++i) {
        if (def->joints[i].name == name) return parts.joints[i].joint;
    }
    throw std::invalid_argument("body '" + def->name + "' has no joint '" + name + "'");
}

// Measured between centres, so it turns negative once `upper` sinks below `lower`; an unknown name
// throws.
double Humanoid::heightOver(const std::string& upper, const std::string& lower) {
    return segment(upper).getPosition().y - segment(lower).getPosition().y;
}

}  // namespace gaitlab

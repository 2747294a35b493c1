#include "humanoid/humanoid.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace gaitlab {

namespace {

// Stops in radians, handed to the engine in single precision as written.
constexpr float kNeckLimit = 1.0472f;
constexpr float kElbowLo = 0.0f, kElbowHi = 2.51328f;
constexpr float kHipLo = -0.5236f, kHipHi = 2.3562f;
constexpr float kKneeLo = -1.5708f, kKneeHi = 0.0f;

// Full edge lengths of a segment as multiples of the figure's scale.
struct Extent {
    double x, y, z;
};
constexpr Extent kTorso{1.0, 2.0, 0.5};
constexpr double kHeadRadius = 0.5;
constexpr Extent kArmSegment{0.5, 1.5, 0.4};  // upper arms and forearms alike
constexpr Extent kThigh{0.6, 1.7, 0.5};
constexpr Extent kShin{0.5, 1.7, 0.5};

std::unique_ptr<BoxBody> makeBox(dWorldID world, dSpaceID space, float scale, Extent e) {
    return std::make_unique<BoxBody>(world, space, static_cast<float>(scale * e.x),
                                     static_cast<float>(scale * e.y),
                                     static_cast<float>(scale * e.z));
}

dJointID makeHinge(dWorldID world, BoxBody& body1, SceneObject& body2, Vec3d anchor, float lo,
                   float hi, bool hasStops) {
    dJointID joint = dJointCreateHinge(world, nullptr);
    dJointAttach(joint, body1.getBody(), body2.getBody());
    dJointSetHingeAnchor(joint, static_cast<float>(anchor.x), static_cast<float>(anchor.y),
                         static_cast<float>(anchor.z));
    dJointSetHingeAxis(joint, 1, 0, 0);
    if (hasStops) {
        dJointSetHingeParam(joint, dParamLoStop, lo);
        dJointSetHingeParam(joint, dParamHiStop, hi);
    }
    return joint;
}

Vec3d offset(Vec3d p, double dx, double dy, double dz) {
    return Vec3d{p.x + dx, p.y + dy, p.z + dz};
}

// Each hinge's range in driving order, for target control; the shoulders
// have no stops and take the settings' range instead.
struct Range {
    double lo, hi;
};
std::array<Range, 8> targetRanges(double shoulderRange) {
    const Range shoulder{-shoulderRange, shoulderRange};
    const Range elbow{kElbowLo, kElbowHi};
    const Range hip{kHipLo, kHipHi};
    const Range knee{kKneeLo, kKneeHi};
    return {shoulder, shoulder, elbow, elbow, hip, hip, knee, knee};
}

}  // namespace

Placement placementFor(const HumanoidSettings& settings, RandomSource& random) {
    if (settings.placing == Placing::FixedSpot) return Placement{settings.spot, {0, 0, 0}};
    const int x = random.next() % 20 - 10;
    const int z = random.next() % 20 - 10;
    const int fz = random.next() % 2000 - 1000;
    const int fx = random.next() % 2000 - 1000;
    return Placement{{static_cast<double>(x), settings.spot.y, static_cast<double>(z)},
                     {static_cast<double>(fx), 0, static_cast<double>(fz)}};
}

Humanoid::Humanoid(SimWorld& sim, const ProgramDefinition& program, const Placement& placement,
                   NeuralNet* net)
    : settings(program.figure), network(net) {
    buildSegments(sim.getWorld(), sim.getSpace(), program.scale);
    body = torso->getBody();
    for (SceneObject* segment : segments()) {
        // Worlds without contacts inside one figure tell its segments apart by this mark.
        dGeomSetData(segment->getGeom(), this);
        if (settings.density > 0) giveMassByVolume(*segment);
    }
    placeAt(placement.torso.x, placement.torso.y, placement.torso.z);
    const Vec3d& push = placement.push;
    if (push.x != 0 || push.y != 0 || push.z != 0) {
        dBodyAddForce(body, push.x, push.y, push.z);  // consumed by the next world step that runs
    }
    buildJoints(sim.getWorld());
    setUpMotors();
}

double Humanoid::torsoAboveFeet(float scale) {
    // In single precision, as the segments' lengths are kept.
    const float torsoHalf = static_cast<float>(scale * kTorso.y) / 2;
    return torsoHalf + static_cast<float>(scale * kThigh.y) + static_cast<float>(scale * kShin.y);
}

void Humanoid::giveMassByVolume(SceneObject& segment) {
    dMass mass;
    if (&segment == head.get()) {
        dMassSetSphere(&mass, settings.density, head->getRadius());
    } else {
        const auto& box = static_cast<BoxBody&>(segment);
        dMassSetBox(&mass, settings.density, box.getLengthX(), box.getLengthY(), box.getLengthZ());
    }
    dBodySetMass(segment.getBody(), &mass);
}

void Humanoid::setUpMotors() {
    if (settings.control == ControlMode::Target) {
        const std::array<dJointID, 8> joints = hinges();
        for (int i = 0; i < 8; ++i) {
            dJointSetHingeParam(joints[i], dParamFMax, channelLimit(i));
            dJointSetHingeParam(joints[i], dParamFudgeFactor, settings.motorFudge);
            // The motor's torque is read back after each step as the effort spent.
            dJointSetFeedback(joints[i], &feedback[i]);
        }
    }
    if (settings.neckGain > 0) {
        dJointSetUniversalParam(neck, dParamFMax, settings.neckTorque);
        dJointSetUniversalParam(neck, dParamFMax2, settings.neckTorque);
    }
}

void Humanoid::lockJoints() {
    // ODE refuses a low stop above the high one, so both are opened first.
    for (dJointID hinge : hinges()) {
        dJointSetHingeParam(hinge, dParamLoStop, -dInfinity);
        dJointSetHingeParam(hinge, dParamHiStop, dInfinity);
        dJointSetHingeParam(hinge, dParamLoStop, 0);
        dJointSetHingeParam(hinge, dParamHiStop, 0);
    }
    for (auto [lo, hi] : {std::pair{dParamLoStop, dParamHiStop}, {dParamLoStop2, dParamHiStop2}}) {
        dJointSetUniversalParam(neck, lo, -dInfinity);
        dJointSetUniversalParam(neck, hi, dInfinity);
        dJointSetUniversalParam(neck, lo, 0);
        dJointSetUniversalParam(neck, hi, 0);
    }
}

double Humanoid::channelLimit(int channel) const {
    return static_cast<double>(settings.torquePerOutput) * settings.gains[channel];
}

Humanoid::~Humanoid() {
    for (dJointID joint : {rightElbow, leftElbow, rightShoulder, leftShoulder, neck, rightHip,
                           leftHip, rightKnee, leftKnee}) {
        if (joint) dJointDestroy(joint);
    }
    head.reset();
    torso.reset();
    rightUpperArm.reset();
    leftUpperArm.reset();
    rightForearm.reset();
    leftForearm.reset();
    rightThigh.reset();
    leftThigh.reset();
    rightShin.reset();
    leftShin.reset();
    body = nullptr;
}

void Humanoid::buildSegments(dWorldID world, dSpaceID space, float scale) {
    torso = makeBox(world, space, scale, kTorso);
    head = std::make_unique<SphereBody>(world, space, static_cast<float>(scale * kHeadRadius));
    rightUpperArm = makeBox(world, space, scale, kArmSegment);
    leftUpperArm = makeBox(world, space, scale, kArmSegment);
    rightForearm = makeBox(world, space, scale, kArmSegment);
    leftForearm = makeBox(world, space, scale, kArmSegment);
    rightThigh = makeBox(world, space, scale, kThigh);
    leftThigh = makeBox(world, space, scale, kThigh);
    rightShin = makeBox(world, space, scale, kShin);
    leftShin = makeBox(world, space, scale, kShin);
}

void Humanoid::placeAt(double x, double y, double z) {
    position = Vec3d{x, y, z};
    // Offsets in single precision; the left side mirrors the right's lengths.
    const float w = torso->getLengthX(), h = torso->getLengthY();
    const float armLx = rightUpperArm->getLengthX(), armLy = rightUpperArm->getLengthY();
    const float foreLx = rightForearm->getLengthX(), foreLy = rightForearm->getLengthY();
    const float thighLx = rightThigh->getLengthX(), thighLy = rightThigh->getLengthY();
    const float shinLx = rightShin->getLengthX(), shinLy = rightShin->getLengthY();

    const float a = w / 2 + armLx / 2, b = h / 2 - armLy / 2;
    const float c = w / 2 + foreLx / 2, d = h / 2 - armLy - foreLy / 2;
    const float e = w / 2 - thighLx / 2, f = -h / 2 - thighLy / 2;
    const float g = w / 2 - shinLx / 2, hh = -h / 2 - thighLy - shinLy / 2;

    torso->setPosition({x, y, z});
    head->setPosition({x, y + (h / 2 + head->getRadius()), z});
    rightUpperArm->setPosition({x - a, y + b, z});
    leftUpperArm->setPosition({x + a, y + b, z});
    rightForearm->setPosition({x - c, y + d, z});
    leftForearm->setPosition({x + c, y + d, z});
    rightThigh->setPosition({x - e, y + f, z});
    leftThigh->setPosition({x + e, y + f, z});
    rightShin->setPosition({x - g, y + hh, z});
    leftShin->setPosition({x + g, y + hh, z});
}

void Humanoid::buildJoints(dWorldID world) {
    // Anchors come from the placed segments (no step has run yet), half
    // lengths added in double precision.
    const Vec3d torsoAt = torso->getPosition();
    const double torsoHalfX = torso->getLengthX() / 2.0, torsoHalfY = torso->getLengthY() / 2.0;

    neck = dJointCreateUniversal(world, nullptr);
    dJointAttach(neck, torso->getBody(), head->getBody());
    const Vec3d neckAt = offset(torsoAt, 0, torsoHalfY, 0);
    dJointSetUniversalAnchor(neck, static_cast<float>(neckAt.x), static_cast<float>(neckAt.y),
                             static_cast<float>(neckAt.z));
    dJointSetUniversalAxis1(neck, 1, 0, 0);  // nodding
    dJointSetUniversalAxis2(neck, 0, 0, 1);  // tilting sideways; the head cannot turn about y
    dJointSetUniversalParam(neck, dParamLoStop, -kNeckLimit);
    dJointSetUniversalParam(neck, dParamHiStop, kNeckLimit);
    dJointSetUniversalParam(neck, dParamLoStop2, -kNeckLimit);
    dJointSetUniversalParam(neck, dParamHiStop2, kNeckLimit);

    // The shoulders have no stops: the arms swing full circle.
    rightShoulder = makeHinge(world, *torso, *rightUpperArm,
                              offset(torsoAt, -torsoHalfX, torsoHalfY, 0), 0, 0, false);
    leftShoulder = makeHinge(world, *torso, *leftUpperArm,
                             offset(torsoAt, torsoHalfX, torsoHalfY, 0), 0, 0, false);

    auto lowerFront = [](BoxBody& segment) {
        return offset(segment.getPosition(), 0, -segment.getLengthY() / 2.0,
                      segment.getLengthZ() / 2.0);
    };
    auto top = [](BoxBody& segment) {
        return offset(segment.getPosition(), 0, segment.getLengthY() / 2.0, 0);
    };

    rightElbow = makeHinge(world, *rightUpperArm, *rightForearm, lowerFront(*rightUpperArm),
                           kElbowLo, kElbowHi, true);
    leftElbow = makeHinge(world, *leftUpperArm, *leftForearm, lowerFront(*leftUpperArm), kElbowLo,
                          kElbowHi, true);
    rightHip = makeHinge(world, *torso, *rightThigh, top(*rightThigh), kHipLo, kHipHi, true);
    leftHip = makeHinge(world, *torso, *leftThigh, top(*leftThigh), kHipLo, kHipHi, true);
    rightKnee =
        makeHinge(world, *rightThigh, *rightShin, lowerFront(*rightThigh), kKneeLo, kKneeHi, true);
    leftKnee =
        makeHinge(world, *leftThigh, *leftShin, lowerFront(*leftThigh), kKneeLo, kKneeHi, true);
}

std::array<SceneObject*, 10> Humanoid::segments() const {
    return {torso.get(),        head.get(),        rightUpperArm.get(), leftUpperArm.get(),
            rightForearm.get(), leftForearm.get(), rightThigh.get(),    leftThigh.get(),
            rightShin.get(),    leftShin.get()};
}

std::array<dJointID, 8> Humanoid::hinges() const {
    return {rightShoulder, leftShoulder, rightElbow, leftElbow,
            rightHip,      leftHip,      rightKnee,  leftKnee};
}

Humanoid* Humanoid::setNetwork(NeuralNet* net) {
    network = net;
    return this;
}

void Humanoid::adoptNetwork(std::unique_ptr<NeuralNet> net) {
    ownedNetwork = std::move(net);
    network = ownedNetwork.get();
}

double Humanoid::headAboveShin() { return head->getPosition().y - rightShin->getPosition().y; }

double lowestCorner(const BoxBody& box) {
    const dReal* p = dBodyGetPosition(box.getBody());
    const dReal* r = dBodyGetRotation(box.getBody());
    const double h[3] = {box.getLengthX() / 2.0, box.getLengthY() / 2.0, box.getLengthZ() / 2.0};
    // ODE keeps rows of four: row 1 says how far each local axis reaches in y.
    return p[1] - (std::fabs(r[4]) * h[0] + std::fabs(r[5]) * h[1] + std::fabs(r[6]) * h[2]);
}

std::array<float, kHumanoidInputs> Humanoid::senseBalance() const {
    // Scaled so that a brisk walk or a fall reads about 1.
    constexpr double kTiltRateScale = 2.0;  // radians per second
    constexpr double kSpeedScale = 2.0;     // units per second
    const double phase =
        2 * M_PI * static_cast<double>(controlSteps % settings.clockSteps) / settings.clockSteps;
    const dReal* r = dBodyGetRotation(torso->getBody());
    const dReal* v = dBodyGetLinearVel(torso->getBody());
    const dReal* w = dBodyGetAngularVel(torso->getBody());
    // The torso's up axis is column 1 of its rotation: its z part leans it
    // forward, its x part to the left. Turning about +x leans it forward,
    // about +z to the right.
    const double values[kHumanoidInputs] = {std::sin(phase),
                                            std::cos(phase),
                                            r[9],
                                            r[1],
                                            w[0] / kTiltRateScale,
                                            w[2] / kTiltRateScale,
                                            v[2] / kSpeedScale,
                                            v[0] / kSpeedScale,
                                            lowestCorner(*rightShin) - lowestCorner(*leftShin)};
    std::array<float, kHumanoidInputs> inputs{};
    for (int i = 0; i < kHumanoidInputs; ++i) inputs[i] = static_cast<float>(values[i]);
    return inputs;
}

std::array<float, kHumanoidInputs> Humanoid::senseInputs() {
    if (settings.sensing == Sensing::Balance) return senseBalance();
    std::array<float, kHumanoidInputs> inputs{};
    inputs[0] = static_cast<float>(headAboveShin() / 5);
    const std::array<dJointID, 8> joints = hinges();
    for (int i = 0; i < 8; ++i) inputs[i + 1] = static_cast<float>(dJointGetHingeAngle(joints[i]));
    return inputs;
}

std::array<float, kHumanoidOutputs> Humanoid::torquesFor(
    const std::array<float, kHumanoidOutputs>& outputs) const {
    std::array<float, kHumanoidOutputs> torques{};
    for (int i = 0; i < kHumanoidOutputs; ++i) {
        torques[i] = static_cast<float>(static_cast<double>(outputs[i]) * settings.torquePerOutput *
                                        settings.gains[i]);
    }
    return torques;
}

std::array<double, kHumanoidOutputs> Humanoid::targetsFor(
    const std::array<float, kHumanoidOutputs>& outputs) const {
    const std::array<Range, 8> ranges = targetRanges(settings.shoulderRange);
    std::array<double, kHumanoidOutputs> targets{};
    for (int i = 0; i < kHumanoidOutputs; ++i) {
        // Piecewise linear about the built pose, so that a silent network
        // holds the figure as it was built: standing.
        const double o = std::clamp(static_cast<double>(outputs[i]), -1.0, 1.0);
        targets[i] = o >= 0 ? o * ranges[i].hi : -o * ranges[i].lo;
    }
    return targets;
}

std::array<double, kHumanoidOutputs> Humanoid::hingeEfforts() const {
    if (settings.control == ControlMode::Torque) return lastTorques;
    // What the hinge's motor and stops pushed about its axis in the last step.
    std::array<double, kHumanoidOutputs> efforts{};
    const std::array<dJointID, 8> joints = hinges();
    for (int i = 0; i < kHumanoidOutputs; ++i) {
        dVector3 axis;
        dJointGetHingeAxis(joints[i], axis);
        const dReal* t = feedback[i].t1;
        efforts[i] = t[0] * axis[0] + t[1] * axis[1] + t[2] * axis[2];
    }
    return efforts;
}

void Humanoid::discardTorqueWhileResting() {
    // The engine neither applies nor clears the accumulators of a disabled
    // body, so a resting figure whose network keeps pushing would store up
    // every cycle's torque and receive it all at once when a contact wakes it.
    // A resting figure keeps only the current cycle's torque.
    for (SceneObject* segment : segments()) {
        dBodyID b = segment->getBody();
        if (!dBodyIsEnabled(b)) dBodySetTorque(b, 0, 0, 0);
    }
}

void Humanoid::controlStep() {
    if (!network) return;
    const std::array<float, kHumanoidInputs> inputs = senseInputs();
    std::array<float, kHumanoidOutputs> outputs{};
    network->evaluate(inputs.data(), outputs.data());
    ++controlSteps;
    const std::array<dJointID, 8> joints = hinges();
    if (settings.control == ControlMode::Target) {
        const std::array<double, kHumanoidOutputs> targets = targetsFor(outputs);
        for (int i = 0; i < kHumanoidOutputs; ++i) {
            const double error = targets[i] - dJointGetHingeAngle(joints[i]);
            dJointSetHingeParam(joints[i], dParamVel, settings.targetGain * error);
        }
    } else {
        discardTorqueWhileResting();
        const std::array<float, kHumanoidOutputs> torques = torquesFor(outputs);
        for (int i = 0; i < kHumanoidOutputs; ++i) {
            dJointAddHingeTorque(joints[i], torques[i]);
            lastTorques[i] = torques[i];
        }
    }
    if (settings.neckGain > 0) {
        dJointSetUniversalParam(neck, dParamVel,
                                -settings.neckGain * dJointGetUniversalAngle1(neck));
        dJointSetUniversalParam(neck, dParamVel2,
                                -settings.neckGain * dJointGetUniversalAngle2(neck));
    }
}

void Humanoid::draw(Renderer& renderer) {
    renderer.setMaterial(settings.bodyColour);
    torso->draw(renderer);
    head->draw(renderer);
    rightUpperArm->draw(renderer);
    leftUpperArm->draw(renderer);
    rightForearm->draw(renderer);
    if (settings.leftForearmColour != settings.bodyColour) {
        renderer.setMaterial(settings.leftForearmColour);
        leftForearm->draw(renderer);
        renderer.setMaterial(settings.bodyColour);
    } else {
        leftForearm->draw(renderer);
    }
    rightThigh->draw(renderer);
    leftThigh->draw(renderer);
    rightShin->draw(renderer);
    leftShin->draw(renderer);
}

void Humanoid::setPosition(Vec3d p) {
    const Vec3d from = torso->getPosition();
    for (SceneObject* segment : segments()) {
        const Vec3d at = segment->getPosition();
        segment->setPosition({at.x + p.x - from.x, at.y + p.y - from.y, at.z + p.z - from.z});
    }
    position = p;
}

Vec3d Humanoid::getPosition() {
    position = torso->getPosition();
    return position;
}

}  // namespace gaitlab

/*
 * Fills a network's input array from the state of a figure's simulated bodies, one sense after
 * another in the body's order. readInto first takes a level frame from gravity and, where the body
 * asks for it, the torso's heading; directional senses are then resolved into forward, left and up
 * parts of that frame. Each sense works out its values as doubles and stores them as floats. The
 * frame is made anew on each call, and the clock is passed in by the caller.
 */
#include "humanoid/senses.h"

#include <cmath>
#include <vector>

#include "humanoid/level_frame.h"

namespace gaitlab {

namespace {

// The bodies' masses and the mass-weighted sum of a vector each has (its
// velocity: the momentum; its position: the mass times the centre of mass),
// summed in the bodies' order.
struct MassWeighted {
    double mass = 0;
    double sum[3] = {0, 0, 0};
};
// Callers divide the sum by the mass: a mass of 1 at x = 0 and one of 3 at x = 4 give a sum of 12
// and a total of 4, so a centre at 3.
MassWeighted massWeighted(const std::vector<dBodyID>& bodies, const dReal* (*of)(dBodyID)) {
    MassWeighted out;
    for (dBodyID b : bodies) {
        dMass m;
        dBodyGetMass(b, &m);
        const dReal* x = of(b);
        for (int k = 0; k < 3; ++k) out.sum[k] += m.mass * x[k];
        out.mass += m.mass;
    }
    return out;
}

}  // namespace

double levelHeading(const LevelFrame& frame, dGeomID segment) {
    // The forward axis is column 2 of the rotation.
    const dReal* r = dGeomGetRotation(segment);
    const dReal forwardAxis[3] = {r[2], r[6], r[10]};
    // 0 is forward and positive is to the left, so facing left gives pi/2. The axis's up part is
    // left out, which keeps just the level direction of a leaning segment.
    return std::atan2(frame.left(forwardAxis), frame.forward(forwardAxis));
}

// Wraps into -pi..pi, so a difference takes the shorter way round: heading 3 with facing -3 gives
// 6, which becomes about -0.28.
double headingOff(double radians) { return std::remainder(radians, 2 * M_PI); }

void FigureSenses::readInto(float* values, long clock) const {
    LevelFrame frame(dBodyGetWorld(parts.bodies.front()));
    // Where the torso faces, in the level frame, for the bodies that ask.
    double facing = 0;
    if (body.senseFrame == SenseFrame::Heading || body.sensesCommands()) {
        facing = levelHeading(frame, parts.segments[body.torso]->getGeom());
    }
    // Turned only after facing is measured, since Command compares it with a heading in the
    // unturned frame; measured afterwards it would come out near 0.
    if (body.senseFrame == SenseFrame::Heading) frame.turn(facing);
    for (const SenseDefinition& sense : body.senses) {
        double v[2] = {0, 0};
        switch (sense.kind) {
            case SenseKind::Clock: {
                // With 60 steps, clock 75 leaves 15, a quarter turn: sine 1, cosine 0.
                const double phase =
                    2 * M_PI * static_cast<double>(clock % sense.steps) / sense.steps;
                v[0] = std::sin(phase);
                v[1] = std::cos(phase);
                break;
            }
            case SenseKind::Tilt: {
                // The up axis is column 1 of the rotation: its forward part
                // leans the segment forward, its left part to the left.
                const dReal* r = dGeomGetRotation(parts.segments[sense.segment]->getGeom());
                const dReal upAxis[3] = {r[1], r[5], r[9]};
                // These are sines of the lean, not angles: upright gives 0, and 30 degrees forward
                // gives 0.5.
                v[0] = frame.forward(upAxis);
                v[1] = frame.left(upAxis);
                break;
            }
            case SenseKind::TiltRate: {
                // Turning about left leans forward, about forward to the right.
                const dReal* w = dBodyGetAngularVel(parts.segments[sense.segment]->getBody());
                // Leaning over to the right makes the second value positive, the opposite sign to
                // Tilt's sideways value.
                v[0] = frame.left(w) / sense.scale;
                v[1] = frame.forward(w) / sense.scale;
                break;
            }
            case SenseKind::Velocity: {
                const SceneObject& segment = *parts.segments[sense.segment];
                // Declared outside the branch because u may still point into it after the branch
                // ends.
                dVector3 pointVelocity;
                const dReal* u = dBodyGetLinearVel(segment.getBody());
                if (parts.rides(sense.segment)) {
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
                const MassWeighted momentum = massWeighted(parts.bodies, dBodyGetLinearVel);
                const double mass = momentum.mass;
                const dReal u[3] = {momentum.sum[0] / mass, momentum.sum[1] / mass,
                                    momentum.sum[2] / mass};
                v[0] = frame.forward(u) / sense.scale;
                v[1] = frame.left(u) / sense.scale;
                break;
            }
            case SenseKind::StanceOffset: {
                const MassWeighted weighted = massWeighted(parts.bodies, dBodyGetPosition);
                const double mass = weighted.mass;
                const double* centre = weighted.sum;
                int stance = body.feet[0];
                for (int foot : body.feet) {
                    // Strictly lower, so on a tie the foot listed first stays the stance foot.
                    if (lowest(foot) < lowest(stance)) stance = foot;
                }
                // The centre of the sole, the face at the foot's local -y.
                const BoxBody& foot = boxOf(body, parts, stance);
                const dReal* p = dGeomGetPosition(foot.getGeom());
                const dReal* r = dGeomGetRotation(foot.getGeom());
                const double half = foot.getLengthY() / 2.0;
                dReal offset[3];
                // Rows of the rotation are four apart, so r[4 * k + 1] runs through the foot's y
                // axis. Half a height back along it leads from the foot's centre to its sole; a
                // positive forward result means the sole is ahead of the centre of mass.
                for (int k = 0; k < 3; ++k)
                    offset[k] = p[k] - r[4 * k + 1] * half - centre[k] / mass;
                v[0] = frame.forward(offset) / sense.scale;
                v[1] = frame.left(offset) / sense.scale;
                break;
            }
            case SenseKind::Height: {
                const Vec3d a = parts.segments[sense.segment]->getPosition();
                const Vec3d b = parts.segments[sense.other]->getPosition();
                const dReal rise[3] = {a.x - b.x, a.y - b.y, a.z - b.z};
                v[0] = frame.up(rise) / sense.scale;
                break;
            }
            case SenseKind::JointAngle:
                v[0] = jointKind(body.joints[sense.joint].kind)
                           .angle(parts.joints[sense.joint], sense.axis);
                break;
            case SenseKind::Bias:
                v[0] = 1;
                break;
            case SenseKind::Command:
                if (sense.reads == CommandReading::SpeedAndTurn) {
                    v[0] = command.speed / sense.scale;
                    v[1] = command.turnRate;
                } else {
                    v[0] = headingOff(command.heading - facing);
                    v[1] = command.speed / sense.scale;
                }
                break;
            case SenseKind::SoleHeightDifference:
                v[0] = lowest(sense.segment) - lowest(sense.other);
                break;
            case SenseKind::FootContact:
                v[0] = touchesGround(lowest(sense.segment)) ? 1.0 : 0.0;
                break;
        }
        const int count = valueCount(sense.kind);
        // The pointer moves on by the sense's count, so the array needs room for the sum of the
        // counts. mapSenses adds up the same counts to find each sense's first value.
        for (int k = 0; k < count; ++k) *values++ = static_cast<float>(v[k]);
    }
}

// The argument indexes body.feet, not the segments, and must be below that list's size.
bool FigureSenses::footDown(std::size_t foot) const {
    return touchesGround(lowest(body.feet[foot]));
}

}  // namespace gaitlab

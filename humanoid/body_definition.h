#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "humanoid/command.h"
#include "names/name_table.h"
#include "physics/world_settings.h"
#include "scene/renderer.h"

namespace gaitlab {

// A figure as data: what a body file says, checked and with every name
// turned into an index. A figure is built from one of these by one loop over
// its parts; nothing about a particular body is written in code.
//
// Lengths and positions are single precision, as the engine's geoms and the
// figures built before bodies were files keep them; joint anchors are worked
// out in double from the placed segments and handed over in single precision.

enum class SegmentShape { Box, Sphere };
inline constexpr auto kSegmentShapeNames = nameTable<SegmentShape>(
    "shape", {{SegmentShape::Box, "box"}, {SegmentShape::Sphere, "sphere"}});

// How a segment gets its mass.
enum class MassRule {
    Unit,     // the engine's unit mass and identity inertia, whatever the size
    Density,  // mass per unit volume
    Total,    // the whole segment's mass
};

struct SegmentDefinition {
    std::string name;
    SegmentShape shape = SegmentShape::Box;
    // Full edge lengths of a box; a sphere's radius is size[0].
    std::array<float, 3> size{};
    // In the figure's frame: the torso segment's centre at the origin, +y up,
    // facing +z, its right side -x.
    std::array<float, 3> centre{};
    std::array<double, 4> orientation{1, 0, 0, 0};  // quaternion w, x, y, z
    bool turned = false;                            // orientation is not the identity
    MassRule massRule = MassRule::Unit;
    double mass = 0;  // the density or the total, by the rule
    Colour colour{};
};

enum class JointKind {
    Hinge,      // one axis
    Universal,  // two perpendicular axes, the first fixed in the parent, the second in the child
    Ball,       // three axes measured as Euler angles (an angular motor beside a ball joint)
    // No axes: the child is part of its parent's rigid body, so the solver
    // has no joint to hold (a head or arms that only ride along).
    Fixed,
};
inline constexpr auto kJointKindNames =
    nameTable<JointKind>("kind", {{JointKind::Hinge, "hinge"},
                                  {JointKind::Universal, "universal"},
                                  {JointKind::Ball, "ball"},
                                  {JointKind::Fixed, "fixed"}});

// How a network's output moves a joint axis.
enum class ControlMode {
    Torque,  // each output, times the axis's torque, is a torque about it
    Target,  // each output picks an angle within the axis's range that its motor tracks
};
inline constexpr auto kControlNames = nameTable<ControlMode>(
    "control", {{ControlMode::Target, "target", "outputs are angles that joint motors track"},
                {ControlMode::Torque, "torque", "outputs are joint torques"}});

struct AxisDefinition {
    std::array<double, 3> direction{};  // in the figure's frame, as built
    std::optional<std::array<float, 2>> stops;
    // Driven by a channel: the torque per unit of output, and in target
    // control the most its motor may push.
    double torque = 0;
    // Target control: motor speed per radian from the target; ODE's fudge
    // factor for the motor at a stop; the angles an output of -1 and 1 pick
    // (by default the stops).
    struct Target {
        double gain = 0;
        double fudge = 1;
        std::array<double, 2> range{};
    };
    std::optional<Target> target;
    // A motor that holds the axis at its built angle whatever the network
    // does: speed per radian off it, and its torque limit.
    struct Hold {
        double gain = 0;
        double torque = 0;
    };
    std::optional<Hold> hold;
};

struct JointDefinition {
    std::string name;
    JointKind kind = JointKind::Hinge;
    int parent = 0;  // segment indices
    int child = 0;
    // A point on a segment in that segment's frame, in units of its half
    // sizes: {0, -1, 1} on a box is the middle of its lower front edge. A
    // fixed joint has none.
    int anchorSegment = 0;
    std::array<double, 3> anchorAt{};
    // The anchor from that segment's centre in the figure's frame, worked
    // out once on reading: at times the half size (turned with the segment).
    std::array<double, 3> anchorOffset{};
    std::vector<AxisDefinition> axes;
};

struct ChannelDefinition {
    int joint = 0;
    int axis = 0;
    ControlMode control = ControlMode::Torque;
    // Copied from the joint and its axis on reading, so that driving a
    // channel every step looks nothing up.
    JointKind kind = JointKind::Hinge;
    double torque = 0;
    double gain = 0;   // target control's, or 0 without target settings
    double fudge = 1;  //
    std::array<double, 2> range{};
};

// What one sense reads; each kind gives the values listed, in that order.
enum class SenseKind {
    Clock,                 // sin and cos of a gait clock turning once every `steps` control steps
    Tilt,                  // the segment's up axis leaning forward (+z) and sideways (+x)
    TiltRate,              // angular speed about x and about z, over `scale`
    Velocity,              // the segment's speed along z and along x, over `scale`
    CentreOfMassVelocity,  // the whole figure's, along z and x, over `scale`
    Height,                // the segment's centre over `other`'s, over `scale`
    JointAngle,            // the joint's angle about `axis`
    SoleHeightDifference,  // how much higher the segment's sole is than `other`'s
    FootContact,           // 1 while the foot touches the ground, else 0
    StanceOffset,          // the lower foot's sole centre from the centre of mass, along z and x,
                           // over `scale`
    Bias,                  // always 1: the network's neurons have no bias of their own
    Command,               // the command the figure walks under, as `reads` says (command.h)
};

inline constexpr auto kSenseKindNames =
    nameTable<SenseKind>("kind", {{SenseKind::Clock, "clock"},
                                  {SenseKind::Tilt, "tilt"},
                                  {SenseKind::TiltRate, "tiltRate"},
                                  {SenseKind::Velocity, "velocity"},
                                  {SenseKind::CentreOfMassVelocity, "centreOfMassVelocity"},
                                  {SenseKind::Height, "height"},
                                  {SenseKind::JointAngle, "jointAngle"},
                                  {SenseKind::SoleHeightDifference, "soleHeightDifference"},
                                  {SenseKind::FootContact, "footContact"},
                                  {SenseKind::StanceOffset, "stanceOffset"},
                                  {SenseKind::Bias, "bias"},
                                  {SenseKind::Command, "command"}});

struct SenseDefinition {
    SenseKind kind = SenseKind::Clock;
    int segment = -1;
    int other = -1;
    int joint = -1;
    int axis = 0;
    double scale = 1;
    int steps = 0;
    CommandReading reads = CommandReading::SpeedAndTurn;  // a command sense's
};

// How many values a sense of this kind gives.
inline int valueCount(SenseKind kind) {
    switch (kind) {
        case SenseKind::Height:
        case SenseKind::JointAngle:
        case SenseKind::SoleHeightDifference:
        case SenseKind::FootContact:
        case SenseKind::Bias:
            return 1;
        default:
            return 2;
    }
}

// How an episode tells a foot sliding along the ground from one that stands.
enum class SkatingMeasure {
    // The centre of the foot's sole: right for pegs (a shin's end), which
    // barely roll.
    SoleCentre,
    // The same, counted only while the sole lies flat: a box foot rolling
    // from heel to toe or over an edge moves its sole's centre without
    // sliding.
    FlatSole,
};
inline constexpr auto kSkatingNames = nameTable<SkatingMeasure>(
    "skating",
    {{SkatingMeasure::SoleCentre, "soleCentre"}, {SkatingMeasure::FlatSole, "flatSole"}});

// Which way a body's senses take forward and left.
enum class SenseFrame {
    // the ground's +z tipped level, and +x: a figure that walks one way
    Level,
    // the same turned to where the torso faces: a figure that turns as it
    // walks, whose lean and speed mean the same whichever way it faces
    Heading,
};
inline constexpr auto kSenseFrameNames = nameTable<SenseFrame>(
    "senseFrame", {{SenseFrame::Level, "level"}, {SenseFrame::Heading, "heading"}});

// A body whose two sides mirror each other across its x = 0 plane, driven by
// one network for both: for `steps` control steps the network drives the
// body as it is, then for as many it reads and drives the body's mirror
// image, right for left, and so on in turn. A gait is then symmetric by
// construction, and whatever the network learns for one side's step (where
// to place the swing foot against a sideways sway) it knows for the other's.
struct MirrorDefinition {
    int steps = 0;  // the longest half: the image drives after this many control steps
    // From this many control steps into a half, a foot touching down ends it
    // and the other side's step begins, as a walker's state machine turns at
    // the swing foot's strike rather than by the clock; a push that brings a
    // foot down early starts the catching step early. 0: every half lasts
    // `steps`.
    int landingAfter = 0;
    // Each segment's and joint's mirror image: its partner, or itself on the plane.
    std::vector<int> segmentPartner;
    std::vector<int> jointPartner;
    // Per joint and axis: +1 when the axis reflected across the plane is the
    // partner's axis, -1 when it is the partner's axis reversed (an axis
    // along z or y turns the other way in the mirror, one along x the same).
    std::vector<std::vector<float>> axisSign;
};

// When an episode stops believing the engine.
struct BodyLimits {
    double anchorDrift = 0;  // largest distance between the two ends of a joint's anchor
    double speed = 0;        // largest speed of any segment, units per second
};

struct BodyDefinition {
    std::string name;
    WorldSettings world{};  // only the physics fields are the body's
    float ground = 0;       // y of the ground in the figure's frame when it stands as built
    std::vector<SegmentDefinition> segments;
    std::vector<JointDefinition> joints;
    std::vector<ChannelDefinition> channels;  // in network output order
    std::vector<SenseDefinition> senses;      // in network input order
    std::string senseSet;                     // which of senseSets `senses` is, if one
    std::map<std::string, std::vector<SenseDefinition>> senseSets;
    int torso = 0;
    std::vector<int> feet;
    SkatingMeasure skating = SkatingMeasure::SoleCentre;
    SenseFrame senseFrame = SenseFrame::Level;
    BodyLimits limits;
    std::optional<MirrorDefinition> mirror;
    // How the evolution tool evolves this body when its command line does
    // not say, the recipe measured to work for it: the body file's
    // `evolution` block as its JSON text (empty without one), which the tool
    // reads and checks itself (evolve/run_recipe.h). The figure is the same
    // whatever it says.
    std::string evolution;
    // Every held axis, gathered on reading for the control step.
    struct Held {
        int joint;
        int axis;
        JointKind kind;
        double gain;
    };
    std::vector<Held> held;

    // The body file's JSON, compact with sorted keys, and its FNV-1a hash: a
    // run records both and rebuilds the body from the text.
    std::string canonical;
    std::uint64_t hash = 0;

    int inputCount() const;
    // Whether a sense reads the command the figure walks under: such a body
    // walks only in episodes that give it commands.
    bool sensesCommands() const;
    int outputCount() const { return static_cast<int>(channels.size()); }
    int segmentIndex(const std::string& segmentName) const;  // -1 when there is none
    // Over the ground, when the figure stands as built: its frame's origin
    // (where a placement puts it) and its torso's centre.
    double originAboveGround() const { return -static_cast<double>(ground); }
    double torsoAboveGround() const {
        return static_cast<double>(segments[torso].centre[1]) - static_cast<double>(ground);
    }
};

// Copies the body's physics over a program's world row (whose clock and
// crowd fields stay the program's).
WorldSettings withBodyPhysics(WorldSettings world, const BodyDefinition& body);

// The body driven otherwise: every channel under `control`. Throws
// std::invalid_argument when a channel's axis has no target settings.
BodyDefinition withControl(BodyDefinition body, ControlMode control);
// The body reading another of its sense sets. Throws std::invalid_argument
// naming the sets it has.
BodyDefinition withSenseSet(BodyDefinition body, const std::string& set);

}  // namespace gaitlab

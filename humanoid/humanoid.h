#pragma once

#include <ode/ode.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "brain/neuralnet.h"
#include "humanoid/body_definition.h"
#include "humanoid/mirror_map.h"
#include "humanoid/program_definition.h"
#include "physics/sim_world.h"
#include "scene/box_body.h"
#include "scene/sphere_body.h"

namespace gaitlab {

// The ground every figure stands on: the lab slab's top face, and the plane
// of every episode.
inline constexpr double kGroundHeight = -2.5;
// A foot touches the ground while its lowest point is this close to it.
inline constexpr double kFootTouching = 0.02;

// An articulated figure built from a body definition: its segments (boxes
// and spheres), the joints between them, and a network that turns what the
// figure senses into torques or motor targets on the joints' axes. One loop
// over the definition's parts builds, places, senses, drives, draws, checks
// and destroys any body. Built as the definition places it, facing +z;
// its right side is -x. Its body is the torso segment's.
class Humanoid : public SceneObject {
  public:
    // The body, placed so that its frame's origin lands on the placement's
    // origin, driven by `network` (borrowed; null leaves it limp until
    // setNetwork). The engine calls that matter for determinism come in the
    // definition's order: segments (body, geom, mass), placement, push,
    // joints, motors.
    Humanoid(SimWorld& world, std::shared_ptr<const BodyDefinition> body,
             const Placement& placement, NeuralNet* network);
    // Joints first, then segments; a borrowed network is left alone.
    ~Humanoid() override;

    void draw(Renderer& renderer) override;
    // Moves the whole figure rigidly so that the torso centre lands on `p`.
    void setPosition(Vec3d p) override;
    // The torso's centre.
    Vec3d getPosition() override;

    // Reads the senses, evaluates the network and drives every channel for
    // the next world step; then the held axes' motors. Without a network it
    // does nothing.
    void controlStep();
    // Whether the network's outputs of the last control step were all
    // finite. A NaN output becomes a NaN torque or motor speed, which the
    // engine cannot step (it stops inside the step's checks).
    bool outputsFinite() const;

    // Something that changes the network's outputs before they drive the
    // figure (an episode's output noise); none by default.
    using OutputFilter = std::function<void(float* outputs, int count)>;
    void setOutputFilter(OutputFilter filter) { outputFilter = std::move(filter); }

    // Borrows `net`, which must read the body's inputs, drive its outputs and
    // outlive this figure's last controlStep.
    Humanoid* setNetwork(NeuralNet* net);
    // The figure keeps `net` for its whole life and is driven by it.
    void adoptNetwork(std::unique_ptr<NeuralNet> net);
    NeuralNet* getNetwork() const { return network; }
    const BodyDefinition& definition() const { return *def; }

    // The network's inputs, as the body's senses read them now (a mirrored
    // body's in the half of its gait the next control step drives).
    std::vector<float> senseInputs();
    // Torque for each channel, in output order, from the network's outputs.
    std::vector<float> torquesFor(const std::vector<float>& outputs) const;
    // Target control: the angle each channel's motor tracks, in output order;
    // output 0 is the built angle 0, and -1 and 1 the two ends of the range.
    std::vector<double> targetsFor(const std::vector<float>& outputs) const;
    // The torque each channel drove its axis with in the last step, in output
    // order: the applied torque, or what the motor (and its stops) pushed.
    const std::vector<double>& channelEfforts() const;
    // The most a channel pushes: its torque per unit output, or its motor's limit.
    double channelLimit(int channel) const { return def->channels[channel].torque; }

    // Holds every axis of every joint at its built angle of 0, as stiff as
    // the stops; the figure stands or falls as one rigid body.
    void lockJoints();

    // The figure's own check that the engine still simulates something
    // plausible: every segment finite, slower than the body's speed limit and
    // not wholly under the ground, and every joint holding its two ends
    // within the body's anchor drift.
    bool plausible() const;

    // The segments in the definition's order, as plain pointers.
    class Segments {
      public:
        using Owners = std::vector<std::unique_ptr<SceneObject>>;
        struct Iterator {
            Owners::const_iterator at;
            SceneObject* operator*() const { return at->get(); }
            Iterator& operator++() {
                ++at;
                return *this;
            }
            bool operator!=(const Iterator& other) const { return at != other.at; }
        };
        explicit Segments(const Owners& owners) : owners(&owners) {}
        Iterator begin() const { return {owners->begin()}; }
        Iterator end() const { return {owners->end()}; }
        std::size_t size() const { return owners->size(); }
        SceneObject* operator[](std::size_t i) const { return (*owners)[i].get(); }

      private:
        const Owners* owners;
    };
    Segments segments() const { return Segments(parts); }
    // A box segment (a foot); throws std::invalid_argument for a sphere.
    const BoxBody& box(int segment) const;
    // The segment the definition names; throws std::invalid_argument for none.
    SceneObject& segment(const std::string& name) const;
    SceneObject& getTorso() const { return *parts[def->torso]; }
    // The engine's joints in the definition's order (a ball joint's ball; a
    // fixed joint has none and gives null).
    std::vector<dJointID> joints() const;
    // The engine's rigid bodies, each once, in the order of the segments
    // that own them: segments joined by fixed joints share one.
    const std::vector<dBodyID>& bodies() const { return rigidBodies; }
    dJointID joint(const std::string& name) const;

    // The height of the first segment named over the second's, from the
    // engine's positions in single precision.
    double heightOver(const std::string& upper, const std::string& lower);

  private:
    struct JointParts {
        dJointID joint = nullptr;
        dJointID motor = nullptr;  // a ball joint's Euler angular motor
        int feedback = -1;         // which of `feedback` it fills, under target control
    };

    void buildSegments(dWorldID world, dSpaceID space);
    void giveMass(const SegmentDefinition& definition, SceneObject& segment) const;
    dMass massOf(const SegmentDefinition& definition, const SceneObject& segment) const;
    void fuse(int carrier);
    void placeAt(Vec3d origin);
    void buildJoints(dWorldID world);
    void setUpMotors();
    Vec3d anchorOf(const JointDefinition& joint) const;
    void discardTorqueWhileResting();
    void senseInto(float* inputs, long clock);
    // The inputs the network reads in the next control step, and the
    // outputs that drive the channels from the network's.
    const float* networkInputs();
    const float* channelOutputs(const float* outputs);
    bool mirrored() const;
    bool halvesEndAtLanding() const { return mirror && def->mirror->landingAfter > 0; }
    // Turns to the other half once this one has lasted the mirror's steps,
    // or its landing steps and a foot has just touched down.
    void turnHalfAtLanding();

    double angle(int joint, int axis) const { return angle(def->joints[joint].kind, joint, axis); }
    double angle(JointKind kind, int joint, int axis) const;
    void setAxisParam(int joint, int axis, int parameter, double value) const {
        setAxisParam(def->joints[joint].kind, joint, axis, parameter, value);
    }
    void setAxisParam(JointKind kind, int joint, int axis, int parameter, double value) const;
    void addAxisTorque(JointKind kind, int joint, int axis, double torque) const;
    void axisDirection(JointKind kind, int joint, int axis, dVector3 direction) const;
    // The joint that pushes a channel's axis and reports what it pushed.
    dJointID driver(int joint) const;
    double lowestPoint(int segment) const;
    double highestPoint(int segment) const;

    std::shared_ptr<const BodyDefinition> def;
    std::vector<std::unique_ptr<SceneObject>> parts;  // boxes and spheres, by the definition
    // The segment whose body each segment rides on (itself, unless a fixed
    // joint makes it part of its parent), and where each fused body's centre
    // of mass lies from its carrier's centre, in the carrier's frame.
    std::vector<int> carriers;
    std::vector<std::array<double, 3>> massCentres;
    std::vector<dBodyID> rigidBodies;
    std::vector<JointParts> jointParts;
    // What each joint under target control pushed in the last step; the
    // engine holds pointers into it, so it never grows once built.
    std::vector<dJointFeedback> feedback;
    bool anyTorqueChannel = false;
    int inputCount = 0;
    // The network's inputs, then its outputs: one allocation per figure. A
    // mirrored body's inputs and outputs as its image reads and drives them
    // follow.
    std::vector<float> signals;
    std::optional<MirrorMap> mirror;
    OutputFilter outputFilter;
    // Each channel's effort: set when applied under torque control, read
    // from the engine on asking under target control.
    mutable std::vector<double> efforts;
    long controlSteps = 0;  // the gait clock
    // A mirror whose halves end at a landing: the control step the current
    // half began at, whether the image drives it, and which feet touched the
    // ground at the last control step.
    long halfBegan = 0;
    bool imageHalf = false;
    std::vector<char> footDown;
    NeuralNet* network = nullptr;
    std::unique_ptr<NeuralNet> ownedNetwork;  // bench figures own theirs
};

// Height of a box's lowest corner, however it is turned.
double lowestCorner(const BoxBody& box);

}  // namespace gaitlab

#pragma once

#include <ode/ode.h>

#include <memory>
#include <string>
#include <vector>

#include "brain/neuralnet.h"
#include "humanoid/actuation.h"
#include "humanoid/body_definition.h"
#include "humanoid/controller.h"
#include "humanoid/figure_parts.h"
#include "humanoid/program_definition.h"
#include "humanoid/senses.h"
#include "physics/sim_world.h"
#include "scene/box_body.h"
#include "scene/sphere_body.h"

namespace gaitlab {

// An articulated figure built from a body definition: its segments (boxes
// and spheres), the joints between them, and a controller whose network
// turns what the figure senses into torques or motor targets on the joints'
// axes. One loop over the definition's parts builds, places, senses, drives,
// draws, checks and destroys any body. Built as the definition places it,
// facing +z; its right side is -x. Its body is the torso segment's.
//
// Building is figure_build.h, each joint kind's engine calls joint_kinds.h,
// the senses senses.h, the network and the mirror controller.h, and the
// channels actuation.h; the figure keeps its parts, checks and drawing.
class Humanoid : public SceneObject {
  public:
    // The body, placed so that its frame's origin lands on the placement's
    // origin, driven by `network` (a plain pointer borrows, null leaving it
    // limp until setNetwork; a unique_ptr hands it over). The engine calls
    // that matter for determinism come in the definition's order: segments
    // (body, geom, mass), placement, push, joints, motors.
    Humanoid(SimWorld& world, std::shared_ptr<const BodyDefinition> body,
             const Placement& placement, HeldNetwork network);
    // Joints first, then segments; a borrowed network is left alone, an
    // owned one goes last.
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
    bool outputsFinite() const { return controller.outputsFinite(); }

    // Something that changes the network's outputs before they drive the
    // figure (an episode's output noise); none by default.
    using OutputFilter = Controller::OutputFilter;
    void setOutputFilter(OutputFilter filter) { controller.setOutputFilter(std::move(filter)); }

    // Drives the figure by `network`, which must read the body's inputs and
    // drive its outputs: borrowed, it must outlive this figure's last
    // controlStep; handed over, it goes with the figure.
    Humanoid* setNetwork(HeldNetwork network);
    NeuralNet* getNetwork() const { return controller.network(); }

    // The command the figure walks under from the next control step on,
    // which its command senses read; none (standing still) until set.
    void setCommand(const Command& command) { walking = command; }
    const Command& command() const { return walking; }
    const BodyDefinition& definition() const { return *def; }

    // The network's inputs, as the body's senses read them now (a mirrored
    // body's in the half of its gait the next control step drives).
    std::vector<float> senseInputs() { return controller.inputs(senses); }
    // Torque for each channel, in output order, from the network's outputs.
    std::vector<float> torquesFor(const std::vector<float>& outputs) const;
    // Target control: the angle each channel's motor tracks, in output order;
    // output 0 is the built angle 0, and -1 and 1 the two ends of the range.
    std::vector<double> targetsFor(const std::vector<float>& outputs) const;
    // The torque each channel drove its axis with in the last step, in output
    // order: the applied torque, or what the motor (and its stops) pushed.
    const std::vector<double>& channelEfforts() const { return actuation.efforts(); }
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
    Segments segments() const { return Segments(parts.segments); }
    // A box segment (a foot); throws std::invalid_argument for a sphere.
    const BoxBody& box(int segment) const;
    // The segment the definition names; throws std::invalid_argument for none.
    SceneObject& segment(const std::string& name) const;
    SceneObject& getTorso() const { return *parts.segments[def->torso]; }
    // The engine's joints in the definition's order (a ball joint's ball; a
    // fixed joint has none and gives null).
    std::vector<dJointID> joints() const;
    // The engine's rigid bodies, each once, in the order of the segments
    // that own them: segments joined by fixed joints share one.
    const std::vector<dBodyID>& bodies() const { return parts.bodies; }
    dJointID joint(const std::string& name) const;

    // The height of the first segment named over the second's, from the
    // engine's positions in single precision.
    double heightOver(const std::string& upper, const std::string& lower);

  private:
    std::shared_ptr<const BodyDefinition> def;
    FigureParts parts;
    Command walking;  // before the senses that read it
    FigureSenses senses;
    Controller controller;
    Actuation actuation;
};

}  // namespace gaitlab

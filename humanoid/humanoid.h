#pragma once

#include <ode/ode.h>

#include <array>
#include <memory>

#include "brain/neuralnet.h"
#include "humanoid/humanoid_settings.h"
#include "humanoid/program_definition.h"
#include "physics/sim_world.h"
#include "scene/box_body.h"
#include "scene/sphere_body.h"

namespace gaitlab {

// An articulated figure of ten segments (box torso, sphere head, two
// boxes per limb) held by a universal neck joint and eight hinges, driven by a
// network that turns its posture into hinge torques. Built upright along +y,
// facing +z; its right side is -x. Its body is the torso's.
class Humanoid : public SceneObject {
  public:
    // The program's figure at its scale, placed as given and driven by
    // `network` (borrowed; null leaves it limp until setNetwork).
    Humanoid(SimWorld& world, const ProgramDefinition& program, const Placement& placement,
             NeuralNet* network);
    // Joints first, then segments; a borrowed network is left alone.
    ~Humanoid() override;

    void draw(Renderer& renderer) override;
    // Moves the whole figure rigidly so that the torso centre lands on `p`.
    void setPosition(Vec3d p) override;
    // The torso's centre.
    Vec3d getPosition() override;

    // Reads the posture, evaluates the network and adds the hinge torques for
    // the next world step. Without a network it does nothing.
    void controlStep();

    // Borrows `net`, which must have 9 inputs and 8 outputs and outlive this
    // humanoid's last controlStep.
    Humanoid* setNetwork(NeuralNet* net);
    // The figure keeps `net` for its whole life and is driven by it.
    void adoptNetwork(std::unique_ptr<NeuralNet> net);
    NeuralNet* getNetwork() const { return network; }
    const HumanoidSettings& getSettings() const { return settings; }

    // Height of the head's centre over the right shin's centre.
    double headAboveShin();

    // The nine network inputs, as the settings' sensing reads them now.
    std::array<float, kHumanoidInputs> senseInputs();
    // Torque for each hinge, in output order, from the network's outputs.
    std::array<float, kHumanoidOutputs> torquesFor(
        const std::array<float, kHumanoidOutputs>& outputs) const;
    // Target control: the angle each hinge's motor tracks, in output order;
    // output 0 is the built angle 0, and -1 and 1 the two ends of the range.
    std::array<double, kHumanoidOutputs> targetsFor(
        const std::array<float, kHumanoidOutputs>& outputs) const;
    // The torque each hinge was driven with in the last step, in output
    // order: the applied torque, or what the motor (and its stops) pushed.
    std::array<double, kHumanoidOutputs> hingeEfforts() const;
    // The most a channel pushes: its torque per unit output, or its motor's limit.
    double channelLimit(int channel) const;

    // Holds every hinge and both neck axes at their built angle of 0, as
    // stiff as the stops; the figure stands or falls as one rigid body.
    void lockJoints();

    // Height of the torso's centre over the soles in the built pose.
    static double torsoAboveFeet(float scale);

    // Segments in creation order: torso, head, upper arms, forearms, thighs, shins.
    std::array<SceneObject*, 10> segments() const;
    // Hinges in sensing and driving order: shoulders, elbows, hips, knees, right first.
    std::array<dJointID, 8> hinges() const;

    BoxBody& getTorso() const { return *torso; }
    SphereBody& getHead() const { return *head; }
    BoxBody& getRightUpperArm() const { return *rightUpperArm; }
    BoxBody& getLeftUpperArm() const { return *leftUpperArm; }
    BoxBody& getRightForearm() const { return *rightForearm; }
    BoxBody& getLeftForearm() const { return *leftForearm; }
    BoxBody& getRightThigh() const { return *rightThigh; }
    BoxBody& getLeftThigh() const { return *leftThigh; }
    BoxBody& getRightShin() const { return *rightShin; }
    BoxBody& getLeftShin() const { return *leftShin; }
    dJointID getNeck() const { return neck; }

  private:
    void buildSegments(dWorldID world, dSpaceID space, float scale);
    void placeAt(double x, double y, double z);
    void buildJoints(dWorldID world);
    void discardTorqueWhileResting();
    std::array<float, kHumanoidInputs> senseBalance() const;
    void giveMassByVolume(SceneObject& segment);
    void setUpMotors();

    HumanoidSettings settings;
    std::array<double, kHumanoidOutputs> lastTorques{};
    std::array<dJointFeedback, kHumanoidOutputs> feedback{};
    long controlSteps = 0;  // the gait clock
    NeuralNet* network = nullptr;
    std::unique_ptr<NeuralNet> ownedNetwork;  // bench figures own theirs

    std::unique_ptr<SphereBody> head;
    std::unique_ptr<BoxBody> torso;
    std::unique_ptr<BoxBody> rightUpperArm, leftUpperArm;
    std::unique_ptr<BoxBody> rightForearm, leftForearm;
    std::unique_ptr<BoxBody> rightThigh, leftThigh;
    std::unique_ptr<BoxBody> rightShin, leftShin;

    dJointID rightElbow = nullptr, leftElbow = nullptr;
    dJointID rightShoulder = nullptr, leftShoulder = nullptr;
    dJointID neck = nullptr;
    dJointID rightHip = nullptr, leftHip = nullptr;
    dJointID rightKnee = nullptr, leftKnee = nullptr;
};

// Height of a box's lowest corner, however it is turned.
double lowestCorner(const BoxBody& box);

}  // namespace gaitlab

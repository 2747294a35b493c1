#pragma once

#include <memory>
#include <vector>

#include "brain/net_definition.h"
#include "brain/random_source.h"
#include "humanoid/body_definition.h"
#include "physics/world_settings.h"
#include "scene/vec3d.h"
#include "scene/view_settings.h"

namespace gaitlab {

// Where a new figure appears.
enum class Placing {
    RandomDrop,  // over a random whole-numbered (x, z) in -10..9, with a random push
    FixedSpot,   // on the program's spot, not pushed
};

// Where a figure's frame (its torso's centre) starts, and the force the
// first world step applies to the torso.
struct Placement {
    Vec3d origin;
    Vec3d push;
};

// The networks of a kind, whatever the body: the hidden layers and how the
// neurons work. A body gives the input and output counts.
struct NetRow {
    std::vector<int> hidden;
    Activation activation;
    WeightRule weightRule;
    bool buildsOffspring;
};

inline const NetRow kLabNetRow{
    .hidden = {5},
    .activation = Activation::BipolarSigmoid,
    .weightRule = WeightRule::Tenths,
    .buildsOffspring = true,
};
inline const NetRow kBenchNetRow{
    .hidden = {10, 10, 10, 10, 10},
    .activation = Activation::Sine,
    .weightRule = WeightRule::Continuous,
    .buildsOffspring = false,
};

// A network of the row's kind that reads the body's senses and drives its
// channels.
NetDefinition networkFor(const NetRow& row, const BodyDefinition& body);

// One program, whole: its world, its figure, where figures appear, their
// networks and how the scene is looked at. What differs between programs is
// which row they run and which body file, never which constructor.
struct ProgramDefinition {
    WorldSettings world;
    std::shared_ptr<const BodyDefinition> body;
    Placing placing;
    Vec3d spot;  // the figure's origin; a random drop takes only its height
    NetDefinition network;
    ViewSettings view;
};

// The lab's and the bench's programs, built from bodies/lab.json and
// bodies/bench.json; both programs drive their figures by torque.
const ProgramDefinition& labProgram();
const ProgramDefinition& benchProgram();

// A random drop draws x, z, fz, fx in that order; a fixed spot draws nothing.
Placement placementFor(const ProgramDefinition& program, RandomSource& random);

}  // namespace gaitlab

#pragma once

#include "brain/net_definition.h"
#include "humanoid/humanoid_settings.h"
#include "physics/world_settings.h"
#include "scene/view_settings.h"

namespace gaitlab {

// One program, whole: its world, its figures, their networks, their scale and
// how the scene is looked at. What differs between programs is which row
// they run, never which constructor.
struct ProgramDefinition {
    WorldSettings world;
    HumanoidSettings figure;
    NetDefinition network;
    float scale;
    ViewSettings view;
};

inline const NetDefinition kLabNet{
    .shape = {.inputCount = kHumanoidInputs, .hiddenSizes = {5}, .outputCount = kHumanoidOutputs},
    .activation = Activation::BipolarSigmoid,
    .weightRule = WeightRule::Tenths,
    .buildsOffspring = true,
};
inline const NetDefinition kBenchNet{
    .shape = {.inputCount = kHumanoidInputs,
              .hiddenSizes = {10, 10, 10, 10, 10},
              .outputCount = kHumanoidOutputs},
    .activation = Activation::Sine,
    .weightRule = WeightRule::Continuous,
    .buildsOffspring = false,
};

inline constexpr float kFigureScale = 1.3f;

inline const ProgramDefinition kLabProgram{
    .world = kLabWorld,
    .figure = kLabHumanoid,
    .network = kLabNet,
    .scale = kFigureScale,
    .view = kLabView,
};
inline const ProgramDefinition kBenchProgram{
    .world = kBenchWorld,
    .figure = kBenchHumanoid,
    .network = kBenchNet,
    .scale = kFigureScale,
    .view = kBenchView,
};

}  // namespace gaitlab

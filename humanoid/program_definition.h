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
    {kHumanoidInputs, {5}, kHumanoidOutputs}, Activation::BipolarSigmoid, WeightRule::Tenths, true};
inline const NetDefinition kBenchNet{{kHumanoidInputs, {10, 10, 10, 10, 10}, kHumanoidOutputs},
                                     Activation::Sine,
                                     WeightRule::Continuous,
                                     false};

inline constexpr float kFigureScale = 1.3f;

inline const ProgramDefinition kLabProgram{kLabWorld, kLabHumanoid, kLabNet, kFigureScale,
                                           kLabView};
inline const ProgramDefinition kBenchProgram{kBenchWorld, kBenchHumanoid, kBenchNet, kFigureScale,
                                             kBenchView};

}  // namespace gaitlab

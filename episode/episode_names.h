#pragma once

#include <map>
#include <string>

#include "episode/episode.h"

namespace gaitlab {

// The names the command lines give an episode's choices, one table per
// choice, so that every program that plays or scores episodes takes the same
// words. Bodies and their sense sets are named by the body files.
const std::map<std::string, ControlMode>& controlNames();
const std::map<std::string, NetKind>& netNames();
const std::map<std::string, FitnessKind>& fitnessNames();

}  // namespace gaitlab

/*
 * Maps command-line words to enum values through three function-local static tables. Each is built
 * on the first call to its function and handed out by reference, so callers share one const map
 * and look words up with find or at.
 */
#include "episode/episode_names.h"

namespace gaitlab {

const std::map<std::string, ControlMode>& controlNames() {
    static const std::map<std::string, ControlMode> names{{"torque", ControlMode::Torque},
                                                          {"target", ControlMode::Target}};
    return names;
}

const std::map<std::string, NetKind>& netNames() {
    static const std::map<std::string, NetKind> names{{"lab", NetKind::Lab},
                                                      {"bench", NetKind::Bench}};
    return names;
}

const std::map<std::string, FitnessKind>& fitnessNames() {
    static const std::map<std::string, FitnessKind> names{{"walk", FitnessKind::Walk},
                                                          {"stand", FitnessKind::Stand}};
    return names;
}

}  // namespace gaitlab

#pragma once

#include <optional>
#include <string>

#include "evolve/evolution.h"

namespace gaitlab {

struct EvalRequest {
    std::string networkPath;
    EpisodeSettings episode;
    std::uint64_t seed = 1;
    int starts = 20;
    std::optional<int> onlyStart;  // one start instead of 0 .. starts - 1
    std::string tracePath;         // empty: no trace
};

// Scores a network file on held-out starts and prints one line per start and
// a summary; writes the trajectories when asked. Returns the exit status.
int evaluateNetwork(const EvalRequest& request);

}  // namespace gaitlab

#pragma once

#include <optional>
#include <string>

#include "evolve/evolution.h"

namespace gaitlab {

// How long a run goes on: a number of generations or of minutes (the
// generation running when the time is up is finished).
struct Budget {
    std::optional<long long> generations;
    std::optional<double> minutes;
};

// Starts a run in `dir`, or continues the one there, with `workers` forked
// workers (0 scores in this process). Returns the exit status: 0, or 130
// when Ctrl-C stopped it after a finished generation and its checkpoint.
int runEvolution(const std::string& dir, const RunSettings& settings, bool resume, Budget budget,
                 int workers);

}  // namespace gaitlab

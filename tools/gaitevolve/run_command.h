#pragma once

#include <optional>
#include <string>

#include "evolve/evolution.h"
#include "runner/mpi/mpi_session.h"

namespace gaitlab {

// How long a run goes on: a number of generations or of minutes (the
// generation running when the time is up is finished).
struct Budget {
    std::optional<long long> generations;
    std::optional<double> minutes;
};

// Who scores the episodes: `forkedWorkers` forked workers (0: this
// process), or, given an MPI session, the job's other ranks.
struct Scorers {
    int forkedWorkers = 0;
    const MpiSession* mpi = nullptr;
};

// The exit status of a run whose workers were lost mid-generation.
inline constexpr int kWorkersLostStatus = 3;

// Starts a run in `dir`, or continues the one there. Returns the exit
// status: 0; 130 when Ctrl-C (or, under mpirun, SIGUSR1 to mpirun) stopped
// it after a finished generation and its checkpoint; kWorkersLostStatus when
// an MPI rank died or mpirun ended the ranks, the run standing at its last
// checkpoint.
int runEvolution(const std::string& dir, const RunSettings& settings, bool resume, Budget budget,
                 const Scorers& scorers);

}  // namespace gaitlab

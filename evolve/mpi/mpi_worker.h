#pragma once

#include "evolve/job_runner.h"
#include "evolve/mpi/mpi_session.h"

namespace gaitlab {

// The loop of every rank but 0: takes jobs, runs `work` on them and sends
// back the results until rank 0 says to leave. Returns the exit status: 0,
// or 1 when MPI failed (after one line on standard error). Ignores SIGINT
// and SIGUSR1: rank 0 decides what they mean, and mpirun forwards SIGUSR1 to
// every rank.
int serveJobs(const MpiSession& session, const WorkFunction& work);

}  // namespace gaitlab

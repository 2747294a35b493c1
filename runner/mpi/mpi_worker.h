#pragma once

#include "runner/job_runner.h"
#include "runner/mpi/mpi_session.h"

namespace gaitlab {

// The loop of every rank but 0: takes jobs, runs `work` on them and sends
// back the results until rank 0 says to leave. Returns the exit status: 0,
// or 1 when MPI failed (after one line on standard error). Ignores SIGINT
// and SIGUSR1, whose meaning rank 0 decides (mpirun forwards SIGUSR1 to every
// rank), and SIGTERM, so that mpirun ends a worker only with SIGKILL.
int serveJobs(const MpiSession& session, const WorkFunction& work);

}  // namespace gaitlab
